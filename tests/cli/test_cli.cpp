// The command-line tool as a user runs it: a process on a scratch kitchen,
// judged by its output, its files and its exit status.
#include "cliTestKitchen.h"

#include "exchange/xmlExchange.h"
#include "qstringPrint.h"
#include "search/recipeSearch.h"
#include "storage/appConfig.h"
#include "testFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QTemporaryDir>

using namespace clitest;

namespace {

// Each case is a misuse of the command line. The tool must exit 1, which these tests use for usage
// mistakes (failures while running exit 2), put a message containing the fragment on standard
// error, and write nothing on standard output.
TEST_F(CliKitchen, MistakesOnTheCommandLineExitOneWithAMessage) {
  // Says is matched with contains, so only this fragment of the message is fixed and the words
  // around it can change.
  struct Case {
    QStringList Args;
    QString Says;
  } cases[] = {
      {{}, "Usage: tolv COMMAND"},
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"show"}, "Name one recipe or document"},
      {{"show", "Kitchen/Soups/Beef Stew", "--format", "xml"}, "Unknown format \"xml\""},
      {{"show", "Kitchen/Soups/Beef Stew", "--yield", "-5"}, "above 0"},
      {{"show", "Kitchen/Soups"}, "is a category, not a recipe"},
      {{"show", "Kitchen/Chowders"}, "No item \"Chowders\" in \"Kitchen\""},
      {{"show", "999999"}, "No item with the id 999999"},
      {{"ls", "Kitchen", "Other"}, "at most one PATH"},
      {{"search"}, "the words to search for"},
      {{"search", "beef", "--any", "--phrase"}, "exclude each other"},
      {{"export", "Kitchen", "-o", "out"}, "Choose one of --xml"},
      {{"export", "Kitchen", "--xml"}, "-o DIR"},
      {{"import", "nothing-here.xml", "--into", "Kitchen"}, "is no file"},
      {{"ical", "--from", "2024-02-30", "--to", "2024-03-01", "-o", "x.ics"}, "as dates"},
      {{"ical", "--from", "2024-03-02", "--to", "2024-03-01", "-o", "x.ics"}, "before --from"},
      // The key is read from the configuration only; there is no option for it.
      {{"ls", "--key", "secret"}, "Unknown option 'key'"},
  };
  // SCOPED_TRACE labels any failure with the joined arguments, so the failing case can be told
  // apart; the empty first case shows as an empty label.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TToolRun run = Tolv(c.Args);
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(c.Says)) << run.Err.toStdString();
    // An error leaves standard output empty, so output piped onward never carries part of an
    // answer mixed with a message.
    EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
  }
}

// The general help lists every command, and each command's own help starts with its usage line and
// offers --quiet, so every command accepts --quiet.
TEST_F(CliKitchen, EveryCommandHasItsHelp) {
  const TToolRun all = Tolv({"--help"});
  ASSERT_EQ(all.Code, 0);
  for (const QString c : {"ls", "show", "search", "export", "import", "pdf", "meal", "ical", "backup", "restore", "check"}) {
    SCOPED_TRACE(c.toStdString());
    // The name must follow a line break and two spaces, so a command mentioned only inside another
    // command's description does not count as listed.
    EXPECT_TRUE(all.Out.contains("\n  " + c)) << all.Out.toStdString();
    const TToolRun run = Tolv({c, "--help"});
    EXPECT_EQ(run.Code, 0);
    EXPECT_TRUE(run.Out.startsWith("Usage: tolv " + c)) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains("--quiet"));
  }
}

