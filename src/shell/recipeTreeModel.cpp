#include "shell/recipeTreeModel.h"

#include "shell/unitAppConst.h"
#include "shell/unitRibbon.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>

using vlk::TRecipeTreeNode;

const QString TRecipeTreeModel::kMimeType = QStringLiteral("application/x-tolvane-tree-nodes");

TRecipeTreeModel::TRecipeTreeModel(TMode aMode, QObject *aParent) : QAbstractItemModel(aParent), fMode(aMode) {}

namespace {

QString DefaultDisplay(const TRecipeTreeNode &n) {
  if (n.recipe_type == vlk::rtCategory)
    return n.content_count > 0 ? n.recipe_title + QStringLiteral(" [") + QString::number(n.content_count) + ']'
                               : n.recipe_title;
  return n.recipe_tolv_id.isEmpty() ? n.recipe_title : n.recipe_tolv_id + QStringLiteral(" - ") + n.recipe_title;
}

// Drops everything but categories, and the trash with all it holds: a
// category picker must not offer a place inside the trash.
QVector<TRecipeTreeNode> CategoriesOutsideTrash(QVector<TRecipeTreeNode> aNodes) {
  QHash<qint64, qint64> parentOf;
  parentOf.reserve(aNodes.size());
  for (const auto &n : aNodes)
    parentOf.insert(n.recipe_id, n.recipe_parent_id);
  QHash<qint64, bool> inTrash;
  const auto isInTrash = [&](qint64 aID) {
    // Walk up to a known answer or the top; the step limit guards against cycles.
    QVector<qint64> path;
    qint64 id = aID;
    bool result = false;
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
      if (p == parentOf.constEnd() || *p == id)
        break;
      path << id;
      id = *p;
    }
    for (qint64 step : path)
      inTrash.insert(step, result);
    return result;
  };
  QVector<TRecipeTreeNode> out;
  out.reserve(aNodes.size());
  for (auto &n : aNodes)
    if (n.recipe_type == vlk::rtCategory && !isInTrash(n.recipe_id)) {
      n.recipe_display = n.recipe_title;
      out << std::move(n);
    }
  return out;
}

} // namespace

void TRecipeTreeModel::SetNodes(QVector<TRecipeTreeNode> aNodes) {
  beginResetModel();
  fNodes = fMode == tmCategories ? CategoriesOutsideTrash(std::move(aNodes)) : std::move(aNodes);
  for (auto &n : fNodes)
    if (n.recipe_display.isEmpty())
      n.recipe_display = DefaultDisplay(n);
  Link();
  endResetModel();
}

void TRecipeTreeModel::Link() {
  const int count = int(fNodes.size());
  fByID.clear();
  fByID.reserve(count);
  for (int i = 0; i < count; ++i)
    fByID.insert(fNodes[i].recipe_id, i);
  fParent = QVector<int>(count, -1);
  fRow = QVector<int>(count, 0);
  fChildren = QVector<QVector<int>>(count);
  fTop.clear();
  // Rows whose parent is not shown appear at the top level.
  for (int i = 0; i < count; ++i) {
    const int p = fByID.value(fNodes[i].recipe_parent_id, -1);
    if (p >= 0 && p != i) {
      fParent[i] = p;
      fChildren[p] << i;
    } else {
      fTop << i;
    }
  }
  // Nodes on a parent cycle are reachable from nowhere; show them at the top.
  QVector<char> reached(count, 0);
  QVector<int> stack;
  const auto mark = [&](int aFrom) {
    stack << aFrom;
    while (!stack.isEmpty()) {
      const int n = stack.takeLast();
      if (reached[n])
        continue;
      reached[n] = 1;
      stack << fChildren[n];
    }
  };
  for (int t : fTop)
    mark(t);
  for (int i = 0; i < count; ++i)
    if (!reached[i]) {
      fChildren[fParent[i]].removeOne(i);
      fParent[i] = -1;
      fTop << i;
      mark(i);
    }
  SortSiblings(fTop);
  for (int i = 0; i < count; ++i)
    if (fChildren[i].size() > 1)
      SortSiblings(fChildren[i]);
  for (int r = 0; r < fTop.size(); ++r)
    fRow[fTop[r]] = r;
  for (int i = 0; i < count; ++i)
    for (int r = 0; r < fChildren[i].size(); ++r)
      fRow[fChildren[i][r]] = r;
}

