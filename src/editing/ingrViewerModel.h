/*
 * Binds the generic viewer row model to the ingredient rows of a table viewer store. Loading,
 * saving and deleting each go straight to the store, and rows are keyed by ingr_id.
 */
#pragma once
// The ingredient catalogue of the data viewer's second page.
#include "editing/viewerTableModel.h"
#include "storage/tableViewerStore.h"

class TIngrViewerModel final : public TViewerRowsModel<vlk::TIngrViewerRow> {
public:
  explicit TIngrViewerModel(vlk::TTableViewerStore &aStore, QObject *aParent = nullptr);
  QString RowName(int aRow) const override;

protected:
  std::optional<QVector<vlk::TIngrViewerRow>> LoadRows() override;
  bool StoreRow(vlk::TIngrViewerRow &aRow) override { return fStore.SaveIngredientRow(aRow); }
  bool DeleteStored(const vlk::TIngrViewerRow &aRow) override { return fStore.DeleteIngredientRow(aRow.ingr_id); }
  QString StoreError() const override { return fStore.LastError(); }
  qint64 IdOf(const vlk::TIngrViewerRow &aRow) const override { return aRow.ingr_id; }

private:
  // Held by reference, so the store must outlive the model.
  vlk::TTableViewerStore &fStore;
};
