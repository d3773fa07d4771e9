// Import runs against a real recipe database: the round trip of a generated
// kitchen, the known awkward cases, and files refused with nothing stored.
#include "model/unitStrUtils.h"
#include "exchangeTestUtil.h"
#include "exchange/exportRun.h"
#include "exchange/importRun.h"
#include "shell/storageDialogs.h"
#include "test_treeFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vlk;
using namespace exchangetest;

namespace {

class Import : public treetest::RecDb {
protected:
  void SetUp() override {
    RecDb::SetUp();
    category = Cat("Imports", 0);
  }
  QByteArray File(const QString &aRoot, const QString &aBody) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<%1 cid=\"vlk\" version=\"1.0.0\">%2</%1>")
        .arg(aRoot, aBody)
        .toUtf8();
  }
  TImportResult Run(const QByteArray &aBytes) {
    TXmlImporter importer(db);
    importer.SetNow(QDateTime(QDate(2012, 10, 5), QTime(14, 30)));
    return importer.ImportBytes(aBytes, category);
  }
  std::unique_ptr<TTolvaneRecipe> Fetch(qint64 aID) {
    auto r = std::make_unique<TTolvaneRecipe>();
    EXPECT_TRUE(db.FetchRecipe(*r, aID));
    return r;
  }
  // A recipe stored through the program's own save, its lines in the catalogue.
  qint64 Store(TTolvaneRecipe &r, qint64 aParent) {
    for (TIngredient *l : r.Ingredients()) {
      qint64 id = db.IngredientIDByName(l->Ingr_Name());
      if (id == 0)
        id = Ingr(l->Ingr_Name());
      l->SetIngr_ID(int(id));
    }
    r.SetCategoryID(int(aParent));
    EXPECT_TRUE(db.SaveRecipe(r)) << Errors().join('\n').toStdString();
    return r.RecipeID();
  }

  qint64 category = 0;
};

// Every carried field equal; the import appended one note line.
void ExpectSameItem(const TTolvaneRecipe &a, const TTolvaneRecipe &b, const std::string &aWhat) {
  SCOPED_TRACE(aWhat);
  EXPECT_EQ(a.Tolv_ID(), b.Tolv_ID());
  EXPECT_EQ(a.RecipeType(), b.RecipeType());
  EXPECT_EQ(a.Desc(), b.Desc());
  for (auto [x, y] : {std::pair{a.Yield(), b.Yield()}, {a.PortionAmt(), b.PortionAmt()},
                      {a.Calcium(), b.Calcium()}, {a.Calories(), b.Calories()}, {a.Carbs(), b.Carbs()},
                      {a.Cholesterol(), b.Cholesterol()}, {a.Fat(), b.Fat()}, {a.Protein(), b.Protein()},
                      {a.Sodium(), b.Sodium()}})
    EXPECT_DOUBLE_EQ(x, y);
  EXPECT_EQ(a.PortionIsLiquid(), b.PortionIsLiquid());
  EXPECT_EQ(a.PortionType(), b.PortionType());
  EXPECT_EQ(a.PrepTime().toString(Qt::ISODate), b.PrepTime().toString(Qt::ISODate));
  EXPECT_EQ(a.SpecialInstr(), b.SpecialInstr());
  EXPECT_EQ(a.Method(), b.Method());
  ASSERT_FALSE(b.Notes().isEmpty());
  EXPECT_EQ(a.Notes(), b.Notes().mid(0, b.Notes().size() - 1));
  EXPECT_TRUE(b.Notes().last().startsWith("Imported on "));
  ASSERT_EQ(a.Ingredients().Count(), b.Ingredients().Count());
  for (int i = 0; i < a.Ingredients().Count(); ++i) {
    const TIngredient &x = *a.Ingredients()[i], &y = *b.Ingredients()[i];
    EXPECT_EQ(x.Ingr_Name(), y.Ingr_Name());
    EXPECT_DOUBLE_EQ(x.Ingr_WT, y.Ingr_WT);
    EXPECT_DOUBLE_EQ(x.Ingr_Msr, y.Ingr_Msr);
    EXPECT_EQ(x.Ingr_MsrType, y.Ingr_MsrType);
    EXPECT_EQ(x.Ingr_Issue, y.Ingr_Issue);
    EXPECT_EQ(x.Ingr_Process, y.Ingr_Process);
  }
}

} // namespace

