#pragma once
// The rows of a search for the search tab's view: hits under their
// categories, each level sorted by kind, then by the name shown ignoring
// case; or, for ranked hits, a flat list in their order beside their
// category path. Built in one pass over the rows, so tens of thousands of
// hits show at once; nothing is editable.
#include "search/recipeSearch.h"

#include <QAbstractItemModel>
#include <functional>
#include <vector>

namespace vlk {

class TSearchResultModel final : public QAbstractItemModel {
  Q_OBJECT
public:
  enum TRole { IdRole = Qt::UserRole, KindRole };

  using QAbstractItemModel::QAbstractItemModel;

  // A row stands under its parent when that is listed; at the top when it
  // is not, or when its parents loop (a damaged file).
  void SetTree(const TSearchRows &aRows);
  // The rows in their order, the second column aPath of each.
  void SetFlat(const TSearchRows &aRows, const std::function<QString(qint64)> &aPath);
  void Clear();
  // Every row with rows under it (for opening them all).
  QModelIndexList ParentIndexes() const;

  QModelIndex index(int aRow, int aColumn, const QModelIndex &aParent = {}) const override;
  QModelIndex parent(const QModelIndex &aChild) const override;
  int rowCount(const QModelIndex &aParent = {}) const override;
  int columnCount(const QModelIndex &aParent = {}) const override;
  QVariant data(const QModelIndex &aIndex, int aRole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &aIndex) const override;

  // Display names compared ignoring case (aFold) or as typed.
  int CompareNames(int a, int b, bool aFold) const;

private:
  int NodeOf(const QModelIndex &aIndex) const { return int(aIndex.internalId()); }
  void Reset();

  TSearchRows fRows; // node n is row n
  QStringList fPaths;        // flat: the second column
  std::vector<int> fParent;   // node -> parent node, -1 at the top
  std::vector<int> fPosition; // node -> row under its parent
  std::vector<int> fFirstChild; // node n's children: fChildren[fFirstChild[n] .. fFirstChild[n + 1])
  std::vector<int> fChildren;
  std::vector<int> fTop;
  int fColumns = 1;
};

} // namespace vlk