// Each row holds the id right-aligned in seven columns, the kind left-aligned in ten, then two
// spaces of indent per depth and the title. A recipe with a tolv ID shows "ID - title", and a
// category shows in brackets how many items lie below it.
TEST_F(CliKitchen, LsListsIdsKindsTitlesAndCounts) {
  const TToolRun run = Tolv({"ls", "Kitchen"});
  ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
  const QStringList lines = run.Out.split('\n', Qt::SkipEmptyParts);
  auto row = [](qint64 id, const QString &kind, int depth, const QString &title) {
    // For example, id 42 becomes "     42", "recipe" becomes "recipe    ", and depth 2 adds four
    // spaces. Kitchen [4] counts the one recipe under Breads plus the three items under Soups; the
    // two categories themselves are not counted.
    return QStringLiteral("%1  %2  %3%4").arg(id, 7).arg(kind, -10).arg(QString(2 * depth, ' '), title);
  };
  // Children in the tree's order (by title): Breads before Soups.
  const QStringList expected{row(kitchen, "category", 0, "Kitchen [4]"),  row(breads, "category", 1, "Breads [1]"),
                             row(bread, "recipe", 2, "B-7 - Rye Bread"),  row(soups, "category", 1, "Soups [3]"),
                             row(soupItems[0], "recipe", 2, "A-12 - Beef Stew"),
                             row(soupItems[1], "recipe", 2, "Onion Soup"),
                             row(soupItems[2], "document", 2, "Serving Rules")};
  // The whole list is compared, so order matters, and an extra or missing row fails the test.
  EXPECT_EQ(lines, expected);
  // By id and by a path typed in another case, the same subtree.
  EXPECT_EQ(Tolv({"ls", QString::number(soups)}).Out, Tolv({"ls", "kitchen/SOUPS"}).Out);
}

// show finds an item by path or by id, scales its amounts to --yield, and renders it as text, json
// or html.
TEST_F(CliKitchen, ShowScalesToTheYieldInEveryFormat) {
  const TToolRun json = Tolv({"show", "Kitchen/Soups/Beef Stew", "--format", "json", "--yield", "250"});
  ASSERT_EQ(json.Code, 0) << json.Err.toStdString();
  // If the output is not valid JSON, fromJson gives a null document whose object is empty, so the
  // checks below fail instead of crashing.
  const QJsonObject o = QJsonDocument::fromJson(json.Out.toUtf8()).object();
  EXPECT_EQ(o.value("id").toInteger(), soupItems[0]);
  EXPECT_EQ(o.value("title").toString(), "Beef Stew");
  EXPECT_EQ(o.value("path").toString(), "Kitchen/Soups/Beef Stew");
  EXPECT_DOUBLE_EQ(o.value("yield").toDouble(), 250);
  const QJsonArray lines = o.value("ingredients").toArray();
  ASSERT_EQ(lines.size(), 3);
  // 25 lb for 100 portions is 62.5 lb for 250.
  EXPECT_EQ(lines[0].toObject().value("name").toString(), "Beef, diced");
  EXPECT_DOUBLE_EQ(lines[0].toObject().value("weightLb").toDouble(), 62.5);
  EXPECT_DOUBLE_EQ(lines[2].toObject().value("measure").toDouble(), 30);

  // With only an id and no --format, the output is plain text that includes the method steps.
  const TToolRun text = Tolv({"show", QString::number(soupItems[0])});
  ASSERT_EQ(text.Code, 0) << text.Err.toStdString();
  EXPECT_TRUE(text.Out.contains("Beef Stew"));
  EXPECT_TRUE(text.Out.contains("Brown the beef."));
  // The text uses bare line feeds; no carriage returns appear, whatever the platform.
  EXPECT_FALSE(text.Out.contains('\r'));
  // The html run with --metric is compared with one without it, which catches an option that is
  // parsed but ignored.
  const TToolRun html = Tolv({"show", "Kitchen/Soups/Beef Stew", "--format", "html", "--metric"});
  ASSERT_EQ(html.Code, 0) << html.Err.toStdString();
  EXPECT_TRUE(html.Out.contains("Beef Stew")) << html.Err.toStdString();
  EXPECT_TRUE(html.Out.contains("charset", Qt::CaseInsensitive));
  EXPECT_NE(html.Out, Tolv({"show", "Kitchen/Soups/Beef Stew", "--format", "html"}).Out) << "metric changes nothing";
}

