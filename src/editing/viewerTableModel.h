#pragma once
// The data viewer's grids: a table model over rows read from storage with
// one row at a time in edit (browse, edit or insert, as a record navigator
// knows them), and the proxy that filters and sorts it. Edits stay in a
// buffer until Post stores them; a row the database refuses stays in edit
// with the reason in LastError().
#include "storage/tableViewerStore.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVector>

#include <optional>
#include <variant>

enum class TViewerRowState { Browse, Edit, Insert };

class TViewerTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using QAbstractTableModel::QAbstractTableModel;

  TViewerRowState State() const { return fState; }
  bool Editing() const { return fState != TViewerRowState::Browse; }
  int EditRow() const { return fEditRow; } // -1 while browsing
  const QString &LastError() const { return fLastError; }

  // Reads every row again; edits in progress are dropped.
  virtual bool Reload() = 0;
  // Starts editing aRow (storing another row in edit first); false when that
  // row could not be stored.
  virtual bool Edit(int aRow) = 0;
  // Appends an empty row in edit; its row, -1 when the row in edit could not
  // be stored.
  virtual int Insert() = 0;
  // Stores the row in edit; true when nothing is in edit.
  virtual bool Post() = 0;
  virtual void Cancel() = 0;
  // Deletes a stored row (an inserted one is cancelled).
  virtual bool Delete(int aRow) = 0;

  virtual qint64 RowID(int aRow) const = 0;
  // A short name of the row for questions ("Flour", "Miller, Ann").
  virtual QString RowName(int aRow) const = 0;
  virtual bool RowMatches(int aRow, const QStringList &aFilters) const = 0;
  virtual bool RowLess(int aLeft, int aRight, int aColumn) const = 0;
  virtual bool IsCheckColumn(int aColumn) const = 0;

signals:
  void stateChanged();
  // After each change stored in the database.
  void stored();

protected:
  TViewerRowState fState = TViewerRowState::Browse;
  int fEditRow = -1;
  QString fLastError;
};

// A column of a row struct: a text, number or check box member.
template <class Row> struct TViewerColumn {
  QString Caption;
  std::variant<QString Row::*, double Row::*, bool Row::*> Member;
};

// How the rows of one table are read, stored and named.
template <class Row> struct TViewerRowsAccess {
  std::optional<QVector<Row>> (vlk::TTableViewerStore::*Load)();
  bool (vlk::TTableViewerStore::*Store)(Row &);
  bool (vlk::TTableViewerStore::*Delete)(qint64);
  qint64 Row::*ID;
  QString (*Name)(const Row &);
};

