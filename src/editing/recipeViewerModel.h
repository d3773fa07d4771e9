/*
 * Connects the generic viewer row model to the store's recipe rows. Each load, save and delete
 * goes to the store, rows are keyed by recipe_id, and errors come from the store's last error
 * text.
 */
#pragma once
// The recipes (kind 1 only) of the data viewer's first page.
#include "editing/viewerTableModel.h"
#include "storage/tableViewerStore.h"

class TRecipeViewerModel final : public TViewerRowsModel<vlk::TRecipeViewerRow> {
public:
  explicit TRecipeViewerModel(vlk::TTableViewerStore &aStore, QObject *aParent = nullptr);
  QString RowName(int aRow) const override;

protected:
  std::optional<QVector<vlk::TRecipeViewerRow>> LoadRows() override;
  bool StoreRow(vlk::TRecipeViewerRow &aRow) override { return fStore.SaveRecipeRow(aRow); }
  bool DeleteStored(const vlk::TRecipeViewerRow &aRow) override { return fStore.DeleteRecipeRow(aRow.recipe_id); }
  QString StoreError() const override { return fStore.LastError(); }
  qint64 IdOf(const vlk::TRecipeViewerRow &aRow) const override { return aRow.recipe_id; }

private:
  // A reference: the store must outlive the model.
  vlk::TTableViewerStore &fStore;
};
