/*
 * Loads the version-1 tables through TParadoxTable. Opening checks each required field by name and
 * kind, then reads every category into a hash by Cat_ID and every ingredient row into a compact
 * vector sorted by Recipe_ID, with the texts shared. Recipes are read one record at a time through
 * First, Next and ReadRecipe. ReadRecipe sets the current Cat_ID and Recipe_ID that Category and
 * ReadIngredients look up, so those must follow it; First and Next reset both to zero. Failures go
 * through Fail, which keeps the text and returns false so it can end an || chain.
 */
#include "v1import/datamoduleTolvRecParadox.h"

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
  // When already connected, the call succeeds without taking up the new folders or rereading
  // anything.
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
  // Only the data folder must exist; the other two folders need only be non-empty.
  if (!QFileInfo(fDataDir).isDir())
    return v1DataDirMissing;
  // A partial open closes all three tables and drops what was loaded, leaving the reason in
  // fError.
  if (!OpenTables()) {
    fRecipes.Close();
    fCategory.Close();
    fIngredients.Close();
    fCategories.clear();
    fIngredientRows.clear();
    fTexts.clear();
    return v1ConnectFailed;
  }
  fConnected = true;
  First();
  return v1Ok;
}

bool TdmTolvRec_v1::OpenTables() {
  const QDir dir(fDataDir);
  // Each helper returns true, or records the table's error text and returns false; need also
  // stores the field's index (negative on failure) in the matching fR or fI slot.
  auto open = [&](TParadoxTable &aTable, const QString &aFile) {
    return aTable.Open(dir.filePath(aFile)) || Fail(aTable.ErrorText());
  };
  auto need = [this](TParadoxTable &aTable, const QString &aField, TParadoxTable::TKind aKind, int &aIndex) {
    aIndex = aTable.Require(aField, aKind);
    return aIndex >= 0 || Fail(aTable.ErrorText());
  };
  using K = TParadoxTable::TKind;
  // Category.DB's two fields are checked later, in ReadCategories.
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
  // These reads run last because ReadIngredientRows reads through the fI indexes that were just
  // checked.
  return ReadCategories() && ReadIngredientRows();
}

bool TdmTolvRec_v1::ReadCategories() {
  int id = -1, name = -1;
  id = fCategory.Require("Cat_ID", TParadoxTable::TKind::Integer);
  if (id >= 0)
    name = fCategory.Require("Category", TParadoxTable::TKind::Text);
  if (id < 0 || name < 0)
    return Fail(fCategory.ErrorText());
  fCategories.clear();
  bool ok = true;
  // Returning false from the callback stops the scan; ok tells whether that row was read.
  const bool scanned = fCategory.Scan([&](int) {
    QString text;
    qint64 key = 0;
    ok = fCategory.Text(name, text) && fCategory.Integer(id, key);
    if (ok && !fCategories.contains(key)) // the first row of an id is the one a lookup finds
      fCategories.insert(key, text);
    return ok;
  });
  // A scan that stops or a row that fails both report Category.DB's current error text.
  return (scanned && ok) || Fail(fCategory.ErrorText());
}

// The same stored bytes decode to the same text: decode each once.
bool TdmTolvRec_v1::InternField(int aField, int &aIndex) {
  TParadoxTable &t = fIngredients;
  std::string_view raw;
  // When the stored bytes are available, the key is those bytes, so a repeated text is never
  // decoded again; otherwise the key is the decoded text.
  if (t.RawText(aField, raw)) {
    if (const auto it = fRawTextIndex.find(std::string(raw)); it != fRawTextIndex.end()) {
      aIndex = it->second;
      return true;
    }
    QString text;
    if (!t.Text(aField, text))
      return false;
    fTexts.append(text);
    // The index is the text's position in fTexts: the first distinct text gets 0, the second 1,
    // and so on.
    aIndex = int(fTexts.size() - 1);
    fRawTextIndex.emplace(std::string(raw), aIndex);
    return true;
  }
  QString text;
  if (!t.Text(aField, text))
    return false;
  const auto it = fTextIndex.constFind(text);
  if (it != fTextIndex.cend()) {
    aIndex = *it;
    return true;
  }
  fTexts.append(text);
  aIndex = int(fTexts.size() - 1);
  fTextIndex.insert(text, aIndex);
  return true;
}

