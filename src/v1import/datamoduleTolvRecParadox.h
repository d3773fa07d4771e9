#pragma once
// The version-1 tables: Recipes.DB (the master, in table order), and for
// the current recipe its Category.DB row (same Cat_ID) and its
// Ingredients.DB rows (same Recipe_ID, in table order). Read only; every
// failure is kept as a text for the caller to show.
#include "v1import/paradoxTable.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <string>
#include <unordered_map>
#include <utility>

namespace vlk {

struct TV1Recipe {
  QString Cookbook;
  qint64 Cat_ID = 0;
  qint64 Recipe_ID = 0;
  QString Tolv_ID;
  QString Title;
  double Yield = 0;
  QString Portion;
  double Portion_Amt = 0;
  QString Portion_Type;
  double Calories = 0, Calcium = 0, Carbs = 0, Cholesterol = 0, Fat = 0, Protein = 0, Sodium = 0;
  QString Directions;
  QString Notes;
};

struct TV1Ingredient {
  QString Name;
  double Weight = 0;
  double Measure = 0;
  QString Measure_Type;
  QString Issue;
};

class TdmTolvRec_v1 {
public:
  // Results of OpenDatabase.
  enum : int {
    v1Ok = 0,
    v1NoDataDir = 255,
    v1NoNetDir = 254,
    v1NoPrivDir = 253,
    v1DataDirMissing = 252,
    v1ConnectFailed = 251,
  };
  static inline const QString kRecipesFile = QStringLiteral("Recipes.DB");
  static inline const QString kCategoryFile = QStringLiteral("Category.DB");
  static inline const QString kIngredientsFile = QStringLiteral("Ingredients.DB");

  TdmTolvRec_v1();
  ~TdmTolvRec_v1();
  TdmTolvRec_v1(const TdmTolvRec_v1 &) = delete;
  TdmTolvRec_v1 &operator=(const TdmTolvRec_v1 &) = delete;

  // Empty arguments keep the folders set before. 251 leaves the reason in
  // ErrorText.
  int OpenDatabase(const QString &aDataDir = {}, const QString &aNetDir = {}, const QString &aPrivDir = {});
  // Closes categories, ingredients, recipes; returns whether still connected.
  bool CloseDatabase();
  bool Connected() const { return fConnected; }
  const QString &ErrorText() const { return fError; }
  const QString &DataDir() const { return fDataDir; }
  const QString &NetDir() const { return fNetDir; }
  const QString &PrivDir() const { return fPrivDir; }

  // --- tblRecipes, the master
  int RecipeCount() const { return fRecipes.RecordCount(); }
  bool First();
  bool Next();
  bool Eof() const { return fRecNo >= RecipeCount(); }
  int RecNo() const { return fRecNo; }
  // The current recipe's fields; false (ErrorText) when one cannot be read.
  bool ReadRecipe(TV1Recipe &aRecipe);
  // --- tblCategory and tblIngredients, details of the current recipe
  QString Category() const { return fCategories.value(fCurrentCatID); }
  bool ReadIngredients(QVector<TV1Ingredient> &aRows);

private:
  bool Fail(const QString &aText);
  bool OpenTables();
  bool ReadCategories();
  bool ReadIngredientRows();
  bool InternField(int aField, int &aIndex);

  QString fDataDir, fNetDir, fPrivDir;
  QString fError;
  bool fConnected = false;
  TParadoxTable fRecipes, fCategory, fIngredients;
  int fRecNo = 0;
  qint64 fCurrentCatID = 0;
  qint64 fCurrentRecipeID = 0;

  struct TRecipeFields {
    int Cookbook, Cat_ID, Recipe_ID, Tolv_ID, Title, Yield, Portion, Portion_Amt, Portion_Type, Calories, Calcium,
        Carbs, Cholesterol, Fat, Protein, Sodium, Directions, Notes;
  } fR{};
  struct TIngredientFields {
    int Recipe_ID, Name, Weight, Measure, Measure_Type, Issue;
  } fI{};
  QHash<qint64, QString> fCategories;
  // The ingredient rows, read in one pass and kept small: texts are shared
  // through a table of distinct texts. Sorted stably by Recipe_ID.
  struct TIngredientRow {
    qint64 Recipe_ID;
    double Weight, Measure;
    int Name, Measure_Type, Issue; // into fTexts
  };
  QVector<TIngredientRow> fIngredientRows;
  QVector<QString> fTexts;
  std::unordered_map<std::string, int> fRawTextIndex; // stored bytes -> fTexts
  QHash<QString, int> fTextIndex;                      // memo texts -> fTexts
};

} // namespace vlk
