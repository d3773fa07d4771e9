// The facade's operations on the tree, recipes, meals and tasks, each
// handed to the store of its aggregate.
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/mealStore.h"
#include "storage/recipeSearchIndex.h"
#include "storage/recipeStore.h"
#include "storage/recipeTreeStore.h"
#include "storage/taskStore.h"

namespace vlk {

// Each facade method below only forwards to one store and adds no transaction, check or message of
// its own, so what a caller gets is exactly what the store returns and reports.
qint64 TdmTolvRec::AddCategory(qint64 aParent, const QString &aTitle) {
  return fTreeStore->AddCategory(aParent, aTitle);
}
int TdmTolvRec::CategoryChildrenCount(qint64 aCategory) { return fTreeStore->CategoryChildrenCount(aCategory); }
QString TdmTolvRec::CategoryNameByID(qint64 aID, qint64 aParent) { return fTreeStore->CategoryNameByID(aID, aParent); }
// kBesideItself reaches the tree store unchanged, so any copy next to its original is handled
// there, not here.
bool TdmTolvRec::CopyNodes(const QList<qint64> &aIDs, qint64 aTarget, const QString &aBesidePrefix) {
  return fTreeStore->CopyNodes(aIDs, aTarget, aBesidePrefix);
}
// The aDeleted pointer is passed through as given, null included; whether and how it is filled is
// decided in the tree store.
bool TdmTolvRec::DeleteRecipe(qint64 aID, QList<qint64> *aDeleted) { return fTreeStore->DeleteRecipe(aID, aDeleted); }
qint64 TdmTolvRec::DuplicateTree(qint64 aID, qint64 aNewParent, const QString &aNewTitle, QList<qint64> *aNewIDs) {
  return fTreeStore->DuplicateTree(aID, aNewParent, aNewTitle, aNewIDs);
}
bool TdmTolvRec::EmptyTheTrash(QList<qint64> *aDeleted) { return fTreeStore->EmptyTheTrash(aDeleted); }
std::optional<QStringList> TdmTolvRec::MealsUsing(const QList<qint64> &aIDs, bool aTrash) {
  return fTreeStore->MealsUsing(aIDs, aTrash);
}
// Both forms of FetchTreeNodes go to the same tree store. The facade keeps no earlier result of
// its own.
bool TdmTolvRec::FetchTreeNodes(QVector<TRecipeTreeNode> &aNodes, TTreeLoad aLoad) {
  return fTreeStore->FetchTreeNodes(aNodes, aLoad);
}
// This returns by value and the facade holds no previous load. Any texts shared with the previous
// call therefore depend on state kept by the tree store.
QVector<TRecipeTreeNode> TdmTolvRec::FetchTreeNodes() { return fTreeStore->FetchTreeNodes(); }
bool TdmTolvRec::HasContent(qint64 aCategory) { return fTreeStore->HasContent(aCategory); }
qint64 TdmTolvRec::MasterNodeID(qint64 aID) { return fTreeStore->MasterNodeID(aID); }
bool TdmTolvRec::MoveNodes(const QList<qint64> &aIDs, qint64 aTarget) { return fTreeStore->MoveNodes(aIDs, aTarget); }
bool TdmTolvRec::MoveRecipe(qint64 aID, qint64 aNewParent) { return fTreeStore->MoveRecipe(aID, aNewParent); }
bool TdmTolvRec::MoveToTrash(qint64 aID) { return fTreeStore->MoveToTrash(aID); }
QString TdmTolvRec::RecipeDisplay(qint64 aID) { return fTreeStore->RecipeDisplay(aID); }
QString TdmTolvRec::RecipeDescription(qint64 aID) { return fTreeStore->RecipeDescription(aID); }
bool TdmTolvRec::RecipeIDExists(qint64 aID) { return fTreeStore->RecipeIDExists(aID); }
qint64 TdmTolvRec::RecipeIDbyName(const QString &aName) { return fTreeStore->RecipeIDbyName(aName); }
// The three arguments keep their order and meaning in the store, which decides how emptying the
// trash, deleting and trashing are sequenced.
bool TdmTolvRec::RemoveNodes(const QList<qint64> &aDelete, const QList<qint64> &aTrash, bool aEmptyTrashFirst) {
  return fTreeStore->RemoveNodes(aDelete, aTrash, aEmptyTrashFirst);
}
bool TdmTolvRec::RenameNode(qint64 aID, const QString &aTitle, const QString &aTolvID, bool aSetTolvID) {
  return fTreeStore->RenameNode(aID, aTitle, aTolvID, aSetTolvID);
}
bool TdmTolvRec::RestoreNodes(const QList<qint64> &aIDs) { return fTreeStore->RestoreNodes(aIDs); }
bool TdmTolvRec::RestoreRecipe(qint64 aID, qint64 aRestoreTo) { return fTreeStore->RestoreRecipe(aID, aRestoreTo); }
bool TdmTolvRec::RestoreTrash(QList<qint64> *aNotRestored) { return fTreeStore->RestoreTrash(aNotRestored); }
QString TdmTolvRec::UniqueRecipeName(const QString &aName) { return fTreeStore->UniqueRecipeName(aName); }
// From here the calls go to the recipe store instead of the tree store. A caller does not need to
// know which store serves a call, because every store works on this module's single connection.
bool TdmTolvRec::DeleteRecipeIngredients(qint64 aRecipeID) { return fRecipeStore->DeleteRecipeIngredients(aRecipeID); }
qint64 TdmTolvRec::DuplicateRecipe(qint64 aID, qint64 aNewCategoryID, const QString &aNewTitle) {
  return fRecipeStore->DuplicateRecipe(aID, aNewCategoryID, aNewTitle);
}
bool TdmTolvRec::FetchIngredient(TDM_Tolvane_Ingr_Rec &aRec, qint64 aID) {
  return fRecipeStore->FetchIngredient(aRec, aID);
}
bool TdmTolvRec::FetchIngredientData(TTolvaneRecipe &aRecipe, qint64 aID) {
  return fRecipeStore->FetchIngredientData(aRecipe, aID);
}
int TdmTolvRec::FetchNextIngrPos(qint64 aRecipeID) { return fRecipeStore->FetchNextIngrPos(aRecipeID); }
bool TdmTolvRec::FetchRecipe(TTolvaneRecipe &aRecipe, qint64 aID) { return fRecipeStore->FetchRecipe(aRecipe, aID); }
bool TdmTolvRec::FetchRecipeData(TTolvaneRecipe &aRecipe, qint64 aID) {
  return fRecipeStore->FetchRecipeData(aRecipe, aID);
}
qint64 TdmTolvRec::IngredientIDByName(const QString &aName) { return fRecipeStore->IngredientIDByName(aName); }
bool TdmTolvRec::InsertIngredientData(TDM_Tolvane_Ingr_Rec &aRec) { return fRecipeStore->InsertIngredientData(aRec); }
bool TdmTolvRec::InsertIngredientLink(TDM_Tolvane_Recipe_Ingr_Rec &aRec) {
  return fRecipeStore->InsertIngredientLink(aRec);
}
bool TdmTolvRec::InsertRecipeData(TDM_Tolvane_Recipe_Rec &aRec) { return fRecipeStore->InsertRecipeData(aRec); }
// aCategoryID keeps its default of 0 when the caller leaves it out. That 0 is passed on unchanged,
// so the recipe store decides what it means.
bool TdmTolvRec::SaveRecipe(TTolvaneRecipe &aRecipe, qint64 aCategoryID) {
  return fRecipeStore->SaveRecipe(aRecipe, aCategoryID);
}
bool TdmTolvRec::UpdateIngredient(const TDM_Tolvane_Ingr_Rec &aRec) { return fRecipeStore->UpdateIngredient(aRec); }
bool TdmTolvRec::UpdateIngredientsData(TTolvaneRecipe &aRecipe) { return fRecipeStore->UpdateIngredientsData(aRecipe); }
bool TdmTolvRec::UpdateRecipeData(TDM_Tolvane_Recipe_Rec &aRec) { return fRecipeStore->UpdateRecipeData(aRec); }
// Meal and staff operations go to the meal store. FetchStaff returns its list by value.
bool TdmTolvRec::DeleteMealRecipes(qint64 aMealID) { return fMealStore->DeleteMealRecipes(aMealID); }
qint64 TdmTolvRec::DuplicateMeal(qint64 aID, qint64 aNewCategoryID, const QString &aNewTitle, bool aAsEvent) {
  return fMealStore->DuplicateMeal(aID, aNewCategoryID, aNewTitle, aAsEvent);
}
bool TdmTolvRec::FetchMeal(TTolvaneRecipeMenu &aMeal, qint64 aID) { return fMealStore->FetchMeal(aMeal, aID); }
QString TdmTolvRec::FetchStaffLastName(qint64 aStaffID, bool aIncludeRank) {
  return fMealStore->FetchStaffLastName(aStaffID, aIncludeRank);
}
QString TdmTolvRec::FetchStaffRank(qint64 aStaffID) { return fMealStore->FetchStaffRank(aStaffID); }
QList<TStaffMember> TdmTolvRec::FetchStaff() { return fMealStore->FetchStaff(); }
QDateTime TdmTolvRec::RecipePrepareForDate(qint64 aID) { return fMealStore->RecipePrepareForDate(aID); }
// aCategoryID is forwarded unchanged, so the meal store applies the MenusID and MenuEventsID
// placement.
bool TdmTolvRec::SaveMeal(TTolvaneRecipeMenu &aMeal, qint64 aCategoryID) {
  return fMealStore->SaveMeal(aMeal, aCategoryID);
}
bool TdmTolvRec::UpdateMealData(TTolvaneRecipeMenu &aMeal) { return fMealStore->UpdateMealData(aMeal); }
// Task operations go to the task store. DeleteTask and TaskDeleting pass their aDeleted pointer on
// as given.
bool TdmTolvRec::DeleteTask(qint64 aTaskID, QList<qint64> *aDeleted) {
  return fTaskStore->DeleteTask(aTaskID, aDeleted);
}
bool TdmTolvRec::FetchTask(TDM_Tolvane_Task_Rec &aTask, qint64 aTaskID) {
  return fTaskStore->FetchTask(aTask, aTaskID);
}
bool TdmTolvRec::FetchTasks(QList<TDM_Tolvane_Task_Rec> &aTasks, const QDateTime &aFrom, const QDateTime &aTo) {
  return fTaskStore->FetchTasks(aTasks, aFrom, aTo);
}
bool TdmTolvRec::NewTask(TDM_Tolvane_Task_Rec &aTask, bool aShowDialog) {
  return fTaskStore->NewTask(aTask, aShowDialog);
}
bool TdmTolvRec::TaskAfterPost(qint64 aTaskID) { return fTaskStore->TaskAfterPost(aTaskID); }
bool TdmTolvRec::TaskDeleting(qint64 aMealID, QList<qint64> *aDeleted) {
  return fTaskStore->TaskDeleting(aMealID, aDeleted);
}
int TdmTolvRec::TasksByMealID(qint64 aMealID) { return fTaskStore->TasksByMealID(aMealID); }
bool TdmTolvRec::UpdateTask(const TDM_Tolvane_Task_Rec &aTask) { return fTaskStore->UpdateTask(aTask); }

// The handler is taken by value and moved on, so a caller that passes a temporary has its callable
// moved, not copied. Afterwards the task store holds it.
void TdmTolvRec::SetTaskDialogHandler(TTaskDialogHandler aHandler) {
  fTaskStore->SetTaskDialogHandler(std::move(aHandler));
}
// The reference points into the task store, not into this module. It stays valid only while
// fTaskStore exists, so a caller that must keep the zone longer should copy it.
const QTimeZone &TdmTolvRec::CalendarTimeZone() const { return fTaskStore->CalendarTimeZone(); }
void TdmTolvRec::SetCalendarTimeZone(const QTimeZone &aZone) { fTaskStore->SetCalendarTimeZone(aZone); }

bool TdmTolvRec::RebuildSearchIndex(const std::function<bool(int, int)> &aProgress) {
  // Each rebuild builds a fresh index object on the stack over this module. Nothing about the
  // index is kept here between calls.
  TRecipeSearchIndex index(*this);
  if (index.Rebuild(aProgress))
    return true;
  // A cancel from aProgress returns false without a message. Only a real failure is shown, with
  // the index's error text after a blank line.
  if (!index.Cancelled())
    ErrorMsg(QStringLiteral("The search index could not be rebuilt:\n\n%1").arg(index.ErrorText()));
  // Cancel and failure give the same false result. A caller can tell them apart only by whether
  // its own progress callback returned false.
  return false;
}

} // namespace vlk