// Each case runs the library search in this process, on the same database and with the same
// criteria, and the ids the tool prints with --json must equal its rows in the same order.
TEST_F(CliKitchen, SearchFindsWhatTheSearchTabFinds) {
  struct Case {
    QStringList Args;
    QString All, Phrase, Any;
    bool Documents = false;
  } cases[] = {
      {{"search", "beef"}, "beef", "", "", false},
      {{"search", "stew", "beef"}, "stew beef", "", "", false},
      {{"search", "--any", "rye", "onion"}, "", "", "rye onion", false},
      {{"search", "--phrase", "add", "stock"}, "", "add stock", "", false},
      {{"search", "--documents", "hands"}, "hands", "", "", true},
      {{"search", "no-such-word"}, "no-such-word", "", "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    // Words given alone fill AllWords, the words after --any fill AnyWords, and the words after
    // --phrase are joined with one space into Phrase; --documents sets Documents.
    vlk::TSearchCriteria criteria;
    criteria.AllWords = c.All;
    criteria.Phrase = c.Phrase;
    criteria.AnyWords = c.Any;
    criteria.Documents = c.Documents;
    vlk::TRecipeSearch search(k.rec);
    ASSERT_TRUE(search.Run(criteria));
    QList<qint64> expected;
    // Rows whose Kind is 0 are left out of the comparison, because the tool's list holds only the
    // others.
    for (const vlk::TSearchRow &r : search.Rows())
      if (r.Kind != 0)
        expected << r.Id;
    // --json goes after the words; the output is an array of objects, each with an id.
    const TToolRun run = Tolv(c.Args + QStringList{"--json"});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    QList<qint64> got;
    for (const QJsonValue &v : QJsonDocument::fromJson(run.Out.toUtf8()).array())
      got << v.toObject().value("id").toInteger();
    EXPECT_EQ(got, expected);
  }
  // At least one case must find something, or the comparison proves little.
  const TToolRun plain = Tolv({"search", "beef"});
  EXPECT_TRUE(plain.Out.contains("A-12 - Beef Stew")) << plain.Out.toStdString();
}

// The export lists each written path on its own line, and --quiet leaves only those paths.
// Imported into a second kitchen, each item must give the same XML as its source, apart from the
// one note the import adds.
TEST_F(CliKitchen, ExportedXmlImportsIntoAnEmptyKitchenAsEqualRecipes) {
  QTemporaryDir out;
  // The folder and its parent do not exist yet; the export must create both.
  const QString folder = out.filePath("new/folder");
  const TToolRun exp = Tolv({"export", "Kitchen", "--xml", "-o", folder, "--quiet"});
  ASSERT_EQ(exp.Code, 0) << exp.Err.toStdString();
  QStringList files = exp.Out.split('\n', Qt::SkipEmptyParts);
  // Four files: the two recipes and the document under Soups, and the recipe under Breads.
  ASSERT_EQ(files.size(), 4);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);

  tolvtest::TScratchKitchen empty;
  ASSERT_NO_FATAL_FAILURE(empty.OpenKitchen());
  const qint64 into = empty.rec.AddCategory(0, "Received");
  // The tool reads the key only from the kitchen's configuration, so the second kitchen needs its
  // own key there before the import.
  QSettings(empty.Path("tolvane.ini"), QSettings::IniFormat).setValue("Database/Key", "k");
  // EnvOf sends this run to the second kitchen, where "Received" is a top-level path.
  const TToolRun imp = Tolv(QStringList{"import"} + files + QStringList{"--into", "Received"}, EnvOf(empty));
  ASSERT_EQ(imp.Code, 0) << imp.Err.toStdString() << imp.Out.toStdString();

  QHash<QString, qint64> byTitle;
  // Only nodes directly under the target category are collected, keyed by title; the four titles
  // differ, so all four stay in the map.
  for (const vlk::TRecipeTreeNode &n : empty.rec.FetchTreeNodes())
    if (n.recipe_parent_id == into)
      byTitle.insert(n.recipe_title, n.recipe_id);
  ASSERT_EQ(byTitle.size(), 4);
  for (const qint64 id : soupItems + QList<qint64>{bread}) {
    vlk::TTolvaneRecipe a, b;
    ASSERT_TRUE(k.rec.FetchRecipe(a, id));
    SCOPED_TRACE(a.Title().toStdString());
    ASSERT_TRUE(empty.rec.FetchRecipe(b, byTitle.value(a.Title())));
    // The import adds its "Imported on" note; everything else is the same file.
    ASSERT_FALSE(b.Notes().isEmpty());
    EXPECT_TRUE(b.Notes().constLast().startsWith("Imported on "));
    // Only the last note is dropped; any other difference in notes or fields shows up in the XML
    // comparison.
    b.SetNotes(b.Notes().mid(0, b.Notes().size() - 1));
    EXPECT_EQ(vlk::RecipeToXml(b), vlk::RecipeToXml(a));
  }
}

