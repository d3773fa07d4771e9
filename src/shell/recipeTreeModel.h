#pragma once
// The item model of the recipe tree and of the category picker: one flat
// vector of nodes loaded at once, with parent indexes and the child lists of
// all nodes in one array. Siblings are ordered by kind, then display text,
// compared without making the texts, and only once a node's row is asked
// for (a collapsed category's content is never sorted). Display texts are
// made for the rows a view asks for, descriptions read when a tooltip asks.
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QVector>
#include <functional>

// The children of one node: a view into the model's child array, valid until
// the next SetNodes.
class TNodeSpan {
public:
  TNodeSpan(const int *aBegin, const int *aEnd) : fBegin(aBegin), fEnd(aEnd) {}
  const int *begin() const { return fBegin; }
  const int *end() const { return fEnd; }
  int size() const { return int(fEnd - fBegin); }
  bool isEmpty() const { return fBegin == fEnd; }
  int first() const { return *fBegin; }
  int operator[](int aIndex) const { return fBegin[aIndex]; }
  int indexOf(int aNode) const {
    for (const int *p = fBegin; p != fEnd; ++p)
      if (*p == aNode)
        return int(p - fBegin);
    return -1;
  }

private:
  const int *fBegin;
  const int *fEnd;
};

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
  // Reads the description of a node whose row came without one (a lean load).
  void SetDescriptionReader(std::function<QString(qint64)> aReader) { fReadDescription = std::move(aReader); }
  // Descriptions read from aDb on hover; a failed read shows no message (a
  // tooltip must never raise a dialog) and gives no tooltip.
  void ReadDescriptionsFrom(vlk::TdmTolvRec *aDb);
  // The nodes as loaded (shared, no copy), e.g. to hand to the next load.
  const QVector<vlk::TRecipeTreeNode> &Nodes() const { return fNodes; }

  // --- node access by position in the flat vector (-1: none / the root)
  int NodeCount() const { return int(fNodes.size()); }
  const vlk::TRecipeTreeNode &Node(int aNode) const { return fNodes[aNode]; }
  int NodeOfID(qint64 aID) const;
  int NodeOf(const QModelIndex &aIndex) const;
  int ParentNode(int aNode) const { return fParent[aNode]; }
  // The children in display order (sorted on first use).
  TNodeSpan ChildNodes(int aNode) const;
  int ChildCount(int aNode) const;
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

  // What a row shows: a category in the tree its title and " [n]" when n > 0
  // items lie below it, in the picker its title; other nodes "tolv id -
  // title", or the title without a tolv id.
  QString DisplayText(int aNode) const;
  // The node's description: from the row when it came with one, else read.
  QString Description(int aNode) const;

private:
  struct TPieces;
  void Link();
  void FillChildren();
  int Slot(int aNode) const { return aNode < 0 ? int(fNodes.size()) : aNode; }
  // Sorts the kind group holding aNode among its siblings, or all children
  // of a node; rows are valid from then on.
  void SortGroupOf(int aNode) const;
  void SortChildren(int aNode) const;
  void SortRange(int aBegin, int aEnd) const;
  void Pieces(int aNode, TPieces &aOut) const;
  bool Before(int aA, int aB) const;
  QIcon KindIcon(int aKind) const;

  TMode fMode;
  QVector<vlk::TRecipeTreeNode> fNodes;
  QVector<int> fParent;
  // Children of node i at fChildren[fChildStart[i] .. fChildStart[i + 1]),
  // the top level in the last range; grouped by kind at load, each group
  // sorted when first needed (marked at the group's first position).
  QVector<int> fChildStart;
  mutable QVector<int> fChildren;
  mutable QVector<int> fRow; // position among the siblings
  QVector<int> fGroupStart; // by position: where its group starts
  QVector<int> fGroupEnd;   // by a group's first position: its end
  mutable QVector<char> fGroupSorted;
  mutable QVector<char> fAllSorted; // by node (the top level last)
  vlk::TTreeRowIndex fByID;
  std::function<QString(qint64)> fReadDescription;
  mutable QHash<int, QIcon> fIcons;
};
