/*
 * A Qt item model for the recipe tree that keeps every node in one flat vector and works with node
 * indexes instead of pointers. SetNodes takes the nodes, filtering them to categories outside the
 * trash in category mode, then Link resolves parents and builds a compact child array grouped by
 * kind. Sorting by display text is lazy: a kind group is sorted the first time ChildNodes or
 * IndexOfNode needs it, and flags record what is sorted until the next rebuild. Descriptions are
 * read from the database on demand, and drags carry node IDs in a private mime format.
 */
#include "shell/recipeTreeModel.h"

#include "storage/messageCollector.h"

#include "shell/unitAppConst.h"
#include "shell/unitRibbon.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>
#include <iterator>

using vlk::TRecipeTreeNode;

// The payload under this type is a QDataStream-written QList<qint64> of node IDs, written by
// mimeData and read by IDsFromMime.
const QString TRecipeTreeModel::kMimeType = QStringLiteral("application/x-tolvane-tree-nodes");

TRecipeTreeModel::TRecipeTreeModel(TMode aMode, QObject *aParent) : QAbstractItemModel(aParent), fMode(aMode) {}

namespace {

// Drops everything but categories, and the trash with all it holds: a
// category picker must not offer a place inside the trash.
QVector<TRecipeTreeNode> CategoriesOutsideTrash(QVector<TRecipeTreeNode> aNodes) {
  // If an ID occurs twice, the later node's parent wins, since QHash::insert replaces.
  QHash<qint64, qint64> parentOf;
  parentOf.reserve(aNodes.size());
  for (const auto &n : aNodes)
    parentOf.insert(n.recipe_id, n.recipe_parent_id);
  // The memo of answers already found, so each chain up the tree is walked only once overall.
  QHash<qint64, bool> inTrash;
  const auto isInTrash = [&](qint64 aID) {
    // Walk up to a known answer or the top; the step limit guards against cycles.
    QVector<qint64> path;
    qint64 id = aID;
    bool result = false;
    // A chain without a cycle has at most parentOf.size() steps before reaching the top, so
    // running out of steps means a cycle and the answer stays false.
    for (qsizetype steps = 0; steps <= parentOf.size(); ++steps) {
      if (id == TRecipeTreeModel::kTrashID) {
        result = true;
        break;
      }
      if (auto it = inTrash.constFind(id); it != inTrash.constEnd()) {
        result = *it;
        break;
      }
      auto p = parentOf.constFind(id);
      // An unknown parent or a node that is its own parent counts as the top: not in the trash.
      if (p == parentOf.constEnd() || *p == id)
        break;
      path << id;
      id = *p;
    }
    // Every ID on the walked path gets the same answer; for a chain 7 → 5 → trash, both 7 and 5
    // are cached as true.
    for (qint64 step : path)
      inTrash.insert(step, result);
    return result;
  };
  QVector<TRecipeTreeNode> out;
  out.reserve(aNodes.size());
  // The trash itself also fails the test, since isInTrash(kTrashID) is true.
  for (auto &n : aNodes)
    if (n.recipe_type == vlk::rtCategory && !isInTrash(n.recipe_id))
      out << std::move(n);
  return out;
}

} // namespace

// A display text as up to three pieces, so siblings are ordered without
// making their texts. Not copyable: a piece may point into the buffer.
struct TRecipeTreeModel::TPieces {
  TPieces() = default;
  TPieces(const TPieces &) = delete;
  TPieces &operator=(const TPieces &) = delete;
  // Pieces may view node strings or Buffer, so a TPieces must not outlive the node it describes.
  QStringView Part[3];
  int Count = 0;
  // Room for " [", "]" and the ten digits of a 32-bit unsigned count.
  char16_t Buffer[16] = {};
};

