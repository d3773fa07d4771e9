#pragma once
// Keeps the open tabs true to what the recipe database committed: tabs of
// items deleted for good close, renamed and moved items take their new name
// and place (without becoming unsaved, so a later save does not undo the
// tree's change).
#include <QList>
#include <QMetaObject>

class TfrmTabs;

namespace vlk {
class TdmTolvRec;
}

// The connections made; they end by themselves when either side goes.
QList<QMetaObject::Connection> ConnectTabsToChanges(vlk::TdmTolvRec &aDb, TfrmTabs &aTabs);
