/*
 * Turns the compact rows of a search into a read-only Qt item model. SetTree places each row under
 * its listed parent, puts any row whose parents loop at the top and sorts each level. SetFlat
 * keeps the rows in order and adds a second column holding each row's path. Both first clear
 * everything through Reset. The children of all nodes sit in one array cut by fFirstChild, so
 * index, parent and rowCount are plain array look-ups. Each model index carries its node number as
 * its internal id, and fPosition maps a node back to its row under its parent.
 */
#include "search/searchResultModel.h"

#include <QHash>
#include <algorithm>

namespace vlk {

namespace {

// The characters of a row's display name, read from its UTF-8 without
// building it.
class TNameReader {
public:
  // The name is read as up to three parts: number, " - " and title. This matches the display name,
  // which leaves out the number and dash for a category (Kind 0) or an empty number.
  TNameReader(const TSearchRows &aRows, int aRow) {
    if (aRows.Entry(aRow).Kind != 0 && !aRows.TolvId(aRow).isEmpty()) {
      fParts[fCount++] = aRows.TolvId(aRow);
      fParts[fCount++] = " - ";
    }
    fParts[fCount++] = aRows.Title(aRow);
  }
  // The next code point, folded when asked; -1 at the end. A byte that
  // starts no valid sequence stands for itself above all code points.
  int Next(bool aFold) {
    while (fPart < fCount && fAt >= fParts[fPart].size()) {
      ++fPart;
      fAt = 0;
    }
    if (fPart == fCount)
      return -1;
    const QByteArrayView part = fParts[fPart];
    const uchar b = uchar(part[fAt++]);
    if (b < 0x80)
      return (aFold && b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b;
    // The lead byte gives the number of continuation bytes: 0xF0 and up give 3, 0xE0 give 2, 0xC0
    // give 1. A lone continuation byte (0x80–0xBF) gives -1.
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0 || b > 0xF4 || fAt + extra > part.size())
      return 0x110000 + b;
    // For example, 0xC3 0xA9 gives extra 1 and c = 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
      const uchar t = uchar(part[fAt + k]);
      if ((t & 0xC0) != 0x80)
        return 0x110000 + b;
      c = (c << 6) | (t & 0x3F);
    }
    fAt += extra;
    return int(aFold ? QChar::toCaseFolded(c) : c);
  }

private:
  QByteArrayView fParts[3];
  int fCount = 0;
  int fPart = 0;
  qsizetype fAt = 0;
};

} // namespace

// Display names compared ignoring case or as stored, without building them.
int TSearchResultModel::CompareNames(int a, int b, bool aFold) const {
  // The names are compared code point by code point. A name that ends first yields -1, which is
  // below every code point, so "Bread" sorts before "Bread rolls".
  TNameReader x(fRows, a), y(fRows, b);
  while (true) {
    const int cx = x.Next(aFold), cy = y.Next(aFold);
    if (cx != cy)
      return cx < cy ? -1 : 1;
    // Both names ended at the same point, so they are equal.
    if (cx < 0)
      return 0;
  }
}

void TSearchResultModel::Reset() {
  fRows.Clear();
  fPaths.clear();
  fParent.clear();
  fPosition.clear();
  // A single zero keeps fFirstChild one longer than the node count, which the loop in
  // ParentIndexes relies on even when there are no rows.
  fFirstChild.assign(1, 0);
  fChildren.clear();
  fTop.clear();
  fColumns = 1;
}

void TSearchResultModel::Clear() {
  beginResetModel();
  Reset();
  endResetModel();
}