void TRecipeTreeModel::Pieces(int aNode, TPieces &aOut) const {
  const TRecipeTreeNode &n = fNodes[aNode];
  aOut.Count = 0;
  // Categories show the title alone, plus " [count]" only in master mode and only when the count
  // is positive.
  if (n.recipe_type == vlk::rtCategory) {
    aOut.Part[aOut.Count++] = n.recipe_title;
    if (fMode == tmMaster && n.content_count > 0) {
      // " [n]", the digits written backwards from the end of the buffer.
      char16_t *end = aOut.Buffer + std::size(aOut.Buffer);
      char16_t *p = end;
      *--p = u']';
      // Digits come out least significant first while p moves left; for a count of 42 this writes
      // '2', then '4', leaving " [42]" at the end of the buffer.
      for (unsigned v = unsigned(n.content_count); v != 0 || p == end - 1; v /= 10)
        *--p = char16_t(u'0' + v % 10);
      *--p = u'[';
      *--p = u' ';
      aOut.Part[aOut.Count++] = QStringView(p, end);
    }
    return;
  }
  // Other kinds read "tolv_id - title" when a tolv ID is set, else the title alone.
  if (!n.recipe_tolv_id.isEmpty()) {
    aOut.Part[aOut.Count++] = n.recipe_tolv_id;
    aOut.Part[aOut.Count++] = u" - ";
  }
  aOut.Part[aOut.Count++] = n.recipe_title;
}

namespace {

// Compares two texts given in pieces as QString::compare compares the joined
// texts, ignoring case: the pieces are walked side by side, never splitting a
// surrogate pair.
int ComparePieces(const QStringView *aA, int aACount, const QStringView *aB, int aBCount) {
  int ia = 0, ib = 0;
  QStringView a = aACount ? aA[0] : QStringView();
  QStringView b = aBCount ? aB[0] : QStringView();
  for (;;) {
    // Empty pieces are skipped; once either side runs out, the shorter text sorts first, and equal
    // texts give 0.
    while (a.isEmpty() && ++ia < aACount)
      a = aA[ia];
    while (b.isEmpty() && ++ib < aBCount)
      b = aB[ib];
    if (a.isEmpty() || b.isEmpty())
      return int(!a.isEmpty()) - int(!b.isEmpty());
    qsizetype len = std::min(a.size(), b.size());
    // If cutting at len would split a surrogate pair on either side, one unit less is compared now
    // and the pair is taken whole in the next round; len is never cut to zero, which would stall
    // the loop.
    if (len > 1 && ((len < a.size() && a[len - 1].isHighSurrogate()) ||
                    (len < b.size() && b[len - 1].isHighSurrogate())))
      --len;
    if (const int c = a.first(len).compare(b.first(len), Qt::CaseInsensitive); c != 0)
      return c;
    a = a.sliced(len);
    b = b.sliced(len);
  }
}

} // namespace

// A strict total order for std::sort: kind first by its value, then the display text ignoring
// case, then the ID to break ties.
bool TRecipeTreeModel::Before(int aA, int aB) const {
  const TRecipeTreeNode &x = fNodes[aA];
  const TRecipeTreeNode &y = fNodes[aB];
  if (x.recipe_type != y.recipe_type)
    return x.recipe_type < y.recipe_type;
  TPieces px, py;
  Pieces(aA, px);
  Pieces(aB, py);
  const int c = ComparePieces(px.Part, px.Count, py.Part, py.Count);
  if (c != 0)
    return c < 0;
  return x.recipe_id < y.recipe_id;
}

QString TRecipeTreeModel::DisplayText(int aNode) const {
  TPieces p;
  Pieces(aNode, p);
  if (p.Count == 1)
    return fNodes[aNode].recipe_title; // the title itself: shared, no copy
  // The pieces are joined into one string sized up front.
  qsizetype size = 0;
  for (int i = 0; i < p.Count; ++i)
    size += p.Part[i].size();
  QString s;
  s.reserve(size);
  for (int i = 0; i < p.Count; ++i)
    s.append(p.Part[i]);
  return s;
}

