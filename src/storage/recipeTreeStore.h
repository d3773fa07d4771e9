#pragma once
// The tree and the trash of the recipe database: nodes, display texts, moves,
// trash, restore, delete, copies of subtrees and the tree commands on several
// nodes. Owned by TdmTolvRec, which forwards to it (its comments there).
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVector>
#include <optional>

namespace vlk {

class TRecipeTreeStore {
public:
  explicit TRecipeTreeStore(TdmTolvRec &aDb);
  Q_DISABLE_COPY_MOVE(TRecipeTreeStore)

  qint64 AddCategory(qint64 aParent, const QString &aTitle);
  int CategoryChildrenCount(qint64 aCategory);
  QString CategoryNameByID(qint64 aID, qint64 aParent);
  bool CopyNodes(const QList<qint64> &aIDs, qint64 aTarget, const QString &aBesidePrefix);
  // Whether a copy may go under aNewParent (the root or a node outside the
  // trash); a refusal is reported.
  bool CopyTargetAllowed(qint64 aNewParent);
  bool DeleteRecipe(qint64 aID, QList<qint64> *aDeleted = nullptr);
  qint64 DuplicateTree(qint64 aID, qint64 aNewParent, const QString &aNewTitle, QList<qint64> *aNewIDs = nullptr);
  bool EmptyTheTrash(QList<qint64> *aDeleted = nullptr);
  std::optional<QStringList> MealsUsing(const QList<qint64> &aIDs, bool aTrash);
  bool FetchTreeNodes(QVector<TRecipeTreeNode> &aNodes, TTreeLoad aLoad = TTreeLoad::Full);
  QVector<TRecipeTreeNode> FetchTreeNodes();
  bool HasContent(qint64 aCategory);
  // Whether aNode is aRoot or lies below it, walking up from aNode.
  bool IsInSubtree(qint64 aNode, qint64 aRoot, bool *aOk);
  qint64 MasterNodeID(qint64 aID);
  bool MoveNodes(const QList<qint64> &aIDs, qint64 aTarget);
  bool MoveRecipe(qint64 aID, qint64 aNewParent);
  bool MoveToTrash(qint64 aID);
  QString RecipeDescription(qint64 aID);
  QString RecipeDisplay(qint64 aID);
  bool RecipeIDExists(qint64 aID);
  qint64 RecipeIDbyName(const QString &aName);
  bool RemoveNodes(const QList<qint64> &aDelete, const QList<qint64> &aTrash, bool aEmptyTrashFirst);
  bool RenameNode(qint64 aID, const QString &aTitle, const QString &aTolvID, bool aSetTolvID);
  bool RestoreNodes(const QList<qint64> &aIDs);
  bool RestoreRecipe(qint64 aID, qint64 aRestoreTo);
  bool RestoreTrash(QList<qint64> *aNotRestored = nullptr);
  QString UniqueRecipeName(const QString &aName);

private:
  bool CheckMovable(qint64 aID, qint64 aNewParent);
  bool CollectSubtree(qint64 aID, QList<qint64> &aPostOrder);
  // One node of a subtree to copy. Plain: its stored values are in the
  // forms this program writes, so SQL copies them as its objects would.
  struct TCopyNode {
    qint64 ID = 0;
    qint64 Parent = 0;
    int Type = 0;
    QString Title;
    bool Plain = true;
    qint64 Lines = 0; // ingredient lines stored
  };
  // The subtree of aID in copy order: parents first, children by id, each
  // node once.
  bool SubtreeInCopyOrder(qint64 aID, QVector<TCopyNode> &aOrder);
  qint64 CopySubtree(qint64 aID, qint64 aNewParent, const QString &aNewTitle, QList<qint64> &aCreated);
  bool IsCategoryRow(qint64 aID, bool *aFound = nullptr);
  int NodeKind(qint64 aID);
  // The nodes directly in the trash with their restore targets, by id.
  std::optional<QList<QPair<qint64, qint64>>> TrashChildren(bool aDeletableOnly);
  TdmTolvRec &fDb;
  QVector<TRecipeTreeNode> fLastTree; // texts shared by the next load
};

} // namespace vlk