// A name that is already taken gets " (2)" before its extension. A name is the tolv ID, a hyphen
// and the title with spaces removed; an item without an ID uses its title alone.
TEST_F(CliKitchen, ExportNeverReplacesAFileAndTextAndHtmlNameThemAsTheExchangeDoes) {
  QTemporaryDir out;
  tolvtest::WriteFileBytes(out.filePath("B-7-RyeBread.txt"), "mine");
  const TToolRun run = Tolv({"export", "Kitchen/Breads", "--text", "-o", out.path()});
  ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
  // The file that was already there keeps its own bytes.
  EXPECT_EQ(tolvtest::FileBytes(out.filePath("B-7-RyeBread.txt")), "mine");
  EXPECT_TRUE(tolvtest::FileBytes(out.filePath("B-7-RyeBread (2).txt")).contains("Rye Bread"));
  const TToolRun html = Tolv({"export", "Kitchen/Soups", "--html", "-o", out.path()});
  ASSERT_EQ(html.Code, 0) << html.Err.toStdString();
  EXPECT_TRUE(QFile::exists(out.filePath("ServingRules.html")));
  EXPECT_TRUE(tolvtest::FileBytes(out.filePath("A-12-BeefStew.html")).contains("Beef Stew"));
}

// The tool finds the main program by a local server named after the data folder. While that name
// is taken, writing commands exit 2 and reading commands still run.
TEST_F(CliKitchen, WritingIsRefusedWhileTheMainProgramRunsReadingIsNot) {
  QTemporaryDir out;
  ASSERT_EQ(Tolv({"export", "Kitchen/Breads", "--xml", "-o", out.path()}).Code, 0);
  const QString file = out.filePath("B-7-RyeBread.xml");
  ASSERT_TRUE(QFile::exists(file));
  {
    // A stand-in for the main program on this data folder.
    QLocalServer standIn;
    // listen fails if the name is already in use, so the assertion proves the name is held for the
    // rest of this scope.
    ASSERT_TRUE(standIn.listen(vlk::SingleInstanceName(vlk::ProgramDataDir())));
    const TToolRun refused = Tolv({"import", file, "--into", "Kitchen"});
    EXPECT_EQ(refused.Code, 2);
    EXPECT_TRUE(refused.Err.contains("Tolvane is running")) << refused.Err.toStdString();
    EXPECT_EQ(Tolv({"ls"}).Code, 0);
    // The kitchen starts with two children, Breads and Soups.
    EXPECT_EQ(ChildCount(kitchen), 2) << "something was imported";
  }
  // The server closed at the end of the scope, so the same import now goes through and adds a
  // third child.
  const TToolRun imported = Tolv({"import", file, "--into", "Kitchen"});
  EXPECT_EQ(imported.Code, 0) << imported.Err.toStdString();
  EXPECT_EQ(ChildCount(kitchen), 3);
}