// The model keeps the raw pointer, so the database must stay alive while it is set; passing null
// clears the reader.
void TRecipeTreeModel::ReadDescriptionsFrom(vlk::TdmTolvRec *aDb) {
  if (!aDb) {
    fReadDescription = nullptr;
    return;
  }
  fReadDescription = [aDb](qint64 aID) {
    if (!aDb->Connected())
      return QString();
    vlk::TMessageCollector quiet(*aDb);
    return aDb->RecipeDescription(aID);
  };
}

// A description already on the node is used first; otherwise it is read through the reader each
// time, and the result is not stored.
QString TRecipeTreeModel::Description(int aNode) const {
  const TRecipeTreeNode &n = fNodes[aNode];
  if (!n.recipe_desc.isEmpty() || !fReadDescription)
    return n.recipe_desc;
  return fReadDescription(n.recipe_id);
}

// The reset wraps the filtering and relinking so attached views drop every index they hold.
void TRecipeTreeModel::SetNodes(QVector<TRecipeTreeNode> aNodes) {
  beginResetModel();
  fNodes = fMode == tmCategories ? CategoriesOutsideTrash(std::move(aNodes)) : std::move(aNodes);
  Link();
  endResetModel();
}

int TRecipeTreeModel::NodeOfID(qint64 aID) const { return fByID.Row(aID); }

// The span points into fChildren and is sorted before it is returned.
TNodeSpan TRecipeTreeModel::ChildNodes(int aNode) const {
  if (fChildStart.isEmpty())
    return {nullptr, nullptr}; // before the first load
  SortChildren(aNode);
  const int slot = Slot(aNode);
  const int *base = fChildren.constData();
  return {base + fChildStart[slot], base + fChildStart[slot + 1]};
}

// Counting needs no sorting, since sorting changes the order but not the number of children.
int TRecipeTreeModel::ChildCount(int aNode) const {
  if (fChildStart.isEmpty())
    return 0;
  const int slot = Slot(aNode);
  return fChildStart[slot + 1] - fChildStart[slot];
}

// The child array from fParent: counted, filled in node order, then grouped
// by kind (a stable pass that leaves ordered lists alone).
void TRecipeTreeModel::FillChildren() {
  // A compact layout: the children of slot s sit in fChildren from fChildStart[s] up to
  // fChildStart[s + 1]. Counts are added one slot ahead and then summed, so each entry becomes its
  // slot's start. Link reads node n at slot n and the top level at slot count.
  const int count = int(fNodes.size());
  fChildStart = QVector<int>(count + 2, 0);
  for (int i = 0; i < count; ++i)
    ++fChildStart[Slot(fParent[i]) + 1];
  for (int s = 0; s <= count; ++s)
    fChildStart[s + 1] += fChildStart[s];
  fChildren = QVector<int>(count, 0);
  // The next free position of each slot, starting at that slot's start.
  QVector<int> next(fChildStart.cbegin(), fChildStart.cend() - 1);
  for (int i = 0; i < count; ++i)
    fChildren[next[Slot(fParent[i])]++] = i;
  // Kind groups are formed by a stable sort on recipe_type, which keeps node order within a kind.
  const auto kindLess = [this](int a, int b) { return fNodes[a].recipe_type < fNodes[b].recipe_type; };
  fGroupEnd = QVector<int>(count, 0);
  fGroupStart = QVector<int>(count, 0);
  for (int s = 0; s <= count; ++s) {
    int *first = fChildren.data() + fChildStart[s];
    int *last = fChildren.data() + fChildStart[s + 1];
    if (!std::is_sorted(first, last, kindLess))
      std::stable_sort(first, last, kindLess);
    // Each position records where its group starts; the group's end is stored at that start, and
    // fRow holds the position within the parent's list.
    for (int pos = fChildStart[s], group = pos; pos < fChildStart[s + 1]; ++pos) {
      if (pos > group && fNodes[fChildren[pos]].recipe_type != fNodes[fChildren[group]].recipe_type)
        group = pos;
      fGroupStart[pos] = group;
      fGroupEnd[group] = pos + 1;
      fRow[fChildren[pos]] = pos - fChildStart[s];
    }
  }
  // Both flag sets start cleared because the lists were rebuilt in node order. fGroupSorted is
  // indexed by a group's start in fChildren, fAllSorted by slot.
  fGroupSorted = QVector<char>(count, 0);
  fAllSorted = QVector<char>(count + 1, 0);
}

