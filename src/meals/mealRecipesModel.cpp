/*
 * Table model behind the meal editor's recipe grid. It holds the rows and a staff list, plus an
 * index from staff id to list position used to show names and ranks. A grid edit goes through
 * setData, which checks the value, changes a copy of the row and hands it to PostRow. PostRow
 * stores the copy, repaints unless a batch is open, and emits rowPosted so the meal follows. A
 * drag of rows writes the meal tag and the row numbers. A drop only takes recipe tree nodes and
 * passes their ids to TreeDropHandler.
 */
#include "meals/mealRecipesModel.h"

#include "model/classRecipe.h"
#include "shell/recipeTreeModel.h"
#include "shell/unitAppConst.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <climits>

using namespace vlk;

const QString TMealRecipesModel::kRowsMimeType = QStringLiteral("application/x-tolvane-meal-rows");

TMealRecipesModel::TMealRecipesModel(QObject *aParent) : QAbstractTableModel(aParent) {}

// Reads only the leading tag that mimeData writes. Null data, a missing format or a stream that
// fails to read all give 0.
qint64 TMealRecipesModel::WhereFrom(const QMimeData *aData) {
  if (!aData || !aData->hasFormat(kRowsMimeType))
    return 0;
  QByteArray bytes = aData->data(kRowsMimeType);
  QDataStream in(&bytes, QIODevice::ReadOnly);
  qint64 whereFrom = 0;
  in >> whereFrom;
  return in.status() == QDataStream::Ok ? whereFrom : 0;
}

// The index is rebuilt before the loop because HasStaff and StaffRank both look ids up in it. The
// repaint spans colRank through colAssigned, the two adjacent columns that depend on staff.
void TMealRecipesModel::SetStaff(const QList<TStaffMember> &aStaff) {
  fStaff = aStaff;
  fStaffIndex.clear();
  for (int i = 0; i < fStaff.size(); ++i)
    fStaffIndex.insert(fStaff[i].staff_id, i);
  for (TMealRow &r : fRows) {
    if (!HasStaff(r.staff_id))
      r.staff_id = 0;
    r.rank = StaffRank(r.staff_id);
  }
  if (!fRows.isEmpty())
    emit dataChanged(index(0, colRank), index(rowCount() - 1, colAssigned));
}

// For last name L and first name F the result is "L, F"; a blank first name gives just L.
QString TMealRecipesModel::StaffName(qint64 aStaffID) const {
  const auto it = fStaffIndex.constFind(aStaffID);
  if (aStaffID <= 0 || it == fStaffIndex.cend())
    return {};
  const TStaffMember &m = fStaff[*it];
  return m.staff_first.trimmed().isEmpty() ? m.staff_last : m.staff_last + QStringLiteral(", ") + m.staff_first;
}

QString TMealRecipesModel::StaffRank(qint64 aStaffID) const {
  const auto it = fStaffIndex.constFind(aStaffID);
  return aStaffID > 0 && it != fStaffIndex.cend() ? fStaff[*it].staff_title : QString();
}

void TMealRecipesModel::Clear() {
  if (fRows.isEmpty())
    return;
  beginResetModel();
  fRows.clear();
  endResetModel();
}

void TMealRecipesModel::AppendRow(const TMealRow &aRow) {
  beginInsertRows({}, int(fRows.size()), int(fRows.size()));
  fRows.append(aRow);
  endInsertRows();
}

void TMealRecipesModel::RemoveRowAt(int aRow) {
  if (aRow < 0 || aRow >= fRows.size())
    return;
  beginRemoveRows({}, aRow, aRow);
  fRows.removeAt(aRow);
  endRemoveRows();
}

void TMealRecipesModel::PostRow(int aRow, const TMealRow &aValues) {
  if (aRow < 0 || aRow >= fRows.size())
    return;
  // Inside a batch the per-row dataChanged is held back for EndBatch's single repaint. rowPosted
  // still fires for every row, so the meal keeps up.
  fRows[aRow] = aValues;
  if (fBatch == 0)
    emit dataChanged(index(aRow, 0), index(aRow, colCount - 1));
  emit rowPosted(aRow);
}

