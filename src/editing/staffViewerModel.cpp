/*
 * Lays out the staff viewer's name, title, contact and emergency contact columns, and loads its
 * rows from the store's staff query.
 */
#include "editing/staffViewerModel.h"

using R = vlk::TStaffViewerRow;

TStaffViewerModel::TStaffViewerModel(vlk::TTableViewerStore &aStore, QObject *aParent)
    : TViewerRowsModel<R>(
          {
      {QStringLiteral(" Last Name "), &R::staff_last},
      {QStringLiteral(" First Name "), &R::staff_first},
      {QStringLiteral(" Middle Name"), &R::staff_middle},
      {QStringLiteral(" Rank/Title "), &R::staff_title},
      {QStringLiteral(" Phone "), &R::staff_phone},
      {QStringLiteral(" Email "), &R::staff_email},
      {QStringLiteral(" Emergency Contact "), &R::staff_econtact},
      {QStringLiteral(" Emergency Contact Phone "), &R::staff_econtact_phone},
          },
          aParent),
      fStore(aStore) {}

QString TStaffViewerModel::RowName(int aRow) const {
  const auto &r = RowAt(aRow);
  const QString last = r.staff_last.trimmed(), first = r.staff_first.trimmed();
  // When either part is blank the parts are joined without a comma: last "A" with a blank first
  // name gives "A", while both set give "A, B".
  if (last.isEmpty() || first.isEmpty())
    return last + first;
  return last + QStringLiteral(", ") + first;
}

std::optional<QVector<R>> TStaffViewerModel::LoadRows() { return fStore.StaffRows(); }