TEST_F(Import, GeneratedKitchenRoundTripsThroughFiles) {
  // The source kitchen: recipes with awkward texts and numbers, documents, a meal.
  const qint64 src = Cat("Source", 0);
  const qint64 sub = Cat("Soups & <Stews>", src);
  QList<qint64> recipes;
  const QStringList titles{"Beef Stew \"<&>\"", "Crème brûlée ✓", "Zero", "Huge 'n' tiny", "Plain"};
  for (int i = 0; i < titles.size(); ++i) {
    TTolvaneRecipe r;
    FillRecipe(r, titles.at(i));
    if (i == 2) {
      r.SetYield(0);
      r.SetCalories(0);
      r.SetPrepTime(QDateTime());
      r.SetMethod({});
      r.SetNotes({});
    }
    if (i == 3) {
      r.SetYield(987654321.25); // near the largest yield a file may hold
      r.SetFat(1.5e-7);
      r.SetPrepTime(vlk::PlainDateTime(QDate(1899, 12, 30), QTime(23, 59, 59)));
    }
    recipes << Store(r, i % 2 ? sub : src);
  }
  TTolvaneRecipe doc;
  doc.SetRecipeType(rtDocument);
  doc.SetTitle("House rules");
  doc.SetMethod({"<h1>Wash</h1>", "<p>hands & \"knives\"</p>"});
  recipes << Store(doc, sub);

  TTolvaneRecipeMenu meal;
  meal.Title = "Sunday \"Lunch\"";
  meal.Yield = 150;
  meal.MealTypeLunch = meal.MealTypeBoxLunch = true;
  meal.ServingPeriod = "1130-1300";
  meal.Notes = {"Bring <trays>", "Two"};
  meal.PrepareForDate = QDateTime(QDate(2024, 5, 6), QTime(0, 0));
  for (const qint64 id : {recipes.at(0), recipes.at(1)}) {
    auto *m = new TTolvaneRecipe;
    m->SetRecipeID(int(id));
    m->SetYield(75);
    m->SetSpecialInstr("Hot & fast");
    m->SetPrepTime(vlk::PlainDateTime(QDate(1899, 12, 30), QTime(0, 45)));
    meal.Recipes().Add(m);
  }
  ASSERT_TRUE(db.SaveMeal(meal, db.MenusID())) << Errors().join('\n').toStdString();

  // Export everything below both roots into one folder.
  QTemporaryDir out;
  const QList<TExportItem> items = CollectExportItems(db.FetchTreeNodes(), {src, db.MenusID()});
  ASSERT_EQ(items.size(), recipes.size() + 1);
  const TExportSummary summary = ExportItemsToFolder(db, items, out.path());
  ASSERT_EQ(summary.Written, items.size()) << summary.Failures.join('\n').toStdString();

  // Import every file into a second kitchen.
  treetest::RecDb::TearDown();
  vlk::TdmTolvRec other;
  other.SetDatabaseFile(Path("other.db"));
  other.SetPassword(storagetest::kTestKey);
  other.SetEnableForeignKeys(true);
  ASSERT_EQ(other.OpenDatabase(), 0);
  vlk::TDM_Tolvane_Recipe_Rec cat;
  cat.recipe_title = "Received";
  cat.recipe_type = rtCategory;
  ASSERT_TRUE(other.InsertCategory(cat));
  TXmlImporter importer(other);
  QHash<QString, TImportResult> byTitle;
  for (const QString &file : summary.Files) {
    const TImportResult r = importer.ImportFile(file, cat.recipe_id);
    ASSERT_TRUE(r.Imported) << file.toStdString() << ": " << r.Error.toStdString();
    EXPECT_TRUE(r.Warnings.isEmpty());
    byTitle.insert(r.Title, r);
  }
  for (const qint64 id : recipes) {
    const auto a = Fetch(id);
    ASSERT_TRUE(byTitle.contains(a->Title())) << a->Title().toStdString();
    TTolvaneRecipe b;
    ASSERT_TRUE(other.FetchRecipe(b, byTitle.value(a->Title()).NewIDs.first()));
    EXPECT_EQ(b.CategoryID(), cat.recipe_id);
    ExpectSameItem(*a, b, a->Title().toStdString());
  }
  TTolvaneRecipeMenu a, b;
  ASSERT_TRUE(db.FetchMeal(a, meal.MenuID));
  ASSERT_TRUE(byTitle.contains(meal.Title));
  ASSERT_TRUE(other.FetchMeal(b, byTitle.value(meal.Title).NewIDs.last()));
  EXPECT_EQ(b.Yield, a.Yield);
  EXPECT_EQ(b.MealTypeToStr(), "NYNNNNNY");
  EXPECT_EQ(b.ServingPeriod, a.ServingPeriod);
  EXPECT_EQ(b.PrepareForDate, a.PrepareForDate);
  EXPECT_EQ(b.Notes.mid(0, 2), a.Notes);
  ASSERT_EQ(b.Recipes().Count(), 2);
  for (int i = 0; i < 2; ++i)
    ExpectSameItem(*a.Recipes()[i], *b.Recipes()[i], "meal member");
  other.CloseDatabase();
}