void TMealRecipesModel::SetNotScaled(int aRow, bool aValue) {
  if (aRow < 0 || aRow >= fRows.size() || fRows[aRow].not_scaled == aValue)
    return;
  fRows[aRow].not_scaled = aValue;
  emit dataChanged(index(aRow, 0), index(aRow, colCount - 1));
}

void TMealRecipesModel::EndBatch() {
  // Only the call that brings fBatch back to 0 repaints, and then it repaints the whole table.
  // Each BeginBatch needs its own EndBatch, or posts are never repainted again.
  if (--fBatch == 0 && !fRows.isEmpty())
    emit dataChanged(index(0, 0), index(rowCount() - 1, colCount - 1));
}

int TMealRecipesModel::rowCount(const QModelIndex &aParent) const {
  return aParent.isValid() ? 0 : int(fRows.size());
}

int TMealRecipesModel::columnCount(const QModelIndex &aParent) const { return aParent.isValid() ? 0 : colCount; }

QVariant TMealRecipesModel::data(const QModelIndex &aIndex, int aRole) const {
  if (!checkIndex(aIndex, CheckIndexOption::IndexIsValid))
    return {};
  const TMealRow &r = fRows[aIndex.row()];
  const bool edit = aRole == Qt::EditRole;
  // The custom role answers only on colAssigned. This lets a delegate fetch the raw id while the
  // display shows the name.
  if (aRole == StaffIDRole)
    return aIndex.column() == colAssigned ? QVariant(r.staff_id) : QVariant();
  if (aRole == Qt::TextAlignmentRole && aIndex.column() == colYield)
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  if (aRole == Qt::ToolTipRole)
    return r.not_scaled ? QVariant(QStringLiteral("Not scaled. ") + vlk::TTolvaneRecipe::NotScaledReason()) : QVariant();
  // Any role other than display or edit ends here with an empty value.
  if (aRole != Qt::DisplayRole && !edit)
    return {};
  switch (aIndex.column()) {
  case colTolvID:
    return r.recipe_tolv_id;
  case colTitle:
    return r.recipe_name;
  case colRank:
    return r.rank;
  case colAssigned:
    // Editing works with the staff id, while display shows "Last, First".
    return edit ? QVariant(r.staff_id) : QVariant(StaffName(r.staff_id));
  case colYield:
    // The portions stay editable; the amounts behind them are not theirs.
    if (!edit && r.not_scaled)
      return QStringLiteral("%1 %2").arg(r.recipe_yield).arg(vlk::TTolvaneRecipe::NotScaledMark());
    return r.recipe_yield;
  case colPrepTime:
    if (edit)
      return r.preptime.isValid() ? r.preptime.time() : QTime(0, 0);
    return r.preptime.isValid() ? r.preptime.time().toString(QStringLiteral("HH:mm")) : QString();
  case colSpecialInstr:
    return r.special_instr;
  default:
    return {};
  }
}

