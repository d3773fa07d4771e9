/*
 * Fills the viewer's ingredient columns from the store's ingredient rows. The header texts, spaces
 * included, are used as written, and a row's name is its trimmed ingredient name.
 */
#include "editing/ingrViewerModel.h"

using R = vlk::TIngrViewerRow;

TIngrViewerModel::TIngrViewerModel(vlk::TTableViewerStore &aStore, QObject *aParent)
    : TViewerRowsModel<R>(
          {
              {QStringLiteral(" Name"), &R::ingr_name},
              {QStringLiteral(" Description"), &R::ingr_desc},
              {QStringLiteral(" Notes"), &R::ingr_notes},
              {QStringLiteral(" Liquid "), &R::ingr_isliquid},
          },
          aParent),
      fStore(aStore) {}

QString TIngrViewerModel::RowName(int aRow) const {
  return RowAt(aRow).ingr_name.trimmed();
}

std::optional<QVector<R>> TIngrViewerModel::LoadRows() { return fStore.IngredientRows(); }
