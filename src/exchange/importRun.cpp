/*
 * Imports exchange XML into the recipe database and turns per-file results into report text.
 * ImportFile and ImportBytes parse to an element tree and pass it to ImportElement. ImportElement
 * checks the root, resolves the category and reads the whole recipe or meal into memory. Only then
 * does it open one transaction, in which StoreRecipe (through MatchIngredients) stores each recipe
 * and then the meal. Any failure rolls the transaction back and leaves NewIDs empty. The free
 * functions at the end only read a list of results and build the closing report from it.
 */
#include "exchange/importRun.h"

#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/messageCollector.h"

#include <QFileInfo>
#include <algorithm>
#include <QLocale>

namespace vlk {

namespace {

// TExchangeKind::None and any value outside the switch both fall through to "item".
QString KindName(TExchangeKind aKind) {
  switch (aKind) {
  case TExchangeKind::Recipe: return QStringLiteral("recipe");
  case TExchangeKind::Document: return QStringLiteral("document");
  case TExchangeKind::Meal: return QStringLiteral("meal");
  case TExchangeKind::None: break;
  }
  return QStringLiteral("item");
}

bool IsStorableType(int aType) { return aType == rtRecipe || aType == rtDocument; }

QString TypeError(const TTolvaneRecipe &aRecipe) {
  return QStringLiteral("\"%1\" has type %2; only recipes (1) and documents (2) can be imported.")
      .arg(aRecipe.Title(), QString::number(aRecipe.RecipeType()));
}

} // namespace

// The fixed C locale keeps the month abbreviation the same on every machine, and toUpper turns
// e.g. "Oct" into "OCT".
QString TXmlImporter::ImportedOnText(const QDateTime &aWhen) {
  // English month names whatever the locale: the note is stored.
  return QStringLiteral("Imported on ") +
         QLocale::c().toString(aWhen, QStringLiteral("dd MMM yyyy hh:mm")).toUpper();
}

TImportResult TXmlImporter::ImportFile(const QString &aFileName, qint64 aCategoryID) {
  TXmlElement root;
  TImportResult result;
  // On a parse failure the error comes from the parser and the file name is still set, so the
  // report can name the file.
  if (!ParseExchangeFile(aFileName, root, result.Error)) {
    result.FileName = aFileName;
    return result;
  }
  // The result is replaced whole by ImportElement's, so FileName has to be set again after it.
  result = ImportElement(root, aCategoryID);
  result.FileName = aFileName;
  return result;
}

// Unlike ImportFile, this path never sets FileName, so the result's file name stays empty.
TImportResult TXmlImporter::ImportBytes(const QByteArray &aBytes, qint64 aCategoryID) {
  TXmlElement root;
  TImportResult result;
  if (!ParseExchangeXml(aBytes, root, result.Error))
    return result;
  return ImportElement(root, aCategoryID);
}

TImportResult TXmlImporter::ImportElement(const TXmlElement &aRoot, qint64 aCategoryID) {
  TImportResult result;
  result.Kind = ExchangeKindOf(aRoot);
  if (result.Kind == TExchangeKind::None) {
    result.Error = QStringLiteral("The file holds no recipe, document or meal (its root element is <%1>).")
                       .arg(aRoot.Name);
    return result;
  }
  if (!HasExchangeContent(aRoot)) {
    result.Error = QStringLiteral("The file holds no title and nothing else of a Tolvane exchange file (its root "
                                  "element <%1> is empty or holds another program's elements).")
                       .arg(aRoot.Name);
    return result;
  }
  // A category id of zero or below never reaches the lookup: the empty name sends it to the same
  // refusal as a deleted category.
  const QString categoryName = aCategoryID > 0 ? fDb.CategoryNameByID(aCategoryID, aCategoryID) : QString();
  if (categoryName.isEmpty()) {
    result.Error = QStringLiteral("The chosen category no longer exists; nothing was imported.");
    return result;
  }

  // Read everything before anything is stored.
  TTolvaneRecipe recipe;
  TTolvaneRecipeMenu meal;
  const QString stamp = ImportedOnText(Now());
  if (result.Kind == TExchangeKind::Meal) {
    meal.CategoryID = aCategoryID;
    meal.CategoryName = categoryName;
    if (!ReadMealElement(meal, aRoot, result.Error, result.Warnings))
      return result;
    // Every recipe of the meal is checked before anything is stored, so one bad type refuses the
    // whole file.
    for (const TTolvaneRecipe *r : meal.Recipes())
      if (!IsStorableType(r->RecipeType())) {
        result.Error = TypeError(*r);
        return result;
      }
  } else {
    recipe.SetCategoryID(aCategoryID);
    recipe.SetCategoryName(categoryName);
    if (!ReadRecipeBody(recipe, aRoot, result.Error))
      return result;
    if (!IsStorableType(recipe.RecipeType())) {
      result.Error = TypeError(recipe);
      return result;
    }
    // The kind comes from the body's type, not from the root's name.
    result.Kind = recipe.RecipeType() == rtDocument ? TExchangeKind::Document : TExchangeKind::Recipe;
  }

  // What storage reports is told once, in the result, not as it happens.
  TMessageCollector capture(fDb);
  bool ok = false;
  {
    TSqlTransaction trans(fDb);
    if (trans.Active()) {
      if (result.Kind == TExchangeKind::Meal) {
        // The meal title is made unique first and then passed to each StoreRecipe call, so no
        // recipe can take it even though the meal row does not exist yet.
        meal.Title = fDb.UniqueRecipeName(meal.Title);
        const QString note = stamp + QStringLiteral(" for meal \"") + meal.Title + QLatin1Char('"');
        ok = true;
        // A recipe never takes the meal's title (the meal is stored last).
        for (int i = 0; ok && i < meal.Recipes().Count(); ++i)
          ok = StoreRecipe(*meal.Recipes()[i], note, result, meal.Title);
        if (ok) {
          meal.Notes << stamp;
          meal.MenuID = 0;
          meal.RecordType = rtMeal;
          ok = fDb.SaveMeal(meal, aCategoryID);
          if (ok)
            result.NewIDs << meal.MenuID;
        }
        result.Title = meal.Title;
      } else {
        ok = StoreRecipe(recipe, stamp, result);
        result.Title = recipe.Title();
      }
      // The transaction commits only when every store succeeded; otherwise it rolls back and ok
      // stays false.
      ok = ok ? trans.Commit() : (trans.Rollback(), false);
    }
  }
  if (!ok) {
    // The importer's own error comes first, then whatever the collector caught from the database
    // layer. If the transaction never became active and nothing was caught, the fallback sentence
    // is used.
    QStringList why = capture.Errors;
    if (!result.Error.isEmpty())
      why.prepend(result.Error);
    if (why.isEmpty())
      why << QStringLiteral("The database refused the changes.");
    result.Error = why.join(QLatin1Char('\n')) + QStringLiteral("\nNothing was imported from this file.");
    result.NewIDs.clear();
    return result;
  }
  result.Imported = true;
  return result;
}

bool TXmlImporter::MatchIngredients(TTolvaneRecipe &aRecipe, TImportResult &aResult) {
  // A line without a name carries nothing to store: left out, said once,
  // and the lines after it move up (positions stay 1, 2, 3 ...).
  int blank = 0;
  // Deleting from the end keeps the indexes of the lines still to be checked valid.
  for (int i = aRecipe.Ingredients().Count() - 1; i >= 0; --i)
    if (aRecipe.Ingredients()[i]->Ingr_Name().trimmed().isEmpty()) {
      aRecipe.Ingredients().Delete(i);
      ++blank;
    }
  // Example: lines "salt", "", "flour" give blank = 1, the positions become 1 and 2, and one
  // warning is added.
  if (blank > 0) {
    for (int i = 0; i < aRecipe.Ingredients().Count(); ++i)
      aRecipe.Ingredients()[i]->SetIngr_Position(i + 1);
    aResult.Warnings << QStringLiteral("\"%1\": %2 ingredient line(s) without a name left out.")
                            .arg(aRecipe.Title(), QString::number(blank));
  }
  for (int i = 0; i < aRecipe.Ingredients().Count(); ++i) {
    TIngredient &line = *aRecipe.Ingredients()[i];
    const QString name = line.Ingr_Name().trimmed();
    // Names are matched after trimming. An unknown name gets a new ingredient row built from the
    // line, and the id comes back in rec.ingr_id.
    qint64 id = fDb.IngredientIDByName(name);
    if (id <= 0) {
      TDM_Tolvane_Ingr_Rec rec;
      rec.ingr_name = name;
      rec.ingr_desc = line.Ingr_Desc();
      rec.ingr_notes = line.Ingr_Notes().join(QStringLiteral("\r\n"));
      rec.ingr_isliquid = line.Ingr_IsLiquid;
      // A failed insert returns at once; the caller's transaction then undoes any rows inserted
      // for earlier lines.
      if (!fDb.InsertIngredientData(rec))
        return false;
      id = rec.ingr_id;
    }
    line.SetIngr_ID(int(id));
  }
  return true;
}

bool TXmlImporter::StoreRecipe(TTolvaneRecipe &aRecipe, const QString &aNote, TImportResult &aResult,
                               const QString &aAlsoTaken) {
  if (!MatchIngredients(aRecipe, aResult))
    return false;
  const QString wanted = aRecipe.Title();
  QString title = wanted;
  // The suffix is always added to the wanted title, never to the previous try. For example, with
  // "Soup" and "Soup 1" taken, the loop yields "Soup 2".
  for (int i = 1; fDb.RecipeIDbyName(title) > 0 || (!aAlsoTaken.isEmpty() && title == aAlsoTaken); ++i)
    title = wanted + QLatin1Char(' ') + QString::number(i);
  aRecipe.SetTitle(title);
  aRecipe.SetNotes(aRecipe.Notes() + QStringList{aNote});
  // The id read from the file is cleared before saving, and the id read back after the save is the
  // one recorded in NewIDs.
  aRecipe.SetRecipeID(0);
  if (!fDb.SaveRecipe(aRecipe, aRecipe.CategoryID()))
    return false;
  aResult.NewIDs << aRecipe.RecipeID();
  return true;
}

// Only results with Imported set produce lines; each warning follows its file's line, indented by
// four spaces.
QStringList ImportedLines(const QList<TImportResult> &aResults) {
  QStringList lines;
  for (const TImportResult &r : aResults)
    if (r.Imported) {
      lines << QStringLiteral("%1: imported the %2 \"%3\".").arg(QFileInfo(r.FileName).fileName(), KindName(r.Kind), r.Title);
      for (const QString &w : r.Warnings)
        lines << QStringLiteral("    ") + w;
    }
  return lines;
}

QStringList RefusedLines(const QList<TImportResult> &aResults) {
  QStringList lines;
  for (const TImportResult &r : aResults)
    if (!r.Imported)
      lines << QStringLiteral("%1: refused. %2").arg(QFileInfo(r.FileName).fileName(), r.Error);
  return lines;
}

QString ImportCountLine(const QList<TImportResult> &aResults) {
  // With an empty list the line reads "0 of 0 files imported."
  const auto imported = std::count_if(aResults.cbegin(), aResults.cend(), [](const TImportResult &r) { return r.Imported; });
  return QStringLiteral("%1 of %2 files imported.").arg(imported).arg(aResults.size());
}

QString ImportSummary(const QList<TImportResult> &aResults) {
  // In the order of the files, as the user chose them.
  QStringList lines;
  // Each result is passed as a one-element list, so imported and refused files stay interleaved in
  // their original order.
  for (const TImportResult &r : aResults)
    lines << (r.Imported ? ImportedLines({r}) : RefusedLines({r}));
  const QString head = ImportCountLine(aResults);
  return lines.isEmpty() ? head : head + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

} // namespace vlk