bool TMealRecipesModel::setData(const QModelIndex &aIndex, const QVariant &aValue, int aRole) {
  // Checking flags means only the four editable columns accept data, even when setData is called
  // from code.
  if (aRole != Qt::EditRole || !checkIndex(aIndex, CheckIndexOption::IndexIsValid) ||
      !(flags(aIndex) & Qt::ItemIsEditable))
    return false;
  // Works on a copy, so a refused value leaves the row untouched. PostRow commits the copy.
  TMealRow r = fRows[aIndex.row()];
  switch (aIndex.column()) {
  case colAssigned: {
    // A null, zero or negative id means nobody. The rank is derived again so it always matches the
    // staff list.
    const qint64 id = aValue.isNull() ? 0 : aValue.toLongLong();
    r.staff_id = id > 0 ? id : 0;
    r.rank = StaffRank(r.staff_id);
    break;
  }
  case colYield: {
    bool ok = false;
    // A null value clears the yield to 0, and text that fails to convert is refused. For example,
    // -5 stores 0, while 3000000000 exceeds INT_MAX and is refused.
    const qlonglong v = aValue.isNull() ? 0 : aValue.toLongLong(&ok);
    if (!aValue.isNull() && !ok)
      return false;
    // A negative yield is 0; one beyond the integer range is refused.
    if (v > INT_MAX)
      return false;
    r.recipe_yield = v < 0 ? 0 : int(v);
    break;
  }
  case colPrepTime: {
    const QTime t = aValue.toTime();
    if (!t.isValid())
      return false;
    // Only the hour and minute are kept. The row's existing date part is reused, and a row without
    // one gets the fixed base date.
    r.preptime = QDateTime(r.preptime.isValid() ? r.preptime.date() : QDate(1899, 12, 30), QTime(t.hour(), t.minute()));
    break;
  }
  case colSpecialInstr:
    // Cut to kSpecialInstrLength UTF-16 units.
    r.special_instr = aValue.toString().left(kSpecialInstrLength);
    break;
  default:
    return false;
  }
  PostRow(aIndex.row(), r);
  return true;
}

QVariant TMealRecipesModel::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const {
  static const char *const kCaptions[colCount] = {" Tolv ID ", " Title ", " Rank/Title ", " Assigned",
                                                  " Yield ",   " Prep Time ", " Special Instructions "};
  if (aOrientation != Qt::Horizontal || aRole != Qt::DisplayRole || aSection < 0 || aSection >= colCount)
    return QAbstractTableModel::headerData(aSection, aOrientation, aRole);
  return QString::fromLatin1(kCaptions[aSection]);
}

Qt::ItemFlags TMealRecipesModel::flags(const QModelIndex &aIndex) const {
  // The invalid index stands for the grid's empty area. Marking it drop-enabled lets tree nodes
  // land even on an empty grid.
  if (!aIndex.isValid())
    return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
  switch (aIndex.column()) {
  case colAssigned:
  case colYield:
  case colPrepTime:
  case colSpecialInstr:
    f |= Qt::ItemIsEditable;
    break;
  default:
    break;
  }
  return f;
}

QStringList TMealRecipesModel::mimeTypes() const { return {TRecipeTreeModel::kMimeType}; }

QMimeData *TMealRecipesModel::mimeData(const QModelIndexList &aIndexes) const {
  // Each selected cell gives its own index, so rows are deduplicated in first-seen order. A row
  // with three selected cells is listed once.
  QList<int> rows;
  for (const QModelIndex &ix : aIndexes)
    if (ix.isValid() && !rows.contains(ix.row()))
      rows << ix.row();
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // The tag comes first, because WhereFrom reads only that leading value.
  out << qint64(TAG_MENU) << rows;
  auto *mime = new QMimeData;
  mime->setData(kRowsMimeType, bytes);
  return mime;
}

bool TMealRecipesModel::canDropMimeData(const QMimeData *aData, Qt::DropAction, int, int, const QModelIndex &) const {
  // Only nodes of the recipe tree are taken.
  return aData && aData->hasFormat(TRecipeTreeModel::kMimeType);
}

bool TMealRecipesModel::dropMimeData(const QMimeData *aData, Qt::DropAction aAction, int aRow, int aColumn,
                                     const QModelIndex &aParent) {
  if (!canDropMimeData(aData, aAction, aRow, aColumn, aParent))
    return false;
  const QList<qint64> ids = TRecipeTreeModel::IDsFromMime(aData);
  // Returns true even without a handler or ids, so the drop counts as handled. The model inserts
  // no rows here itself.
  if (TreeDropHandler && !ids.isEmpty())
    TreeDropHandler(ids);
  return true;
}

Qt::DropActions TMealRecipesModel::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }

Qt::DropActions TMealRecipesModel::supportedDragActions() const { return Qt::CopyAction; }