void TSearchResultModel::SetTree(const TSearchRows &aRows) {
  beginResetModel();
  Reset();
  fRows = aRows;
  const int n = int(fRows.Size());
  QHash<qint64, int> nodeOf;
  nodeOf.reserve(n);
  // With duplicate ids, QHash::insert keeps the later row, so children attach to the last row with
  // that id.
  for (int i = 0; i < n; ++i)
    nodeOf.insert(fRows.Entry(i).Id, i);
  std::vector<int> listedParent(n, -1);
  for (int i = 0; i < n; ++i)
    listedParent[i] = nodeOf.value(fRows.Entry(i).ParentId, -1);

  // Whether a node's parents run into a loop: each chain walked once.
  enum : char { kUnknown, kWalking, kClear, kLoops };
  std::vector<char> state(n, kUnknown);
  std::vector<int> path;
  // Each row walks up its chain, marking nodes kWalking. Meeting a kWalking node means the chain
  // runs into itself; meeting a settled node takes that node's verdict. The verdict goes to every
  // node on the path, so each node is walked once overall. For example, with A→B→A and C→A, A and
  // B get kLoops, and C inherits kLoops from A.
  for (int i = 0; i < n; ++i) {
    path.clear();
    int cur = i;
    char result = kClear;
    while (true) {
      if (state[cur] == kClear || state[cur] == kLoops) {
        result = state[cur];
        break;
      }
      if (state[cur] == kWalking) {
        result = kLoops;
        break;
      }
      state[cur] = kWalking;
      path.push_back(cur);
      if (listedParent[cur] < 0)
        break; // the chain ends at the top: clear
      cur = listedParent[cur];
    }
    for (const int p : path)
      state[p] = result;
  }
  fParent.assign(n, -1);
  // Only rows with a clear chain keep their parent. A row that sits in a loop, or leads into one,
  // goes to the top.
  for (int i = 0; i < n; ++i)
    if (listedParent[i] >= 0 && state[i] == kClear)
      fParent[i] = listedParent[i];

  // Children in one array, each level sorted by kind, then by name
  // ignoring case, then as typed.
  auto before = [this](int a, int b) {
    const TSearchRows::TEntry &x = fRows.Entry(a), &y = fRows.Entry(b);
    if (x.Kind != y.Kind)
      return x.Kind < y.Kind;
    if (const int c = CompareNames(a, b, true); c != 0)
      return c < 0;
    if (const int c = CompareNames(a, b, false); c != 0)
      return c < 0;
    return x.Id < y.Id;
  };
  // This is a counting sort. Children are counted per parent at fFirstChild[p+1], the counts are
  // summed into start offsets, and then each child is placed using a running cursor. For example,
  // counts 2, 0, 1 give offsets 0, 2, 2, 3.
  fFirstChild.assign(n + 1, 0);
  for (int i = 0; i < n; ++i)
    if (fParent[i] >= 0)
      ++fFirstChild[fParent[i] + 1];
  for (int i = 0; i < n; ++i)
    fFirstChild[i + 1] += fFirstChild[i];
  fChildren.assign(fFirstChild[n], 0);
  std::vector<int> filled(fFirstChild.begin(), fFirstChild.end() - 1);
  for (int i = 0; i < n; ++i) {
    if (fParent[i] >= 0)
      fChildren[filled[fParent[i]]++] = i;
    else
      fTop.push_back(i);
  }
  // fPosition holds each node's row within its sorted level, which parent() needs to build the
  // parent's index.
  fPosition.assign(n, 0);
  auto sortLevel = [&](std::vector<int>::iterator aBegin, std::vector<int>::iterator aEnd) {
    std::sort(aBegin, aEnd, before);
    for (auto it = aBegin; it != aEnd; ++it)
      fPosition[*it] = int(it - aBegin);
  };
  sortLevel(fTop.begin(), fTop.end());
  // Each node's child range is sorted on its own; empty ranges cost nothing.
  for (int i = 0; i < n; ++i)
    sortLevel(fChildren.begin() + fFirstChild[i], fChildren.begin() + fFirstChild[i + 1]);
  endResetModel();
}

// Every row stands at the top in the order given. fFirstChild stays all zeros, so no row has
// children. aPath is called once per row, in row order.
void TSearchResultModel::SetFlat(const TSearchRows &aRows, const std::function<QString(qint64)> &aPath) {
  beginResetModel();
  Reset();
  fRows = aRows;
  const int n = int(fRows.Size());
  fColumns = 2;
  fParent.assign(n, -1);
  fPosition.resize(n);
  fFirstChild.assign(n + 1, 0);
  fTop.resize(n);
  for (int i = 0; i < n; ++i) {
    fTop[i] = i;
    fPosition[i] = i;
    fPaths << aPath(fRows.Entry(i).Id);
  }
  endResetModel();
}

QModelIndex TSearchResultModel::index(int aRow, int aColumn, const QModelIndex &aParent) const {
  // Only column 0 has children. A column-1 parent, or a column past fColumns, gives an invalid
  // index.
  if (aRow < 0 || aColumn < 0 || aColumn >= fColumns || aParent.column() > 0)
    return {};
  if (!aParent.isValid())
    return aRow < int(fTop.size()) ? createIndex(aRow, aColumn, quintptr(fTop[aRow])) : QModelIndex();
  const int p = NodeOf(aParent);
  if (aRow >= fFirstChild[p + 1] - fFirstChild[p])
    return {};
  return createIndex(aRow, aColumn, quintptr(fChildren[fFirstChild[p] + aRow]));
}

QModelIndex TSearchResultModel::parent(const QModelIndex &aChild) const {
  if (!aChild.isValid())
    return {};
  const int p = fParent[NodeOf(aChild)];
  // The parent's index uses its row within its own level, taken from fPosition, in column 0.
  return p < 0 ? QModelIndex() : createIndex(fPosition[p], 0, quintptr(p));
}

int TSearchResultModel::rowCount(const QModelIndex &aParent) const {
  if (!aParent.isValid())
    return int(fTop.size());
  if (aParent.column() > 0)
    return 0;
  const int p = NodeOf(aParent);
  return fFirstChild[p + 1] - fFirstChild[p];
}

int TSearchResultModel::columnCount(const QModelIndex &) const { return fColumns; }

QVariant TSearchResultModel::data(const QModelIndex &aIndex, int aRole) const {
  if (!aIndex.isValid())
    return {};
  const int node = NodeOf(aIndex);
  switch (aRole) {
  case Qt::DisplayRole:
    return aIndex.column() == 0 ? fRows.DisplayName(node) : fPaths.value(node);
  case IdRole:
    return fRows.Entry(node).Id;
  case KindRole:
    return fRows.Entry(node).Kind;
  default:
    return {};
  }
}

Qt::ItemFlags TSearchResultModel::flags(const QModelIndex &aIndex) const {
  if (!aIndex.isValid())
    return Qt::NoItemFlags;
  const int node = NodeOf(aIndex);
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  // Saves the view a look-up per row when it lays out the open tree.
  if (fFirstChild[node + 1] == fFirstChild[node])
    flags |= Qt::ItemNeverHasChildren;
  return flags;
}

QModelIndexList TSearchResultModel::ParentIndexes() const {
  QModelIndexList parents;
  // Only nodes with a non-empty child range are returned; after SetFlat there are none.
  for (int node = 0; node + 1 < int(fFirstChild.size()); ++node)
    if (fFirstChild[node + 1] > fFirstChild[node])
      parents << createIndex(fPosition[node], 0, quintptr(node));
  return parents;
}

} // namespace vlk