TEST_F(Import, TitlesAreMadeUniqueAndTheNoteNamesTheDate) {
  Node("Beef Stew", 1);
  Node("Beef Stew 1", 1);
  const TImportResult r = Run(File("recipe", "<title>Beef Stew</title><notes>Good\r\n</notes>"));
  ASSERT_TRUE(r.Imported) << r.Error.toStdString();
  EXPECT_EQ(r.Title, "Beef Stew 2");
  const auto back = Fetch(r.NewIDs.first());
  EXPECT_EQ(back->Title(), "Beef Stew 2");
  EXPECT_EQ(back->CategoryID(), category);
  EXPECT_EQ(back->Notes(), (QStringList{"Good", "Imported on 05 OCT 2012 14:30"}));
}

TEST_F(Import, IngredientsMatchByTrimmedNameIgnoringCaseAndANewOneIsMadeOnce) {
  const qint64 salt = Ingr("SALT");
  const int before = N("SELECT COUNT(*) FROM ingredients");
  const TImportResult r = Run(File(
      "recipe", "<title>Seasoning</title><ingredient_list>"
                "<ingredient_item><ingr_name> salt </ingr_name></ingredient_item>"
                "<ingredient_item><ingr_name>Smoked Pepper</ingr_name><ingr_desc>Ground</ingr_desc>"
                "<ingr_notes>Hot\r\nDry\r\n</ingr_notes><ingr_isliquid>1</ingr_isliquid></ingredient_item>"
                "<ingredient_item><ingr_name>smoked pepper</ingr_name></ingredient_item>"
                "</ingredient_list>"));
  ASSERT_TRUE(r.Imported) << r.Error.toStdString();
  EXPECT_EQ(N("SELECT COUNT(*) FROM ingredients"), before + 1);
  const auto back = Fetch(r.NewIDs.first());
  ASSERT_EQ(back->Ingredients().Count(), 3);
  EXPECT_EQ(back->Ingredients()[0]->Ingr_ID(), salt);
  EXPECT_EQ(back->Ingredients()[1]->Ingr_ID(), back->Ingredients()[2]->Ingr_ID());
  EXPECT_EQ(S(QStringLiteral("SELECT ingr_name || '|' || ingr_desc || '|' || ingr_isliquid FROM ingredients "
                             "WHERE ingr_id = %1")
                  .arg(back->Ingredients()[1]->Ingr_ID())),
            "Smoked Pepper|Ground|1");
  EXPECT_EQ(S(QStringLiteral("SELECT ingr_notes FROM ingredients WHERE ingr_id = %1").arg(back->Ingredients()[1]->Ingr_ID())),
            "Hot\r\nDry");
}

// Empty roots and other programs' files under our root names are refused;
// a document root without a type holds a document.
TEST_F(Import, ForeignAndEmptyFilesAreRefusedAndADocumentRootReadsAsADocument) {
  const QByteArray refused[] = {
      "<recipe/>",
      "<?xml version=\"1.0\"?><document><author>Someone</author><body>Text of another program</body></document>",
      "<meal><title>  </title></meal>",
      "<recipe><title></title><ingredient_list/></recipe>",
  };
  for (const QByteArray &file : refused) {
    SCOPED_TRACE(file.toStdString());
    const TImportResult r = Run(file);
    EXPECT_FALSE(r.Imported);
    EXPECT_TRUE(r.Error.contains("nothing else of a Tolvane exchange file")) << r.Error.toStdString();
  }
  EXPECT_EQ(N(QStringLiteral("SELECT COUNT(*) FROM recipe WHERE recipe_parent_id = %1").arg(category)), 0);
  const TImportResult doc = Run(File("document", "<title>Rules</title><method>&lt;p&gt;x&lt;/p&gt;</method>"));
  ASSERT_TRUE(doc.Imported) << doc.Error.toStdString();
  EXPECT_EQ(doc.Kind, TExchangeKind::Document);
}

