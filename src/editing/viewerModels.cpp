/*
 * Builds the three viewer models over one TTableViewerStore. Each factory pairs the store's load,
 * save and delete member functions with the row type's ID member and a naming function, then lists
 * the grid's columns as caption and row member, in display order. The models are created with new
 * and given aParent, so the caller's Qt parent owns them.
 */
#include "editing/viewerModels.h"

using vlk::TTableViewerStore;

namespace {

// Latin-1 conversion keeps each caption exactly as written, including its leading and trailing
// blanks.
QString Caption(const char *aText) { return QString::fromLatin1(aText); }

// "Last, First", or whichever of the two is given.
QString StaffName(const vlk::TStaffViewerRow &aRow) {
  // Example: "Miller" and "Ann" give "Miller, Ann"; with an empty first name the result is just
  // "Miller"; both empty give an empty name.
  const QString last = aRow.staff_last.trimmed(), first = aRow.staff_first.trimmed();
  return last.isEmpty() || first.isEmpty() ? last + first : last + QStringLiteral(", ") + first;
}

} // namespace

TRecipeViewerModel *NewRecipeViewerModel(TTableViewerStore &aStore, QObject *aParent) {
  using R = vlk::TRecipeViewerRow;
  // The fields go in the order Load, Store, Delete, ID, Name. The captureless lambda converts to
  // the plain function pointer that Name holds, and its trimmed title is what RowName returns.
  const TViewerRowsAccess<R> access{&TTableViewerStore::RecipeRows, &TTableViewerStore::SaveRecipeRow,
                                    &TTableViewerStore::DeleteRecipeRow, &R::recipe_id,
                                    [](const R &aRow) { return aRow.recipe_title.trimmed(); }};
  // The type of each member picks the column kind (text, number or check box), so the list order
  // here is the grid's column order.
  return new TRecipeViewerModel(aStore, access,
                                {{Caption(" Tolv ID"), &R::recipe_tolv_id},
                                 {Caption(" Title"), &R::recipe_title},
                                 {Caption(" Yield"), &R::recipe_yield},
                                 {Caption(" Calories"), &R::recipe_calories},
                                 {Caption(" Calcium"), &R::recipe_calcium},
                                 {Caption(" Carbs"), &R::recipe_carbs},
                                 {Caption(" Cholesterol"), &R::recipe_cholesterol},
                                 {Caption(" Fat"), &R::recipe_fat},
                                 {Caption(" Protein"), &R::recipe_protein},
                                 {Caption(" Sodium"), &R::recipe_sodium},
                                 {Caption(" Liquid"), &R::recipe_portion_isliquid}},
                                aParent);
}

TIngrViewerModel *NewIngrViewerModel(TTableViewerStore &aStore, QObject *aParent) {
  using R = vlk::TDM_Tolvane_Ingr_Rec;
  return new TIngrViewerModel(
      aStore,
      {&TTableViewerStore::IngredientRows, &TTableViewerStore::SaveIngredientRow,
       &TTableViewerStore::DeleteIngredientRow, &R::ingr_id, [](const R &aRow) { return aRow.ingr_name.trimmed(); }},
      {{Caption(" Name"), &R::ingr_name}, {Caption(" Description"), &R::ingr_desc},
       {Caption(" Notes"), &R::ingr_notes}, {Caption(" Liquid "), &R::ingr_isliquid}},
      aParent);
}

TStaffViewerModel *NewStaffViewerModel(TTableViewerStore &aStore, QObject *aParent) {
  using R = vlk::TStaffViewerRow;
  QVector<TViewerColumn<R>> columns;
  // Every staff column is a QString member, so one table of caption and member pairs turns into
  // columns in a single loop.
  const std::pair<const char *, QString R::*> fields[] = {
      {" Last Name ", &R::staff_last},     {" First Name ", &R::staff_first},
      {" Middle Name", &R::staff_middle},  {" Rank/Title ", &R::staff_title},
      {" Phone ", &R::staff_phone},        {" Email ", &R::staff_email},
      {" Emergency Contact ", &R::staff_econtact}, {" Emergency Contact Phone ", &R::staff_econtact_phone}};
  for (const auto &[caption, member] : fields)
    columns.push_back({Caption(caption), member});
  return new TStaffViewerModel(aStore,
                               {&TTableViewerStore::StaffRows, &TTableViewerStore::SaveStaffRow,
                                &TTableViewerStore::DeleteStaffRow, &R::staff_id, &StaffName},
                               std::move(columns), aParent);
}