template <class Row> class TViewerRowsModel final : public TViewerTableModel {
public:
  TViewerRowsModel(vlk::TTableViewerStore &aStore, TViewerRowsAccess<Row> aAccess,
                   QVector<TViewerColumn<Row>> aColumns, QObject *aParent = nullptr)
      : TViewerTableModel(aParent), fStore(aStore), fAccess(aAccess), fColumns(std::move(aColumns)) {}

  const Row &RowAt(int aRow) const { return aRow == fEditRow ? fBuffer : fRows[aRow]; }
  int rowCount(const QModelIndex &aParent = {}) const override { return aParent.isValid() ? 0 : int(fRows.size()); }
  int columnCount(const QModelIndex &aParent = {}) const override {
    return aParent.isValid() ? 0 : int(fColumns.size());
  }

  QVariant data(const QModelIndex &aIndex, int aRole) const override {
    if (!checkIndex(aIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
      return {};
    const Row &r = RowAt(aIndex.row());
    const auto &m = fColumns[aIndex.column()].Member;
    if (const auto *b = std::get_if<bool Row::*>(&m)) {
      if (aRole == Qt::CheckStateRole)
        return r.*(*b) ? Qt::Checked : Qt::Unchecked;
      if (aRole == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
      return {};
    }
    if (const auto *d = std::get_if<double Row::*>(&m)) {
      if (aRole == Qt::DisplayRole || aRole == Qt::EditRole)
        return r.*(*d);
      if (aRole == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    }
    if (aRole == Qt::DisplayRole || aRole == Qt::EditRole)
      return r.*std::get<QString Row::*>(m);
    return {};
  }

  QVariant headerData(int aSection, Qt::Orientation aOrientation, int aRole) const override {
    if (aOrientation == Qt::Horizontal) {
      if (aSection < 0 || aSection >= fColumns.size())
        return {};
      if (aRole == Qt::DisplayRole)
        return fColumns[aSection].Caption;
      if (aRole == Qt::TextAlignmentRole && IsCheckColumn(aSection))
        return int(Qt::AlignCenter);
      return {};
    }
    // The row indicator: a pencil for the row in edit, a star for a new one.
    if (aRole == Qt::DisplayRole && aSection >= 0 && aSection < fRows.size()) {
      if (aSection != fEditRow)
        return QString();
      return fState == TViewerRowState::Insert ? QStringLiteral("*") : QStringLiteral("\u270E");
    }
    return TViewerTableModel::headerData(aSection, aOrientation, aRole);
  }

  Qt::ItemFlags flags(const QModelIndex &aIndex) const override {
    if (!aIndex.isValid())
      return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (IsCheckColumn(aIndex.column()))
      return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
  }

  bool setData(const QModelIndex &aIndex, const QVariant &aValue, int aRole) override {
    if (!checkIndex(aIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
      return false;
    const bool check = IsCheckColumn(aIndex.column());
    if (check ? aRole != Qt::CheckStateRole : aRole != Qt::EditRole)
      return false;
    Row changed = RowAt(aIndex.row());
    const auto &m = fColumns[aIndex.column()].Member;
    if (const auto *b = std::get_if<bool Row::*>(&m)) {
      changed.*(*b) = aValue.toInt() == Qt::Checked;
    } else if (const auto *d = std::get_if<double Row::*>(&m)) {
      bool ok = false;
      double v = aValue.toDouble(&ok);
      if (!ok)
        return false;
      changed.*(*d) = v < 0 ? 0 : v; // no negative amounts
    } else {
      changed.*std::get<QString Row::*>(m) = aValue.toString();
    }
    if (aIndex.row() != fEditRow) {
      if (SameValue(changed, fRows[aIndex.row()], aIndex.column()))
        return true; // nothing typed: no edit begins
      if (!Edit(aIndex.row()))
        return false;
    }
    fBuffer = changed;
    emit dataChanged(aIndex, aIndex);
    return true;
  }

  bool Reload() override {
    auto rows = LoadRows();
    if (!rows) {
      fLastError = StoreError();
      return false;
    }
    beginResetModel();
    fRows = std::move(*rows);
    fState = TViewerRowState::Browse;
    fEditRow = -1;
    fLastError.clear();
    endResetModel();
    emit stateChanged();
    return true;
  }

  bool Edit(int aRow) override {
    if (aRow < 0 || aRow >= fRows.size())
      return false;
    if (aRow == fEditRow)
      return true;
    if (!Post())
      return false;
    fBuffer = fRows[aRow];
    fEditRow = aRow;
    fState = TViewerRowState::Edit;
    emit headerDataChanged(Qt::Vertical, aRow, aRow);
    emit stateChanged();
    return true;
  }

  int Insert() override {
    if (!Post())
      return -1;
    const int row = int(fRows.size());
    beginInsertRows({}, row, row);
    fRows.push_back(NewRow());
    fBuffer = fRows.back();
    fEditRow = row;
    fState = TViewerRowState::Insert;
    endInsertRows();
    emit stateChanged();
    return row;
  }

  bool Post() override {
    if (!Editing())
      return true;
    Row r = fBuffer;
    if (!StoreRow(r)) {
      fLastError = StoreError();
      emit stateChanged();
      return false;
    }
    const int row = fEditRow;
    fRows[row] = r;
    fState = TViewerRowState::Browse;
    fEditRow = -1;
    fLastError.clear();
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
    emit stateChanged();
    emit stored();
    return true;
  }

  void Cancel() override {
    if (!Editing())
      return;
    const int row = fEditRow;
    const bool inserted = fState == TViewerRowState::Insert;
    fState = TViewerRowState::Browse;
    fEditRow = -1;
    fLastError.clear();
    if (inserted) {
      beginRemoveRows({}, row, row);
      fRows.removeAt(row);
      endRemoveRows();
    } else {
      emit dataChanged(index(row, 0), index(row, columnCount() - 1));
      emit headerDataChanged(Qt::Vertical, row, row);
    }
    emit stateChanged();
  }

  bool Delete(int aRow) override {
    if (aRow < 0 || aRow >= fRows.size())
      return false;
    if (aRow == fEditRow && fState == TViewerRowState::Insert) {
      Cancel();
      return true;
    }
    if (aRow == fEditRow)
      Cancel();
    if (!DeleteStored(fRows[aRow])) {
      fLastError = StoreError();
      emit stateChanged();
      return false;
    }
    beginRemoveRows({}, aRow, aRow);
    fRows.removeAt(aRow);
    if (fEditRow > aRow)
      --fEditRow;
    endRemoveRows();
    fLastError.clear();
    emit stateChanged();
    emit stored();
    return true;
  }

  qint64 RowID(int aRow) const override { return aRow >= 0 && aRow < fRows.size() ? IdOf(RowAt(aRow)) : 0; }

  bool RowMatches(int aRow, const QStringList &aFilters) const override {
    if (aRow == fEditRow)
      return true; // the row being typed never vanishes under the filter
    const Row &r = fRows[aRow];
    for (int c = 0; c < aFilters.size() && c < fColumns.size(); ++c) {
      const QString &f = aFilters[c];
      if (f.isEmpty())
        continue;
      const auto &m = fColumns[c].Member;
      if (const auto *b = std::get_if<bool Row::*>(&m)) {
        const bool want = !(f == QLatin1String("0") || f.startsWith(QLatin1Char('n'), Qt::CaseInsensitive));
        if (r.*(*b) != want)
          return false;
      } else if (const auto *d = std::get_if<double Row::*>(&m)) {
        if (!QString::number(r.*(*d), 'g', 15).startsWith(f))
          return false;
      } else if (!(r.*std::get<QString Row::*>(m)).contains(f, Qt::CaseInsensitive)) {
        return false;
      }
    }
    return true;
  }

  bool RowLess(int aLeft, int aRight, int aColumn) const override {
    const Row &a = RowAt(aLeft);
    const Row &b = RowAt(aRight);
    const auto &m = fColumns[aColumn].Member;
    if (const auto *d = std::get_if<double Row::*>(&m))
      return a.*(*d) < b.*(*d);
    if (const auto *c = std::get_if<bool Row::*>(&m))
      return !(a.*(*c)) && b.*(*c);
    const auto s = std::get<QString Row::*>(m);
    return QString::compare(a.*s, b.*s, Qt::CaseInsensitive) < 0;
  }

  bool IsCheckColumn(int aColumn) const override {
    return aColumn >= 0 && aColumn < fColumns.size() && std::holds_alternative<bool Row::*>(fColumns[aColumn].Member);
  }

  QString RowName(int aRow) const override { return fAccess.Name(RowAt(aRow)); }

private:
  std::optional<QVector<Row>> LoadRows() { return (fStore.*fAccess.Load)(); }
  bool StoreRow(Row &aRow) { return (fStore.*fAccess.Store)(aRow); }
  bool DeleteStored(const Row &aRow) { return (fStore.*fAccess.Delete)(aRow.*fAccess.ID); }
  QString StoreError() const { return fStore.LastError(); }
  qint64 IdOf(const Row &aRow) const { return aRow.*fAccess.ID; }
  static Row NewRow() { return Row{}; }

  bool SameValue(const Row &aA, const Row &aB, int aColumn) const {
    return std::visit([&](auto aMember) { return aA.*aMember == aB.*aMember; }, fColumns[aColumn].Member);
  }

  vlk::TTableViewerStore &fStore;
  TViewerRowsAccess<Row> fAccess;
  QVector<TViewerColumn<Row>> fColumns;
  QVector<Row> fRows;
  Row fBuffer;
};

// Filters a viewer model by one text per column (all must match) and sorts
// it by the model's own comparison of the stored values.
class TViewerFilterProxy : public QSortFilterProxyModel {
  Q_OBJECT
public:
  explicit TViewerFilterProxy(TViewerTableModel *aModel, QObject *aParent = nullptr);
  void SetFilter(int aColumn, const QString &aText);
  const QStringList &Filters() const { return fFilters; }

protected:
  bool filterAcceptsRow(int aSourceRow, const QModelIndex &aSourceParent) const override;
  bool lessThan(const QModelIndex &aLeft, const QModelIndex &aRight) const override;

private:
  TViewerTableModel *fModel;
  QStringList fFilters;
};
