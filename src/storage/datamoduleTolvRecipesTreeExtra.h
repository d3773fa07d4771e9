#pragma once
// Small tree writes the tree form needs besides the module's operations.
#include <QString>

namespace vlk {

class TdmTolvRec;

// Renames a node: its title, and its catalogue number when aSetTolvID.
// System categories are refused. The failure is reported; false then.
bool RenameTreeNode(TdmTolvRec &aDb, qint64 aID, const QString &aTitle, const QString &aTolvID, bool aSetTolvID);

} // namespace vlk