// A blank ingredient line is left out with a warning naming the recipe; the
// others keep positions 1, 2, 3.
TEST_F(Import, BlankIngredientLinesAreLeftOutWithAWarning) {
  const TImportResult r = Run(File("recipe", "<title>Soup</title><ingredient_list>"
                                             "<item><ingr_name>Salt</ingr_name></item>"
                                             "<item><ingr_name>  </ingr_name><ingr_wt>1</ingr_wt></item>"
                                             "<item><ingr_name>Water</ingr_name></item>"
                                             "<item></item>"
                                             "<item><ingr_name>Leek</ingr_name></item>"
                                             "</ingredient_list>"));
  ASSERT_TRUE(r.Imported) << r.Error.toStdString();
  ASSERT_EQ(r.Warnings.size(), 1);
  EXPECT_EQ(r.Warnings.first(), "\"Soup\": 2 ingredient line(s) without a name left out.");
  const auto back = Fetch(r.NewIDs.first());
  ASSERT_EQ(back->Ingredients().Count(), 3);
  QStringList lines;
  for (const TIngredient *l : back->Ingredients())
    lines << QStringLiteral("%1 %2").arg(QString::number(l->Ingr_Position()), l->Ingr_Name());
  EXPECT_EQ(lines, QStringList({"1 Salt", "2 Water", "3 Leek"}));
}

// A meal and its recipe of the same name end with different titles.
TEST_F(Import, AMealAndItsRecipeNeverShareATitle) {
  const TImportResult r = Run(File("meal", "<title>Lunch</title><recipe_list>"
                                           "<recipe><title>Lunch</title></recipe>"
                                           "<recipe><title>Lunch</title></recipe>"
                                           "</recipe_list>"));
  ASSERT_TRUE(r.Imported) << r.Error.toStdString();
  ASSERT_EQ(r.NewIDs.size(), 3);
  QStringList titles;
  for (const qint64 id : r.NewIDs)
    titles << S(QStringLiteral("SELECT recipe_title FROM recipe WHERE recipe_id = %1").arg(id));
  EXPECT_EQ(titles, QStringList({"Lunch 1", "Lunch 2", "Lunch"}));
}

TEST_F(Import, TheTypeElementDecidesTheKind) {
  const TImportResult r = Run(File("recipe", "<title>Rules</title><type>2</type><method>&lt;p&gt;x&lt;/p&gt;</method>"));
  ASSERT_TRUE(r.Imported) << r.Error.toStdString();
  EXPECT_EQ(r.Kind, TExchangeKind::Document);
  EXPECT_EQ(N(QStringLiteral("SELECT recipe_type FROM recipe WHERE recipe_id = %1").arg(r.NewIDs.first())), rtDocument);
}

TEST_F(Import, MealWithAFailingRecipeBodyKeepsTheRecipesReadSoFar) {
  const TImportResult r = Run(File("meal", "<title>Lunch</title><yield>80</yield><mealtype>nyn</mealtype><recipe_list>"
                                           "<recipe><title>Soup</title><yield>80</yield></recipe>"
                                           "<recipe><title>Bread</title><yield>abc</yield></recipe>"
                                           "<recipe><title>Cake</title></recipe>"
                                           "</recipe_list>"));
  ASSERT_TRUE(r.Imported) << r.Error.toStdString();
  ASSERT_EQ(r.Warnings.size(), 2);
  EXPECT_TRUE(r.Warnings.first().contains("abc"));
  EXPECT_TRUE(r.Warnings.last().contains("\"Cake\"")) << r.Warnings.last().toStdString();
  ASSERT_EQ(r.NewIDs.size(), 3); // two recipes, then the meal
  TTolvaneRecipeMenu meal;
  ASSERT_TRUE(db.FetchMeal(meal, r.NewIDs.last()));
  EXPECT_EQ(meal.CategoryID, category);
  EXPECT_EQ(meal.MealTypeToStr(), "NYNNNNNN");
  EXPECT_EQ(meal.Notes, QStringList{"Imported on 05 OCT 2012 14:30"});
  ASSERT_EQ(meal.Recipes().Count(), 2);
  EXPECT_EQ(meal.Recipes()[0]->RecipeID(), r.NewIDs.at(0));
  EXPECT_EQ(meal.Recipes()[1]->Title(), "Bread");
  EXPECT_EQ(Fetch(r.NewIDs.at(0))->Notes().last(), "Imported on 05 OCT 2012 14:30 for meal \"Lunch\"");
  EXPECT_TRUE(Errors().isEmpty()) << "no dialog below the UI";
}