void TRecipeTreeModel::SortRange(int aBegin, int aEnd) const {
  // The parent list's start is taken from the first node's row, which stays relative to that list
  // even after a group was sorted.
  const int base = aBegin - fRow[fChildren[aBegin]];
  int *first = fChildren.data() + aBegin;
  int *last = fChildren.data() + aEnd;
  if (last - first > 1)
    std::sort(first, last, [this](int a, int b) { return Before(a, b); });
  for (int pos = aBegin; pos < aEnd; ++pos)
    fRow[fChildren[pos]] = pos - base;
  fGroupSorted[aBegin] = 1;
}

void TRecipeTreeModel::SortGroupOf(int aNode) const {
  // The node's position is its parent list's start plus its row, and fGroupStart gives the group
  // holding that position.
  const int group = fGroupStart[fChildStart[Slot(fParent[aNode])] + fRow[aNode]];
  if (!fGroupSorted[group])
    SortRange(group, fGroupEnd[group]);
}

// All of one parent's groups are sorted together, and the parent is marked so later calls return
// at once.
void TRecipeTreeModel::SortChildren(int aNode) const {
  const int slot = Slot(aNode);
  if (fAllSorted[slot])
    return;
  for (int group = fChildStart[slot]; group < fChildStart[slot + 1]; group = fGroupEnd[group])
    if (!fGroupSorted[group])
      SortRange(group, fGroupEnd[group]);
  fAllSorted[slot] = 1;
}

void TRecipeTreeModel::Link() {
  const int count = int(fNodes.size());
  fByID = vlk::TTreeRowIndex(fNodes);
  fParent = QVector<int>(count, -1);
  fRow = QVector<int>(count, 0);
  // Rows whose parent is not shown appear at the top level.
  for (int i = 0; i < count; ++i) {
    const int p = NodeOfID(fNodes[i].recipe_parent_id);
    // A node that names itself as its parent is also put at the top.
    fParent[i] = p != i ? p : -1;
  }
  FillChildren();
  // Nodes on a parent cycle are reachable from nowhere; show them at the top.
  QVector<char> reached(count, 0);
  QVector<int> stack;
  // An iterative depth-first walk marks everything reachable from aFrom.
  const auto mark = [&](int aFrom) {
    stack << aFrom;
    while (!stack.isEmpty()) {
      const int n = stack.takeLast();
      if (reached[n])
        continue;
      reached[n] = 1;
      for (int k = fChildStart[n]; k < fChildStart[n + 1]; ++k)
        stack << fChildren[k];
    }
  };
  // The walk starts from every top-level node.
  for (int k = fChildStart[count]; k < fChildStart[count + 1]; ++k)
    mark(fChildren[k]);
  bool cut = false;
  // An unreached node lies on a cycle or under one. Cutting it to the top and marking from it
  // frees the whole cycle: for A → B → A, A is cut and the walk from A reaches B.
  for (int i = 0; i < count; ++i)
    if (!reached[i]) {
      fParent[i] = -1;
      cut = true;
      mark(i);
    }
  // Parents have changed, so the child array is rebuilt.
  if (cut)
    FillChildren();
}

