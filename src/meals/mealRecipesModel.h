#pragma once
// The meal editor's recipe grid: one row per member of the meal, in list
// order. Edits of a row reach the meal through the rowPosted signal; drops
// of tree nodes through the drop handler.
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

// One grid row.
struct TMealRow {
  qint64 recipe_id = 0;
  QString recipe_tolv_id;
  QString recipe_name;
  QString rank;           // the assigned member's title
  qint64 staff_id = 0;
  int recipe_yield = 0;
  int recipe_type = 1;    // 1 recipe, 2 document
  QDateTime preptime;     // only the time of day is edited
  QString special_instr;
  bool not_scaled = false; // its amounts are the recipe's own (no yield to scale from)
};

class TMealRecipesModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum TColumn { colTolvID, colTitle, colRank, colAssigned, colYield, colPrepTime, colSpecialInstr, colCount };
  static constexpr int kSpecialInstrLength = 44;
  // Carried by a drag of grid rows: the meal tab kind's tag base, then the row numbers.
  static const QString kRowsMimeType;
  // The meal tab base a drag of grid rows carries.
  static qint64 WhereFrom(const QMimeData *aData);
  // Staff id of each grid cell in the EditRole of colAssigned.
  static constexpr int StaffIDRole = Qt::UserRole + 1;

  explicit TMealRecipesModel(QObject *aParent = nullptr);

  // A row assigned to a member not in the list loses the assignment; ranks
  // follow the list.
  void SetStaff(const QList<vlk::TStaffMember> &aStaff);
  // Whether aStaffID is in the list; true for 0 (nobody).
  bool HasStaff(qint64 aStaffID) const { return aStaffID <= 0 || fStaffIndex.contains(aStaffID); }
  const QList<vlk::TStaffMember> &Staff() const { return fStaff; }
  // "Last, First" of a member; empty for none or an unknown id.
  QString StaffName(qint64 aStaffID) const;
  QString StaffRank(qint64 aStaffID) const;

  void Clear();
  // Appends a row without telling anyone it was posted.
  void AppendRow(const TMealRow &aRow);
  void RemoveRowAt(int aRow);
  const TMealRow &Row(int aRow) const { return fRows.at(aRow); }
  const QList<TMealRow> &Rows() const { return fRows; }
  // Replaces a row's values and posts it.
  void PostRow(int aRow, const TMealRow &aValues);
  // Marks a row whose member could not be scaled; posts nothing.
  void SetNotScaled(int aRow, bool aValue);
  // A batch of posts (the yield rescale) repaints once at the end.
  void BeginBatch() { ++fBatch; }
  void EndBatch();

  // Called with the dropped tree nodes' ids.
  std::function<void(const QList<qint64> &)> TreeDropHandler;

  int rowCount(const QModelIndex &aParent = {}) const override;
  int columnCount(const QModelIndex &aParent = {}) const override;
  QVariant data(const QModelIndex &aIndex, int aRole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &aIndex, const QVariant &aValue, int aRole = Qt::EditRole) override;
  QVariant headerData(int aSection, Qt::Orientation aOrientation, int aRole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &aIndex) const override;

  QStringList mimeTypes() const override;
  QMimeData *mimeData(const QModelIndexList &aIndexes) const override;
  bool canDropMimeData(const QMimeData *aData, Qt::DropAction aAction, int aRow, int aColumn,
                       const QModelIndex &aParent) const override;
  bool dropMimeData(const QMimeData *aData, Qt::DropAction aAction, int aRow, int aColumn,
                    const QModelIndex &aParent) override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;

signals:
  // A row's values changed through the grid (or PostRow): the meal follows.
  void rowPosted(int aRow);

private:
  QList<TMealRow> fRows;
  QList<vlk::TStaffMember> fStaff;
  QHash<qint64, int> fStaffIndex;
  int fBatch = 0;
};
