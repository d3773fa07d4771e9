#pragma once
// The models of the data viewer's three grids: their columns with the
// captions the users know, over the rows of TTableViewerStore.
#include "editing/viewerTableModel.h"

using TRecipeViewerModel = TViewerRowsModel<vlk::TRecipeViewerRow>;  // recipes only (kind 1)
using TIngrViewerModel = TViewerRowsModel<vlk::TDM_Tolvane_Ingr_Rec>; // the ingredient catalogue
using TStaffViewerModel = TViewerRowsModel<vlk::TStaffViewerRow>;     // grid and card view alike

TRecipeViewerModel *NewRecipeViewerModel(vlk::TTableViewerStore &aStore, QObject *aParent);
TIngrViewerModel *NewIngrViewerModel(vlk::TTableViewerStore &aStore, QObject *aParent);
TStaffViewerModel *NewStaffViewerModel(vlk::TTableViewerStore &aStore, QObject *aParent);
