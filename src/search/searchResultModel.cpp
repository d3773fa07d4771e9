#include "search/searchResultModel.h"

#include <QHash>
#include <algorithm>

namespace vlk {

namespace {

// The characters of a row's display name, read without building it.
class TNameReader {
public:
  explicit TNameReader(const TSearchRow &aRow) {
    if (aRow.Kind != 0 && !aRow.TolvId.isEmpty()) {
      fParts[fCount++] = aRow.TolvId;
      fParts[fCount++] = u" - ";
    }
    fParts[fCount++] = aRow.Title;
  }
  // The next character, folded when asked; -1 at the end.
  int Next(bool aFold) {
    while (fPart < fCount && fAt >= fParts[fPart].size()) {
      ++fPart;
      fAt = 0;
    }
    if (fPart == fCount)
      return -1;
    const char16_t c = fParts[fPart][fAt++].unicode();
    if (!aFold)
      return c;
    if (c < 0x80)
      return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c;
    return QChar::toCaseFolded(c);
  }

private:
  QStringView fParts[3];
  int fCount = 0, fPart = 0;
  qsizetype fAt = 0;
};

} // namespace

// Display names compared ignoring case or as typed, without building them.
int TSearchResultModel::CompareNames(const TSearchRow &a, const TSearchRow &b, bool aFold) {
  TNameReader x(a), y(b);
  while (true) {
    const int cx = x.Next(aFold), cy = y.Next(aFold);
    if (cx != cy)
      return cx < cy ? -1 : 1;
    if (cx < 0)
      return 0;
  }
}

void TSearchResultModel::Reset() {
  fRows.clear();
  fPaths.clear();
  fParent.clear();
  fPosition.clear();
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

void TSearchResultModel::SetTree(const QVector<TSearchRow> &aRows) {
  beginResetModel();
  Reset();
  fRows = aRows;
  const int n = int(fRows.size());
  QHash<qint64, int> nodeOf;
  nodeOf.reserve(n);
  for (int i = 0; i < n; ++i)
    nodeOf.insert(fRows[i].Id, i);
  std::vector<int> listedParent(n, -1);
  for (int i = 0; i < n; ++i)
    listedParent[i] = nodeOf.value(fRows[i].ParentId, -1);

  // Whether a node's parents run into a loop: each chain walked once.
  enum : char { kUnknown, kWalking, kClear, kLoops };
  std::vector<char> state(n, kUnknown);
  std::vector<int> path;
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
  for (int i = 0; i < n; ++i)
    if (listedParent[i] >= 0 && state[i] == kClear)
      fParent[i] = listedParent[i];

  // Children in one array, each level sorted by kind, then by name
  // ignoring case, then as typed.
  auto before = [this](int a, int b) {
    if (fRows[a].Kind != fRows[b].Kind)
      return fRows[a].Kind < fRows[b].Kind;
    if (const int c = CompareNames(fRows[a], fRows[b], true); c != 0)
      return c < 0;
    if (const int c = CompareNames(fRows[a], fRows[b], false); c != 0)
      return c < 0;
    return fRows[a].Id < fRows[b].Id;
  };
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
  fPosition.assign(n, 0);
  auto sortLevel = [&](std::vector<int>::iterator aBegin, std::vector<int>::iterator aEnd) {
    std::sort(aBegin, aEnd, before);
    for (auto it = aBegin; it != aEnd; ++it)
      fPosition[*it] = int(it - aBegin);
  };
  sortLevel(fTop.begin(), fTop.end());
  for (int i = 0; i < n; ++i)
    sortLevel(fChildren.begin() + fFirstChild[i], fChildren.begin() + fFirstChild[i + 1]);
  endResetModel();
}

void TSearchResultModel::SetFlat(const QVector<TSearchRow> &aRows, const std::function<QString(qint64)> &aPath) {
  beginResetModel();
  Reset();
  fRows = aRows;
  const int n = int(fRows.size());
  fColumns = 2;
  fParent.assign(n, -1);
  fPosition.resize(n);
  fFirstChild.assign(n + 1, 0);
  fTop.resize(n);
  for (int i = 0; i < n; ++i) {
    fTop[i] = i;
    fPosition[i] = i;
    fPaths << aPath(fRows[i].Id);
  }
  endResetModel();
}

QModelIndex TSearchResultModel::index(int aRow, int aColumn, const QModelIndex &aParent) const {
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
  const TSearchRow &r = fRows[node];
  switch (aRole) {
  case Qt::DisplayRole:
    return aIndex.column() == 0 ? r.DisplayName() : fPaths.value(node);
  case IdRole:
    return r.Id;
  case KindRole:
    return r.Kind;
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
  for (int node = 0; node + 1 < int(fFirstChild.size()); ++node)
    if (fFirstChild[node + 1] > fFirstChild[node])
      parents << createIndex(fPosition[node], 0, quintptr(node));
  return parents;
}

} // namespace vlk