int TRecipeTreeModel::NodeOf(const QModelIndex &aIndex) const {
  if (!aIndex.isValid() || aIndex.model() != this)
    return -1;
  // The internal ID carries the node index set by createIndex.
  const int n = int(aIndex.internalId());
  return n >= 0 && n < fNodes.size() ? n : -1;
}

QModelIndex TRecipeTreeModel::IndexOfNode(int aNode) const {
  if (aNode < 0 || aNode >= fNodes.size())
    return {};
  // The node's group is sorted first, so the row in the index is its sorted row; -1 gives the
  // invalid root index.
  SortGroupOf(aNode);
  return createIndex(fRow[aNode], 0, quintptr(aNode));
}

qint64 TRecipeTreeModel::IDOf(const QModelIndex &aIndex) const {
  const int n = NodeOf(aIndex);
  return n < 0 ? 0 : fNodes[n].recipe_id;
}

bool TRecipeTreeModel::IsAncestor(int aAncestor, int aNode) const {
  if (aAncestor < 0 || aNode < 0)
    return false;
  for (int p = fParent[aNode]; p >= 0; p = fParent[p])
    if (p == aAncestor)
      return true;
  return false;
}

// Follows parents up to the top-level node and returns its ID.
qint64 TRecipeTreeModel::MasterNodeID(int aNode) const {
  if (aNode < 0 || aNode >= fNodes.size())
    return 0;
  int n = aNode;
  while (fParent[n] >= 0)
    n = fParent[n];
  return fNodes[n].recipe_id;
}

QList<qint64> TRecipeTreeModel::SubtreeIDs(int aNode) const {
  QList<qint64> out;
  if (aNode < 0 || aNode >= fNodes.size())
    return out;
  // Pre-order walk; children are pushed in reverse so they pop in sorted order.
  QVector<int> stack{aNode};
  while (!stack.isEmpty()) {
    const int n = stack.takeLast();
    out << fNodes[n].recipe_id;
    const TNodeSpan children = ChildNodes(n);
    for (auto it = children.end(); it != children.begin();)
      stack << *--it;
  }
  return out;
}

// Pre-order successor: the first child, otherwise the next sibling of the nearest node on the way
// up that has one, or -1 after the last node. A negative aNode starts at the first top-level node.
int TRecipeTreeModel::NextPreOrder(int aNode) const {
  if (aNode < 0)
    return ChildNodes(-1).isEmpty() ? -1 : ChildNodes(-1).first();
  if (!ChildNodes(aNode).isEmpty())
    return ChildNodes(aNode).first();
  for (int n = aNode; n >= 0; n = fParent[n]) {
    const TNodeSpan siblings = ChildNodes(fParent[n]);
    if (fRow[n] + 1 < siblings.size())
      return siblings[fRow[n] + 1];
  }
  return -1;
}

QModelIndex TRecipeTreeModel::index(int aRow, int aColumn, const QModelIndex &aParent) const {
  // Rows are positions in the sorted child list; a valid parent from another model yields an
  // invalid index.
  if (aColumn != 0 || aRow < 0)
    return {};
  const int p = aParent.isValid() ? NodeOf(aParent) : -1;
  if (aParent.isValid() && p < 0)
    return {};
  const TNodeSpan list = ChildNodes(p);
  if (aRow >= list.size())
    return {};
  return createIndex(aRow, 0, quintptr(list[aRow]));
}

QModelIndex TRecipeTreeModel::parent(const QModelIndex &aChild) const {
  const int n = NodeOf(aChild);
  if (n < 0)
    return {};
  return IndexOfNode(fParent[n]);
}

int TRecipeTreeModel::rowCount(const QModelIndex &aParent) const {
  if (!aParent.isValid())
    return ChildCount(-1);
  if (aParent.column() != 0)
    return 0;
  const int n = NodeOf(aParent);
  return n < 0 ? 0 : ChildCount(n);
}

int TRecipeTreeModel::columnCount(const QModelIndex &aParent) const {
  return aParent.isValid() && aParent.column() != 0 ? 0 : 1;
}

