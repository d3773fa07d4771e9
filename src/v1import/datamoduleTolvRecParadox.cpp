#include "datamoduleTolvRecParadox.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vlk {

TdmTolvRec_v1::TdmTolvRec_v1() = default;

TdmTolvRec_v1::~TdmTolvRec_v1() { CloseDatabase(); }

bool TdmTolvRec_v1::Fail(const QString &aText) {
  fError = aText;
  return false;
}

int TdmTolvRec_v1::OpenDatabase(const QString &aDataDir, const QString &aNetDir, const QString &aPrivDir) {
  if (fConnected)
    return v1Ok;
  fError.clear();
  if (!aDataDir.trimmed().isEmpty())
    fDataDir = aDataDir.trimmed();
  if (!aNetDir.trimmed().isEmpty())
    fNetDir = aNetDir.trimmed();
  if (!aPrivDir.trimmed().isEmpty())
    fPrivDir = aPrivDir.trimmed();
  if (fDataDir.isEmpty())
    return v1NoDataDir;
  if (fNetDir.isEmpty())
    return v1NoNetDir;
  if (fPrivDir.isEmpty())
    return v1NoPrivDir;
  if (!QFileInfo(fDataDir).isDir())
    return v1DataDirMissing;
  if (!OpenTables()) {
    fRecipes.Close();
    fCategory.Close();
    fIngredients.Close();
    fCategories.clear();
    fIngredientIndex.clear();
    return v1ConnectFailed;
  }
  fConnected = true;
  First();
  return v1Ok;
}

bool TdmTolvRec_v1::OpenTables() {
  const QDir dir(fDataDir);
  auto open = [&](TParadoxTable &aTable, const QString &aFile) {
    return aTable.Open(dir.filePath(aFile)) || Fail(aTable.ErrorText());
  };
  auto need = [this](TParadoxTable &aTable, const QString &aField, TParadoxTable::TKind aKind, int &aIndex) {
    aIndex = aTable.Require(aField, aKind);
    return aIndex >= 0 || Fail(aTable.ErrorText());
  };
  using K = TParadoxTable::TKind;
  if (!open(fRecipes, kRecipesFile) || !open(fCategory, kCategoryFile) || !open(fIngredients, kIngredientsFile))
    return false;
  TParadoxTable &r = fRecipes;
  if (!(need(r, "Cookbook", K::Text, fR.Cookbook) && need(r, "Cat_ID", K::Integer, fR.Cat_ID) &&
        need(r, "Recipe_ID", K::Integer, fR.Recipe_ID) && need(r, "Tolv_ID", K::Text, fR.Tolv_ID) &&
        need(r, "Title", K::Text, fR.Title) && need(r, "Yield", K::Number, fR.Yield) &&
        need(r, "Portion", K::Text, fR.Portion) && need(r, "Portion_Amt", K::Number, fR.Portion_Amt) &&
        need(r, "Portion_Type", K::Text, fR.Portion_Type) && need(r, "Calories", K::Number, fR.Calories) &&
        need(r, "Calcium", K::Number, fR.Calcium) && need(r, "Carbs", K::Number, fR.Carbs) &&
        need(r, "Cholesterol", K::Number, fR.Cholesterol) && need(r, "Fat", K::Number, fR.Fat) &&
        need(r, "Protein", K::Number, fR.Protein) && need(r, "Sodium", K::Number, fR.Sodium) &&
        need(r, "Directions", K::Text, fR.Directions) && need(r, "Notes", K::Text, fR.Notes)))
    return false;
  TParadoxTable &i = fIngredients;
  if (!(need(i, "Recipe_ID", K::Integer, fI.Recipe_ID) && need(i, "Name", K::Text, fI.Name) &&
        need(i, "Weight", K::Number, fI.Weight) && need(i, "Measure", K::Number, fI.Measure) &&
        need(i, "Measure_Type", K::Text, fI.Measure_Type) && need(i, "Issue", K::Text, fI.Issue)))
    return false;
  return ReadCategories() && IndexIngredients();
}

