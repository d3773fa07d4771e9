/*
 * Connects the generic viewer row model to the store's staff rows. Loads, saves and deletes go
 * straight to the store, rows are keyed by staff_id, and store errors come from its last error
 * text.
 */
#pragma once
// The staff list of the data viewer's third page (its grid and its card view).
#include "editing/viewerTableModel.h"
#include "storage/tableViewerStore.h"

class TStaffViewerModel final : public TViewerRowsModel<vlk::TStaffViewerRow> {
public:
  explicit TStaffViewerModel(vlk::TTableViewerStore &aStore, QObject *aParent = nullptr);
  QString RowName(int aRow) const override;

protected:
  std::optional<QVector<vlk::TStaffViewerRow>> LoadRows() override;
  bool StoreRow(vlk::TStaffViewerRow &aRow) override { return fStore.SaveStaffRow(aRow); }
  bool DeleteStored(const vlk::TStaffViewerRow &aRow) override { return fStore.DeleteStaffRow(aRow.staff_id); }
  QString StoreError() const override { return fStore.LastError(); }
  qint64 IdOf(const vlk::TStaffViewerRow &aRow) const override { return aRow.staff_id; }

private:
  // The store must outlive the model.
  vlk::TTableViewerStore &fStore;
};