void TRecipeTreeModel::SortSiblings(QVector<int> &aList) const {
  std::sort(aList.begin(), aList.end(), [this](int a, int b) {
    const TRecipeTreeNode &x = fNodes[a];
    const TRecipeTreeNode &y = fNodes[b];
    if (x.recipe_type != y.recipe_type)
      return x.recipe_type < y.recipe_type;
    const int c = QString::compare(x.recipe_display, y.recipe_display, Qt::CaseInsensitive);
    if (c != 0)
      return c < 0;
    return x.recipe_id < y.recipe_id;
  });
}

int TRecipeTreeModel::NodeOf(const QModelIndex &aIndex) const {
  if (!aIndex.isValid() || aIndex.model() != this)
    return -1;
  const int n = int(aIndex.internalId());
  return n >= 0 && n < fNodes.size() ? n : -1;
}

QModelIndex TRecipeTreeModel::IndexOfNode(int aNode) const {
  if (aNode < 0 || aNode >= fNodes.size())
    return {};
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
  QVector<int> stack{aNode};
  while (!stack.isEmpty()) {
    const int n = stack.takeLast();
    out << fNodes[n].recipe_id;
    for (auto it = fChildren[n].crbegin(); it != fChildren[n].crend(); ++it)
      stack << *it;
  }
  return out;
}

int TRecipeTreeModel::NextPreOrder(int aNode) const {
  if (aNode < 0)
    return fTop.isEmpty() ? -1 : fTop.first();
  if (!fChildren[aNode].isEmpty())
    return fChildren[aNode].first();
  for (int n = aNode; n >= 0; n = fParent[n]) {
    const QVector<int> &siblings = ChildNodes(fParent[n]);
    if (fRow[n] + 1 < siblings.size())
      return siblings[fRow[n] + 1];
  }
  return -1;
}

QModelIndex TRecipeTreeModel::index(int aRow, int aColumn, const QModelIndex &aParent) const {
  if (aColumn != 0 || aRow < 0)
    return {};
  const int p = aParent.isValid() ? NodeOf(aParent) : -1;
  if (aParent.isValid() && p < 0)
    return {};
  const QVector<int> &list = ChildNodes(p);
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
    return int(fTop.size());
  if (aParent.column() != 0)
    return 0;
  const int n = NodeOf(aParent);
  return n < 0 ? 0 : int(fChildren[n].size());
}

int TRecipeTreeModel::columnCount(const QModelIndex &aParent) const {
  return aParent.isValid() && aParent.column() != 0 ? 0 : 1;
}

bool TRecipeTreeModel::hasChildren(const QModelIndex &aParent) const { return rowCount(aParent) > 0; }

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
  case Qt::DisplayRole: return n.recipe_display;
  case Qt::EditRole: return n.recipe_title;
  case Qt::ToolTipRole: return n.recipe_desc.isEmpty() ? QVariant() : QVariant(n.recipe_desc);
  case Qt::DecorationRole: return KindIcon(n.recipe_type);
  case IdRole: return n.recipe_id;
  case ParentIdRole: return n.recipe_parent_id;
  case TitleRole: return n.recipe_title;
  case TolvIdRole: return n.recipe_tolv_id;
  case TypeRole: return n.recipe_type;
  case DescRole: return n.recipe_desc;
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
  if (!aData || !aData->hasFormat(kMimeType))
    return ids;
  QByteArray bytes = aData->data(kMimeType);
  QDataStream in(&bytes, QIODevice::ReadOnly);
  in >> ids;
  return ids;
}

Qt::DropActions TRecipeTreeModel::supportedDragActions() const {
  return fMode == tmMaster ? Qt::MoveAction | Qt::CopyAction : Qt::IgnoreAction;
}

Qt::DropActions TRecipeTreeModel::supportedDropActions() const {
  return fMode == tmMaster ? Qt::MoveAction | Qt::CopyAction : Qt::IgnoreAction;
}