// A file that fails adds nothing and makes the exit status 2, but it does not undo the files that
// were imported.
TEST_F(CliKitchen, ImportTakesEachFileWholeAndSaysWhatItRefused) {
  QTemporaryDir out;
  ASSERT_EQ(Tolv({"export", "Kitchen/Breads", "--xml", "-o", out.path()}).Code, 0);
  tolvtest::WriteFileBytes(out.filePath("broken.xml"), "<recipe><title>half");
  const TToolRun run =
      Tolv({"import", out.filePath("B-7-RyeBread.xml"), out.filePath("broken.xml"), "--into", "Kitchen/Soups"});
  EXPECT_EQ(run.Code, 2);
  // Soups had three children; the rye bread makes four.
  EXPECT_EQ(ChildCount(soups), 4) << "the good file is kept, the broken one adds nothing";
  // Results on standard output, refusals on standard error.
  EXPECT_TRUE(run.Out.contains("1 of 2 files imported.")) << run.Out.toStdString();
  EXPECT_TRUE(run.Out.contains("B-7-RyeBread.xml: imported")) << run.Out.toStdString();
  EXPECT_FALSE(run.Out.contains("broken.xml")) << run.Out.toStdString();
  EXPECT_TRUE(run.Err.contains("broken.xml: refused. The file is not well-formed XML: Premature end of document. (line"))
      << run.Err.toStdString();
  // No doubled full stop where the parser's message is joined to the tool's own text.
  EXPECT_FALSE(run.Err.contains("..")) << run.Err.toStdString();
}

// ical replaces an existing file without leaving temporary files beside it. When the output folder
// is missing it exits 2 and creates nothing.
TEST_F(CliKitchen, IcalReplacesItsOutputWholeAndWritesNothingElse) {
  QTemporaryDir out;
  const QString file = out.filePath("week.ics");
  tolvtest::WriteFileBytes(file, "old");
  const TToolRun run = Tolv({"ical", "--from", "2024-03-01", "--to", "2024-03-07", "-o", file});
  ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
  EXPECT_TRUE(tolvtest::FileBytes(file).startsWith("BEGIN:VCALENDAR"));
  // QDir::Hidden includes dot-files, so a leftover hidden temporary copy would show up here.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"week.ics"});
  const TToolRun bad = Tolv({"ical", "--from", "2024-03-01", "--to", "2024-03-07", "-o", out.filePath("no/x.ics")});
  EXPECT_EQ(bad.Code, 2);
  // Unlike export, ical does not create missing folders.
  EXPECT_FALSE(QFileInfo::exists(out.filePath("no")));
}

// A healthy kitchen passes five checks, each on a line ending in " ok". A recipe line whose recipe
// is gone makes the foreign key check fail and the exit status 2.
TEST_F(CliKitchen, CheckReportsABrokenForeignKey) {
  const TToolRun ok = Tolv({"check"});
  EXPECT_EQ(ok.Code, 0) << ok.Err.toStdString();
  EXPECT_EQ(ok.Out.count(" ok\n"), 5) << ok.Out.toStdString();
  // A line whose recipe is gone, stored past the foreign keys.
  ASSERT_TRUE(k.rec.ExecQuery("PRAGMA foreign_keys = OFF"));
  ASSERT_TRUE(k.rec.ExecQuery("DELETE FROM recipe WHERE recipe_id = ?", {bread}));
  const TToolRun broken = Tolv({"check"});
  EXPECT_EQ(broken.Code, 2);
  EXPECT_TRUE(broken.Out.contains("tolv_rec_data.db: foreign keys FAILED")) << broken.Out.toStdString();
}

// A meal member whose recipe was deleted for good by an older version: no
// foreign key covers it, the check names it.
TEST_F(CliKitchen, CheckReportsMealMembersWhoseRecipeIsGone) {
  // The meal row needs a stored recipe id of its own; the second recipe exists only to be deleted
  // later.
  const qint64 meal = k.StoreRecipe("Tuesday Lunch");
  const qint64 gone = k.StoreRecipe("Old soup");
  // The meal has two members; while both recipes exist, the check passes.
  ASSERT_TRUE(k.rec.ExecQuery("INSERT INTO meal (meal_id, recipe_id) VALUES (?, ?), (?, ?)", {meal, bread, meal, gone}));
  ASSERT_EQ(Tolv({"check"}).Code, 0);
  ASSERT_TRUE(k.rec.ExecQuery("DELETE FROM recipe WHERE recipe_id = ?", {gone}));
  const TToolRun run = Tolv({"check"});
  EXPECT_EQ(run.Code, 2);
  // A header names the columns, then one indented row follows per orphaned member, carrying the
  // meal's own title. The bread member still has its recipe and is not listed.
  EXPECT_TRUE(run.Out.contains(QString("tolv_rec_data.db: meal members FAILED, recipe gone (meal | title | recipe)\n"
                                       "  %1 | Tuesday Lunch | %2\n")
                                   .arg(meal)
                                   .arg(gone)))
      << run.Out.toStdString();
  // The foreign key check still passes, so only the meal member check finds the orphan.
  EXPECT_TRUE(run.Out.contains("tolv_rec_data.db: foreign keys ok")) << run.Out.toStdString();
}

