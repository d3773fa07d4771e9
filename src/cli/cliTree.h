#pragma once
// The recipe tree as the command line names it: a node by its id or by its
// path of titles from a root ("Tolvane/Soups"), children in the order the
// tree shows them.
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

namespace vlk::cli {

class TCliTree {
public:
  // Loads the whole tree; false with the module's error reported.
  bool Load(TdmTolvRec &aDb);

  const QVector<TRecipeTreeNode> &Nodes() const { return fNodes; }
  const TRecipeTreeNode *Node(qint64 aID) const;
  // Children of aParent (0: the roots) by title ignoring case, then by id.
  QList<const TRecipeTreeNode *> Children(qint64 aParent) const;
  // "Root/Child/Title".
  QString PathOf(qint64 aID) const;

  // A number is an id; anything else a path. A title holding "/" is found
  // too: at each level the longest run of parts naming a child wins, an
  // exact title before one that differs only in case. False with aError.
  bool Resolve(const QString &aArg, qint64 &aID, QString &aError) const;

private:
  QVector<TRecipeTreeNode> fNodes;
  QHash<qint64, int> fRow;
  QHash<qint64, QList<const TRecipeTreeNode *>> fChildren;
};

// "category", "recipe", "document", "meal", "event meal".
QString KindName(int aType);

} // namespace vlk::cli