TEST_F(Import, AFailingSaveStoresNothingOfTheFile) {
  db.ExecQuery("CREATE TRIGGER boom BEFORE INSERT ON recipe WHEN NEW.recipe_title = 'Boom' "
               "BEGIN SELECT RAISE(ABORT, 'the kitchen refuses Boom'); END");
  Node("Lunch", 1); // the meal's title is taken: it becomes "Lunch 1"
  const QStringList before = Dump();
  const TImportResult r = Run(File("meal", "<title>Lunch</title><recipe_list>"
                                           "<recipe><title>Soup</title><ingredient_list><i><ingr_name>Brand new</ingr_name></i>"
                                           "</ingredient_list></recipe>"
                                           "<recipe><title>Boom</title></recipe>"
                                           "</recipe_list>"));
  EXPECT_FALSE(r.Imported);
  EXPECT_TRUE(r.Error.contains("the kitchen refuses Boom")) << r.Error.toStdString();
  EXPECT_TRUE(r.Error.contains("Nothing was imported")) << r.Error.toStdString();
  EXPECT_TRUE(r.NewIDs.isEmpty());
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(Errors().isEmpty()) << "no dialog below the UI: " << Errors().join('\n').toStdString();
}

// Malformed, hostile and unusable files: refused with a message, nothing stored.
TEST_F(Import, RefusedFilesStoreNothing) {
  QByteArray binary;
  for (int i = 0; i < 2048; ++i)
    binary += char((i * 131) & 0xFF);
  const struct {
    const char *Name;
    QByteArray Bytes;
    const char *Says;
  } cases[] = {
      {"wrong root", File("cookbook", "<title>x</title>"), "<cookbook>"},
      {"truncated", File("recipe", "<title>Soup</title>").left(70), "line"},
      {"entity expansion",
       "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
       "<recipe><title>&b;</title></recipe>",
       "document type"},
      {"binary", binary, "line"},
      {"category type", File("recipe", "<title>Sneaky</title><type>0</type>"), "type 0"},
      {"meal member of meal type", File("meal", "<recipe_list><recipe><type>3</type></recipe></recipe_list>"), "type 3"},
      {"unreadable ingredient",
       File("recipe", "<title>Odd</title><ingredient_list><x><ingr_name>Salt</ingr_name><ingr_wt>abc</ingr_wt></x>"
                      "</ingredient_list>"),
       "abc"},
  };
  const QStringList before = Dump();
  for (const auto &c : cases) {
    const TImportResult r = Run(c.Bytes);
    EXPECT_FALSE(r.Imported) << c.Name;
    EXPECT_TRUE(r.Error.contains(QLatin1String(c.Says))) << c.Name << ": " << r.Error.toStdString();
  }
  QTemporaryDir dir;
  QFile big(dir.filePath("big.xml"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize(100LL * 1024 * 1024));
  big.close();
  const TImportResult r = TXmlImporter(db).ImportFile(big.fileName(), category);
  EXPECT_FALSE(r.Imported);
  EXPECT_TRUE(r.Error.contains("32 MB")) << r.Error.toStdString();
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(Import, ACategoryDeletedMeanwhileRefusesTheImport) {
  ASSERT_TRUE(db.DeleteRecipe(category));
  const TImportResult r = Run(File("recipe", "<title>Late</title>"));
  EXPECT_FALSE(r.Imported);
  EXPECT_TRUE(r.Error.contains("category")) << r.Error.toStdString();
}

TEST_F(Import, SummaryNamesWhatWasImportedAndWhyOthersWereRefused) {
  TImportResult ok;
  ok.FileName = "/x/soup.xml";
  ok.Imported = true;
  ok.Kind = TExchangeKind::Recipe;
  ok.Title = "Soup";
  TImportResult bad;
  bad.FileName = "/x/bad.xml";
  bad.Error = "The file is not well-formed XML";
  const QString s = ImportSummary({ok, bad});
  EXPECT_TRUE(s.startsWith("1 of 2 files imported.")) << s.toStdString();
  EXPECT_TRUE(s.contains("soup.xml: imported the recipe \"Soup\"."));
  EXPECT_TRUE(s.contains("bad.xml: refused. The file is not well-formed XML"));
}

TEST_F(Import, BatchExportFollowsCategoriesAndNeverOverwrites) {
  const qint64 a = Cat("A", 0);
  const qint64 b = Cat("B", a);
  Node("Stew", a);
  Node("Stew", b); // same title: a second name
  Node("Rules", b, rtDocument);
  QTemporaryDir out;
  QFile existing(QDir(out.path()).filePath("Rules.xml"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("mine");
  existing.close();
  const QList<TExportItem> items = CollectExportItems(db.FetchTreeNodes(), {a, b});
  ASSERT_EQ(items.size(), 3); // b is below a: each item once
  const TExportSummary s = ExportItemsToFolder(db, items, out.path());
  EXPECT_FALSE(s.Cancelled);
  EXPECT_EQ(s.Written, 3);
  const QStringList names = QDir(out.path()).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(names, (QStringList{"Rules (2).xml", "Rules.xml", "Stew (2).xml", "Stew.xml"}));
  // Cancel before the second item: one more file, no more.
  const TExportSummary c = ExportItemsToFolder(db, items, out.path(), [](int aDone, int aTotal, const QString &) {
    EXPECT_EQ(aTotal, 3);
    return aDone < 1;
  });
  EXPECT_TRUE(c.Cancelled);
  EXPECT_EQ(c.Written, 1);
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 5);
  QFile f(existing.fileName());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "mine");
}

// The format note is what other programs follow: its examples must import.
TEST_F(Import, TheExamplesOfTheFormatNoteImport) {
  QFile note(QStringLiteral(TOLV_DOCS_DIR "/xml-format.md"));
  ASSERT_TRUE(note.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(note.readAll());
  QStringList examples;
  for (qsizetype at = text.indexOf("```xml\n"); at >= 0; at = text.indexOf("```xml\n", at)) {
    const qsizetype start = at + 7;
    const qsizetype end = text.indexOf("```", start);
    ASSERT_GT(end, start);
    examples << text.mid(start, end - start);
    at = end + 3;
  }
  ASSERT_EQ(examples.size(), 3);
  const TExchangeKind kinds[] = {TExchangeKind::Recipe, TExchangeKind::Document, TExchangeKind::Meal};
  for (int i = 0; i < 3; ++i) {
    const TImportResult r = Run(examples.at(i).toUtf8());
    ASSERT_TRUE(r.Imported) << i << ": " << r.Error.toStdString();
    EXPECT_EQ(r.Kind, kinds[i]);
    EXPECT_TRUE(r.Warnings.isEmpty());
  }
  const auto stew = Fetch(db.RecipeIDbyName("Beef Stew"));
  ASSERT_EQ(stew->Ingredients().Count(), 2);
  EXPECT_EQ(stew->Ingredients()[1]->Ingr_MsrType, "EA");
  EXPECT_EQ(stew->PrepTime().time(), QTime(1, 30));
  TTolvaneRecipeMenu meal;
  ASSERT_TRUE(db.FetchMeal(meal, db.RecipeIDbyName("Sunday Lunch")));
  EXPECT_EQ(meal.Yield, 150);
  ASSERT_EQ(meal.Recipes().Count(), 1);
  EXPECT_EQ(meal.Recipes()[0]->Title(), "Beef Stew 1");
}

// Where the windows show storage failures as dialogs, a failing import (a
// bulk caller) still shows none: the scripted UI would record it; the text
// comes back in the result.
TEST_F(Import, AFailingImportShowsNoDialogWhereWindowsWould) {
  TdmUniSQLiteBase::SetDefaultMessageSink(nullptr);
  ShowStorageMessagesAsDialogs();
  db.ExecQuery("CREATE TRIGGER boom BEFORE INSERT ON recipe WHEN NEW.recipe_title = 'Boom' "
               "BEGIN SELECT RAISE(ABORT, 'the kitchen refuses Boom'); END");
  const TImportResult r = Run(File("recipe", "<title>Boom</title>"));
  EXPECT_FALSE(r.Imported);
  EXPECT_TRUE(r.Error.contains("the kitchen refuses Boom")) << r.Error.toStdString();
  EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
  // The same failure met interactively is shown, worded by storage.
  TTolvaneRecipe boom;
  boom.SetTitle("Boom");
  boom.SetCategoryID(int(category));
  boom.SetRecipeType(rtRecipe);
  EXPECT_FALSE(db.SaveRecipe(boom));
  ASSERT_EQ(Errors().size(), 1);
  EXPECT_TRUE(Errors().first().contains("the kitchen refuses Boom")) << Errors().first().toStdString();
  storagetest::ScriptUi().errors.clear();
}