// A folder with no kitchen makes both ls and check exit 2, and neither creates a database, a
// configuration file or a folder there.
TEST(Cli, AFolderWithoutAKitchenIsRefusedAndLeftEmpty) {
  QTemporaryDir dir;
  QProcessEnvironment env;
  // The data folder is given with a trailing slash, the same form ProgramDataDir()+"Data/" relies
  // on below.
  env.insert("TOLVANE_DATA_DIR", dir.path() + "/");
  env.insert("TOLVANE_CONFIG", dir.filePath("tolvane.ini"));
  for (const QStringList &args : {QStringList{"ls"}, QStringList{"check"}}) {
    const TToolRun run = Tolv(args, env);
    EXPECT_EQ(run.Code, 2);
    EXPECT_TRUE(run.Err.contains("No kitchen here")) << run.Err.toStdString();
  }
  // AllEntries with Hidden also counts subfolders and dot-files, so any trace left behind fails
  // the test.
  EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

} // namespace

namespace {

// A backup writes the recipe database and the settings database under _BU_ names and prints their
// two paths. Naming the recipe file to restore brings back both, and the listing, the recipe and
// the check all match what they were before.
TEST_F(CliKitchen, BackupThenRestoreGivesTheContentBack) {
  const QString before = Tolv({"ls"}).Out;
  const QString recipe = Tolv({"show", "Kitchen/Soups/Beef Stew", "--format", "json"}).Out;
  QTemporaryDir out;
  const TToolRun backup = Tolv({"backup", out.filePath("bu")});
  ASSERT_EQ(backup.Code, 0) << backup.Err.toStdString();
  const QStringList files = backup.Out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(files.size(), 2);
  EXPECT_TRUE(QFileInfo(files[0]).fileName().startsWith("tolv_rec_data_BU_")) << files[0].toStdString();
  EXPECT_TRUE(QFileInfo(files[1]).fileName().startsWith("appsys_BU_")) << files[1].toStdString();

  // Changed after the backup; the open modules are closed as the tool requires.
  Recipe("Added Later", soups);
  k.rec.CloseDatabase();
  k.sys.CloseDatabase();
  // The added recipe must show in the listing; otherwise the equality after the restore would
  // prove nothing.
  ASSERT_NE(Tolv({"ls"}).Out, before);

  // Naming the settings file is a usage mistake that exits 1; a restore starts only from the
  // recipe file.
  const TToolRun wrongFile = Tolv({"restore", files[1]});
  EXPECT_EQ(wrongFile.Code, 1);
  const TToolRun restore = Tolv({"restore", files[0]});
  ASSERT_EQ(restore.Code, 0) << restore.Err.toStdString();
  // "restored from" appears once per database, though only the recipe file was named.
  EXPECT_EQ(restore.Out.count("restored from"), 2) << restore.Out.toStdString();
  EXPECT_EQ(Tolv({"ls"}).Out, before);
  EXPECT_EQ(Tolv({"show", "Kitchen/Soups/Beef Stew", "--format", "json"}).Out, recipe);
  EXPECT_EQ(Tolv({"check"}).Code, 0);
  {
    // While the main program runs a backup is taken, a restore is refused.
    QLocalServer standIn;
    ASSERT_TRUE(standIn.listen(vlk::SingleInstanceName(vlk::ProgramDataDir())));
    const TToolRun second = Tolv({"backup", out.filePath("bu2")});
    // A backup only reads, so it runs while the main program runs.
    EXPECT_EQ(second.Code, 0) << second.Err.toStdString();
    const TToolRun refused = Tolv({"restore", files[0]});
    EXPECT_EQ(refused.Code, 2);
    EXPECT_TRUE(refused.Err.contains("Tolvane is running")) << refused.Err.toStdString();
  }
  // Exactly two files, hidden ones included, so the backup left no partial copy behind.
  EXPECT_EQ(QDir(out.filePath("bu2")).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Copies a backup or restore cut short left: the next backup into that
// folder removes the backup's, `tolv check` those beside the databases.
TEST_F(CliKitchen, LeftoversOfACutShortBackupOrRestoreAreRemoved) {
  QTemporaryDir out;
  // Leftovers here are a dot, the name of a backup file, and ".copying", or ".copying-journal" for
  // the journal.
  const QStringList inBackupFolder{".tolv_rec_data_BU_20240101_000000.db.copying",
                                   ".appsys_BU_20240101_000000.db.copying-journal"};
  for (const QString &name : inBackupFolder)
    tolvtest::WriteFileBytes(out.filePath(name), "half a copy");
  // This file has none of the tool's backup prefixes, so the cleanup leaves it.
  tolvtest::WriteFileBytes(out.filePath("notes.db.copying"), "not ours");
  const TToolRun backup = Tolv({"backup", out.path()});
  ASSERT_EQ(backup.Code, 0) << backup.Err.toStdString();
  for (const QString &name : inBackupFolder)
    EXPECT_FALSE(QFileInfo::exists(out.filePath(name))) << name.toStdString();
  EXPECT_TRUE(QFileInfo::exists(out.filePath("notes.db.copying")));

  const QString data = vlk::ProgramDataDir() + "Data/";
  // The ".restoring" and ".putback" copies a cut-short restore leaves beside the live databases,
  // including a journal.
  const QStringList inData{"tolv_rec_data.db.restoring", "appsys.db.restoring-journal", "tolv_rec_data.db.putback"};
  for (const QString &name : inData)
    tolvtest::WriteFileBytes(data + name, "half a restore");
  const TToolRun check = Tolv({"check"});
  // Removing the leftovers does not make the check fail; each one removed is named on standard
  // output.
  EXPECT_EQ(check.Code, 0) << check.Err.toStdString();
  for (const QString &name : inData) {
    EXPECT_FALSE(QFileInfo::exists(data + name)) << name.toStdString();
    EXPECT_TRUE(check.Out.contains("removed the leftover " + name)) << check.Out.toStdString();
  }
}

// The restore replaces the recipe database first. When the settings database then cannot be
// replaced, the recipe file is put back, the run exits 2, and the kitchen keeps the change made
// after the backup.
TEST_F(CliKitchen, RestoreThatFailsAtTheSettingsLeavesTheRecipesAsTheyWere) {
  QTemporaryDir out;
  const TToolRun backup = Tolv({"backup", out.filePath("bu")});
  ASSERT_EQ(backup.Code, 0) << backup.Err.toStdString();
  const QStringList files = backup.Out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(files.size(), 2);
  Recipe("Added Later", soups);
  k.rec.CloseDatabase();
  k.sys.CloseDatabase();
  const QString changed = Tolv({"ls", "Kitchen/Soups"}).Out;
  ASSERT_TRUE(changed.contains("Added Later")) << changed.toStdString();

  // The settings file cannot be replaced (an unfinished change lies beside
  // it) once the recipe file already has been.
  const QString journal = vlk::ProgramDataDir() + "Data/appsys.db-journal";
  {
    QFile f(journal);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("unfinished");
  }
  const TToolRun restore = Tolv({"restore", files[0]});
  // The journal is removed before the later runs, so the ls and the check below see settings with
  // no unfinished change.
  QFile::remove(journal);
  EXPECT_EQ(restore.Code, 2);
  EXPECT_TRUE(restore.Err.contains("put back")) << restore.Err.toStdString();
  EXPECT_FALSE(restore.Out.contains("restored from")) << restore.Out.toStdString();
  // The listing still holds "Added Later", so the recipe database is the changed one and not the
  // backup.
  EXPECT_EQ(Tolv({"ls", "Kitchen/Soups"}).Out, changed);
  EXPECT_EQ(Tolv({"check"}).Code, 0);
}

} // namespace