bool TdmTolvRec_v1::ReadIngredientRows() {
  fIngredientRows.clear();
  // fTexts is rebuilt with the rows, because the rows' Name, Measure_Type and Issue values index
  // into it.
  fTexts.clear();
  fIngredientRows.reserve(fIngredients.RecordCount());
  TParadoxTable &t = fIngredients;
  bool ok = true;
  const bool scanned = t.Scan([&](int) {
    TIngredientRow row{0, 0, 0, 0, 0, 0};
    ok = t.Integer(fI.Recipe_ID, row.Recipe_ID) && t.Number(fI.Weight, row.Weight) &&
         t.Number(fI.Measure, row.Measure) && InternField(fI.Name, row.Name) && InternField(fI.Measure_Type, row.Measure_Type) &&
         InternField(fI.Issue, row.Issue);
    if (ok)
      fIngredientRows.append(row);
    return ok;
  });
  // Only needed while reading.
  fRawTextIndex.clear();
  fTextIndex.clear();
  if (!scanned || !ok)
    return Fail(t.ErrorText());
  // The stable sort keeps table order among a recipe's rows, and equal_range in ReadIngredients
  // depends on this order.
  std::stable_sort(fIngredientRows.begin(), fIngredientRows.end(),
                   [](const TIngredientRow &a, const TIngredientRow &b) { return a.Recipe_ID < b.Recipe_ID; });
  return true;
}

bool TdmTolvRec_v1::CloseDatabase() {
  fCategory.Close();
  fIngredients.Close();
  fRecipes.Close();
  fCategories.clear();
  fIngredientRows.clear();
  fTexts.clear();
  fConnected = false;
  fRecNo = 0;
  // The result is always false here.
  return fConnected;
}

bool TdmTolvRec_v1::First() {
  fRecNo = 0;
  fCurrentCatID = fCurrentRecipeID = 0;
  return !Eof();
}

bool TdmTolvRec_v1::Next() {
  // At Eof the record number stays where it is, and the call still clears the current ids.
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
  // The title first, to name the recipe when another field fails; then the
  // links, so that the details follow the recipe even when a text is damaged.
  bool ok = t.Text(fR.Title, aRecipe.Title) && t.Integer(fR.Cat_ID, aRecipe.Cat_ID) && t.Integer(fR.Recipe_ID, aRecipe.Recipe_ID);
  // If Title fails, aRecipe has just been reset, so both current ids become 0.
  fCurrentCatID = aRecipe.Cat_ID;
  fCurrentRecipeID = aRecipe.Recipe_ID;
  ok = ok && t.Number(fR.Yield, aRecipe.Yield) && t.Number(fR.Portion_Amt, aRecipe.Portion_Amt) &&
       t.Number(fR.Calories, aRecipe.Calories) && t.Number(fR.Calcium, aRecipe.Calcium) &&
       t.Number(fR.Carbs, aRecipe.Carbs) && t.Number(fR.Cholesterol, aRecipe.Cholesterol) &&
       t.Number(fR.Fat, aRecipe.Fat) && t.Number(fR.Protein, aRecipe.Protein) && t.Number(fR.Sodium, aRecipe.Sodium);
  ok = ok && t.Text(fR.Cookbook, aRecipe.Cookbook) &&
       t.Text(fR.Tolv_ID, aRecipe.Tolv_ID) && t.Text(fR.Portion, aRecipe.Portion) &&
       t.Text(fR.Portion_Type, aRecipe.Portion_Type) && t.Text(fR.Directions, aRecipe.Directions) &&
       t.Text(fR.Notes, aRecipe.Notes);
  return ok || Fail(t.ErrorText());
}

bool TdmTolvRec_v1::ReadIngredients(QVector<TV1Ingredient> &aRows) {
  aRows.clear();
  // equal_range calls the comparator with (id, row) and (row, id); if constexpr picks the
  // comparison from the argument type. Example: sorted Recipe_IDs 3, 5, 5, 7 with current id 5
  // give the two middle rows.
  const auto range = std::equal_range(
      fIngredientRows.cbegin(), fIngredientRows.cend(), fCurrentRecipeID,
      [](const auto &a, const auto &b) {
        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, qint64>)
          return a < b.Recipe_ID;
        else
          return a.Recipe_ID < b;
      });
  // No matching rows, such as current id 0 after First or Next, leaves aRows empty and still
  // returns true.
  for (auto it = range.first; it != range.second; ++it)
    aRows.append({fTexts[it->Name], it->Weight, it->Measure, fTexts[it->Measure_Type], fTexts[it->Issue]});
  return true;
}

} // namespace vlk
