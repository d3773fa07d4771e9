#pragma once
// Many recipes written into the recipe database at once (a conversion run):
// statements prepared once, the category tree and the ingredient catalogue
// looked up in memory; a recipe that cannot be stored whole is taken out
// again with the catalogue rows it added (deleting them is far cheaper than
// a savepoint per recipe in a run of many thousands). Runs inside the
// caller's transaction. Errors are returned as text, never shown.
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace vlk {

class TRecipeBulkWriter {
public:
  explicit TRecipeBulkWriter(TdmTolvRec &aDb);
  ~TRecipeBulkWriter();
  TRecipeBulkWriter(const TRecipeBulkWriter &) = delete;
  TRecipeBulkWriter &operator=(const TRecipeBulkWriter &) = delete;

  // Prepares the statements and reads the categories and the catalogue
  // already stored. False (with ErrorText) on a database error.
  bool Start();

  // The category titled aTitle (trimmed, A to Z compared ignoring case)
  // directly below aParent, inserted when missing. 0 for a blank title;
  // nullopt on a database error.
  std::optional<qint64> Category(const QString &aTitle, qint64 aParent);

  // Brackets one recipe and its lines: EndRecipe(true) keeps them,
  // EndRecipe(false) deletes them and the catalogue names they added (the
  // caches forget them too; the id counters go back).
  bool BeginRecipe();
  bool EndRecipe(bool aKeep);

  // Inserts a recipe or document row with a new id; sets aRec.recipe_id.
  bool InsertRecipe(TDM_Tolvane_Recipe_Rec &aRec);
  // The catalogue id of aName (trimmed, A to Z compared ignoring case),
  // inserted when missing (*aInserted tells). 0 for a blank name; nullopt
  // on a database error.
  std::optional<qint64> Ingredient(const QString &aName, bool *aInserted = nullptr);
  bool InsertLink(const TDM_Tolvane_Recipe_Ingr_Rec &aRec);

  const QString &ErrorText() const { return fError; }

private:
  struct TStatements;
  bool Fail(const QString &aWhat, const QString &aDetail);

  TdmTolvRec &fDb;
  std::unique_ptr<TStatements> fSql;
  QHash<QString, qint64> fCategories;  // parent id + '/' + folded title
  QHash<QString, qint64> fIngredients; // folded name
  QHash<QString, qint64> fAsGiven;     // the name as the caller spelt it: most lookups end here
  QStringList fNewCategories, fNewIngredients; // keys added since BeginRecipe
  QList<qint64> fNewIngredientIDs;
  qint64 fRecipeID = 0; // inserted since BeginRecipe
  bool fInRecipe = false;
  QString fError;
};

} // namespace vlk