bool TdmTolvRec_v1::ReadCategories() {
  int id = -1, name = -1;
  id = fCategory.Require("Cat_ID", TParadoxTable::TKind::Integer);
  if (id >= 0)
    name = fCategory.Require("Category", TParadoxTable::TKind::Text);
  if (id < 0 || name < 0)
    return Fail(fCategory.ErrorText());
  fCategories.clear();
  const int n = fCategory.RecordCount();
  for (int rec = 0; rec < n; ++rec) {
    QString text;
    if (!fCategory.ReadRecord(rec) || !fCategory.Text(name, text))
      return Fail(fCategory.ErrorText());
    const qint64 key = fCategory.Integer(id);
    if (!fCategories.contains(key)) // the first row of an id is the one a lookup finds
      fCategories.insert(key, text);
  }
  return true;
}

bool TdmTolvRec_v1::IndexIngredients() {
  fIngredientIndex.clear();
  const int n = fIngredients.RecordCount();
  fIngredientIndex.reserve(n);
  for (int rec = 0; rec < n; ++rec) {
    if (!fIngredients.ReadRecord(rec))
      return Fail(fIngredients.ErrorText());
    fIngredientIndex.append({fIngredients.Integer(fI.Recipe_ID), rec});
  }
  std::stable_sort(fIngredientIndex.begin(), fIngredientIndex.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  return true;
}

bool TdmTolvRec_v1::CloseDatabase() {
  fCategory.Close();
  fIngredients.Close();
  fRecipes.Close();
  fCategories.clear();
  fIngredientIndex.clear();
  fConnected = false;
  fRecNo = 0;
  return fConnected;
}

bool TdmTolvRec_v1::First() {
  fRecNo = 0;
  fCurrentCatID = fCurrentRecipeID = 0;
  return !Eof();
}

bool TdmTolvRec_v1::Next() {
  if (!Eof())
    ++fRecNo;
  fCurrentCatID = fCurrentRecipeID = 0;
  return !Eof();
}

bool TdmTolvRec_v1::ReadRecipe(TV1Recipe &aRecipe) {
  aRecipe = TV1Recipe{};
  if (!fConnected || Eof())
    return Fail(QStringLiteral("No version-1 recipe is current."));
  TParadoxTable &t = fRecipes;
  if (!t.ReadRecord(fRecNo))
    return Fail(t.ErrorText());
  // Links first: the details follow the recipe even when a text is damaged.
  aRecipe.Cat_ID = fCurrentCatID = t.Integer(fR.Cat_ID);
  aRecipe.Recipe_ID = fCurrentRecipeID = t.Integer(fR.Recipe_ID);
  aRecipe.Yield = t.Number(fR.Yield);
  aRecipe.Portion_Amt = t.Number(fR.Portion_Amt);
  aRecipe.Calories = t.Number(fR.Calories);
  aRecipe.Calcium = t.Number(fR.Calcium);
  aRecipe.Carbs = t.Number(fR.Carbs);
  aRecipe.Cholesterol = t.Number(fR.Cholesterol);
  aRecipe.Fat = t.Number(fR.Fat);
  aRecipe.Protein = t.Number(fR.Protein);
  aRecipe.Sodium = t.Number(fR.Sodium);
  const bool ok = t.Text(fR.Title, aRecipe.Title) && t.Text(fR.Cookbook, aRecipe.Cookbook) &&
                  t.Text(fR.Tolv_ID, aRecipe.Tolv_ID) && t.Text(fR.Portion, aRecipe.Portion) &&
                  t.Text(fR.Portion_Type, aRecipe.Portion_Type) && t.Text(fR.Directions, aRecipe.Directions) &&
                  t.Text(fR.Notes, aRecipe.Notes);
  return ok || Fail(t.ErrorText());
}

bool TdmTolvRec_v1::ReadIngredients(QVector<TV1Ingredient> &aRows) {
  aRows.clear();
  const auto range = std::equal_range(fIngredientIndex.cbegin(), fIngredientIndex.cend(),
                                      std::pair<qint64, int>{fCurrentRecipeID, 0},
                                      [](const auto &a, const auto &b) { return a.first < b.first; });
  TParadoxTable &t = fIngredients;
  for (auto it = range.first; it != range.second; ++it) {
    TV1Ingredient row;
    if (!t.ReadRecord(it->second) || !t.Text(fI.Name, row.Name) || !t.Text(fI.Measure_Type, row.Measure_Type) ||
        !t.Text(fI.Issue, row.Issue))
      return Fail(t.ErrorText());
    row.Weight = t.Number(fI.Weight);
    row.Measure = t.Number(fI.Measure);
    aRows.append(std::move(row));
  }
  return true;
}

} // namespace vlk
