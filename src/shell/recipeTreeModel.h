#pragma once
// The item model of the recipe tree and of the category picker: one flat
// vector of nodes loaded at once, with parent and child index lists; sibling
// order (kind, then display text) is computed once per load.
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QVector>

class TRecipeTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum TMode {
    tmMaster,     // kinds 0 to 3, display texts with counts
    tmCategories, // categories only, by title; the trash and its content left out
  };
  enum TRoles : int {
    IdRole = Qt::UserRole + 1,
    ParentIdRole,
    TitleRole,
    TolvIdRole,
    TypeRole,
    DescRole,
    CanDeleteRole,
    CanMoveRole,
    RestoreToRole,
  };
  static constexpr qint64 kTrashID = vlk::TRASH_CATEGORY_ID;
  static const QString kMimeType;

  explicit TRecipeTreeModel(TMode aMode = tmMaster, QObject *aParent = nullptr);

  // Replaces every node (a model reset).
  void SetNodes(QVector<vlk::TRecipeTreeNode> aNodes);
  TMode Mode() const { return fMode; }

  // --- node access by position in the flat vector (-1: none / the root)
  int NodeCount() const { return int(fNodes.size()); }
  const vlk::TRecipeTreeNode &Node(int aNode) const { return fNodes[aNode]; }
  int NodeOfID(qint64 aID) const { return fByID.value(aID, -1); }
  int NodeOf(const QModelIndex &aIndex) const;
  int ParentNode(int aNode) const { return fParent[aNode]; }
  const QVector<int> &ChildNodes(int aNode) const { return aNode < 0 ? fTop : fChildren[aNode]; }
  QModelIndex IndexOfNode(int aNode) const;
  QModelIndex IndexOfID(qint64 aID) const { return IndexOfNode(NodeOfID(aID)); }
  qint64 IDOf(const QModelIndex &aIndex) const;

  // True when aAncestor lies strictly above aNode.
  bool IsAncestor(int aAncestor, int aNode) const;
  // Id of the top-level ancestor (the node itself at the top); 0 for none.
  qint64 MasterNodeID(int aNode) const;
  bool InTrash(int aNode) const { return MasterNodeID(aNode) == kTrashID; }
  // The node's id followed by the ids of its whole subtree.
  QList<qint64> SubtreeIDs(int aNode) const;
  // Next node in display order (depth first, siblings in order); -1 at the end.
  int NextPreOrder(int aNode) const;

  // --- QAbstractItemModel
  QModelIndex index(int aRow, int aColumn, const QModelIndex &aParent = {}) const override;
  QModelIndex parent(const QModelIndex &aChild) const override;
  int rowCount(const QModelIndex &aParent = {}) const override;
  int columnCount(const QModelIndex &aParent = {}) const override;
  bool hasChildren(const QModelIndex &aParent = {}) const override;
  QVariant data(const QModelIndex &aIndex, int aRole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &aIndex) const override;
  QStringList mimeTypes() const override;
  QMimeData *mimeData(const QModelIndexList &aIndexes) const override;
  Qt::DropActions supportedDragActions() const override;
  Qt::DropActions supportedDropActions() const override;

  // The node ids a drag of this model carries; empty for anything else.
  static QList<qint64> IDsFromMime(const QMimeData *aData);

private:
  void Link();
  void SortSiblings(QVector<int> &aList) const;
  QIcon KindIcon(int aKind) const;

  TMode fMode;
  QVector<vlk::TRecipeTreeNode> fNodes;
  QVector<int> fParent;
  QVector<int> fRow;
  QVector<QVector<int>> fChildren;
  QVector<int> fTop;
  QHash<qint64, int> fByID;
  mutable QHash<int, QIcon> fIcons;
};