bool TRecipeTreeModel::hasChildren(const QModelIndex &aParent) const { return rowCount(aParent) > 0; }

// Icons are cached per kind on first use; kinds not listed get the category image.
QIcon TRecipeTreeModel::KindIcon(int aKind) const {
  auto it = fIcons.constFind(aKind);
  if (it != fIcons.constEnd())
    return *it;
  int image = IMG_CATEGORY;
  switch (aKind) {
  case vlk::rtRecipe: image = IMG_RECIPE; break;
  case vlk::rtDocument: image = IMG_DOCUMENT; break;
  case vlk::rtMeal: image = IMG_MEAL; break;
  default: break;
  }
  return *fIcons.insert(aKind, TImageList::Icon(image));
}

QVariant TRecipeTreeModel::data(const QModelIndex &aIndex, int aRole) const {
  const int i = NodeOf(aIndex);
  if (i < 0)
    return {};
  const TRecipeTreeNode &n = fNodes[i];
  switch (aRole) {
  case Qt::DisplayRole: return DisplayText(i);
  case Qt::EditRole: return n.recipe_title;
  case Qt::ToolTipRole: {
    const QString desc = Description(i);
    // An empty description gives no tooltip.
    return desc.isEmpty() ? QVariant() : QVariant(desc);
  }
  case Qt::DecorationRole: return KindIcon(n.recipe_type);
  case IdRole: return n.recipe_id;
  case ParentIdRole: return n.recipe_parent_id;
  case TitleRole: return n.recipe_title;
  case TolvIdRole: return n.recipe_tolv_id;
  case TypeRole: return n.recipe_type;
  case DescRole: return Description(i);
  case CanDeleteRole: return n.can_delete;
  case CanMoveRole: return n.can_move;
  case RestoreToRole: return n.restore_to;
  default: return {};
  }
}

Qt::ItemFlags TRecipeTreeModel::flags(const QModelIndex &aIndex) const {
  const int i = NodeOf(aIndex);
  if (i < 0)
    return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only master mode allows dragging, of nodes whose can_delete is 1, and dropping onto
  // categories.
  if (fMode == tmMaster) {
    if (fNodes[i].can_delete == 1)
      f |= Qt::ItemIsDragEnabled;
    if (fNodes[i].recipe_type == vlk::rtCategory)
      f |= Qt::ItemIsDropEnabled;
  }
  return f;
}

QStringList TRecipeTreeModel::mimeTypes() const { return {kMimeType}; }

QMimeData *TRecipeTreeModel::mimeData(const QModelIndexList &aIndexes) const {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  QList<qint64> ids;
  // Duplicate IDs and invalid indexes, which give ID 0, are left out.
  for (const QModelIndex &ix : aIndexes)
    if (const qint64 id = IDOf(ix); id != 0 && !ids.contains(id))
      ids << id;
  out << ids;
  auto *mime = new QMimeData;
  mime->setData(kMimeType, bytes);
  return mime;
}

QList<qint64> TRecipeTreeModel::IDsFromMime(const QMimeData *aData) {
  QList<qint64> ids;
  // Data without this format gives an empty list.
  if (!aData || !aData->hasFormat(kMimeType))
    return ids;
  QByteArray bytes = aData->data(kMimeType);
  QDataStream in(&bytes, QIODevice::ReadOnly);
  in >> ids;
  return ids;
}

Qt::DropActions TRecipeTreeModel::supportedDragActions() const {
  // Both drag and drop actions exist only in master mode.
  return fMode == tmMaster ? Qt::MoveAction | Qt::CopyAction : Qt::IgnoreAction;
}

Qt::DropActions TRecipeTreeModel::supportedDropActions() const {
  return fMode == tmMaster ? Qt::MoveAction | Qt::CopyAction : Qt::IgnoreAction;
}
