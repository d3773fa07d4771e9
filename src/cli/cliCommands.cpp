/*
 * Runs the subcommands of the tolv command-line tool. RunTolv handles the top-level words (help,
 * completion, version), finds the command in the static table built by Commands, and parses its
 * options with a QCommandLineParser that gets -h/--help, -q/--quiet and the command's own
 * TOptionDefs. It then hands a TRun, holding the parser and the output streams, to the command's
 * Run function. Most commands check their arguments first and only then open the kitchen through
 * OpenKitchen or OpenItems, so a mistake on the command line touches no database. Results go to
 * standard output; messages go to standard error as "tolv NAME: …"; each command returns ExitOk,
 * ExitUsage or ExitData. The same table also produces the help text and the bash and zsh
 * completion scripts, so those always list the options the parser accepts.
 */
#include "cli/cliCommands.h"

#include "cli/cliTree.h"
#include "cookbook/cookbook.h"
#include "exchange/exchangeFormat.h"
#include "exchange/exportRun.h"
#include "exchange/importRun.h"
#include "exchange/textCard.h"
#include "meals/calendarServices.h"
#include "meals/mealIngredientPage.h"
#include "meals/mealPrintRun.h"
#include "meals/unitDlgPrintStatus.h"
#include "model/classRecipe.h"
#include "model/recipeHtml.h"
#include "model/unitStrUtils.h"
#include "search/recipeSearch.h"
#include "storage/appConfig.h"
#include "storage/backupFiles.h"
#include "storage/messageCollector.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <algorithm>
#include <exception>
#include <initializer_list>

namespace vlk::cli {

namespace {

// One run of a subcommand: its parsed options and what it writes to.
struct TRun {
  // The caller's streams: Out takes results a script may read, Err takes progress and messages.
  TCliIo &Io;
  // The parser RunTolv filled for this command. Its first argument was replaced with "tolv NAME",
  // so the positional arguments are only those after the command word.
  QCommandLineParser &P;
  // The command word as typed. It goes into every "tolv NAME:" prefix that Fail writes.
  QString Name;

  // Asks the parser again on each call. Nothing is cached, so repeated calls in one command are
  // cheap but not free.
  QStringList Args() const { return P.positionalArguments(); }
  bool Quiet() const { return P.isSet(QStringLiteral("quiet")); }
  // Writes the prefixed message with Qt::endl, which also flushes, so the message appears even if
  // the run stops afterwards. It returns the status so a caller can write `return r.Fail(...)` in
  // one step.
  int Fail(int aStatus, const QString &aText) const {
    Io.Err << QStringLiteral("tolv %1: ").arg(Name) << aText << Qt::endl;
    return aStatus;
  }
};

// One option as the parser, the --help table and both completion scripts see it.
struct TOptionDef {
  QStringList Names;
  QString Help;
  // A non-empty Value makes the option take an argument and names it in the help, e.g. "path" for
  // -o.
  QString Value; // the value's name; empty for a flag
  // Passed to the parser only when Value is set. The show command's --format defaults to "text"
  // this way, so `format` is never empty there.
  QString Default;
};

// One row of the command table. Name is matched exactly against the first argument.
struct TCommand {
  QString Name;
  QString Syntax;  // after "tolv NAME "
  QString Summary; // one line for the list of commands
  QList<TOptionDef> Options;
  // Gets the parsed run and returns the process's exit status.
  std::function<int(TRun &)> Run;
};

// Opens the kitchen; on failure the message is written and the status given back.
bool OpenKitchen(TRun &aRun, TCliKitchen &aKitchen, bool aWrite, int &aStatus) {
  // The kitchen reports its own reason here: a database that cannot be opened, or a refusal to
  // write.
  QString error;
  if (aKitchen.Open(aWrite, error))
    return true;
  // Refused because the main program runs is no data error of the kitchen,
  // but neither a mistake in the command: the data could not be written.
  aStatus = aRun.Fail(ExitData, error);
  // aStatus is left untouched on success, so callers can start it at ExitOk and return it as it
  // is.
  return false;
}

// For a command that takes no arguments: refuses any, then opens the
// kitchen to read; ExitOk when it is open.
int OpenWithoutArguments(TRun &aRun, TCliKitchen &aKitchen) {
  // Only the first stray argument is named in the message.
  if (!aRun.Args().isEmpty())
    return aRun.Fail(ExitUsage, QStringLiteral("Unexpected argument \"%1\".").arg(aRun.Args().constFirst()));
  int status = ExitOk;
  // The result is ignored on purpose: status stays ExitOk when the kitchen opened and becomes
  // ExitData otherwise.
  OpenKitchen(aRun, aKitchen, false, status);
  return status;
}

// Fills the tree from the recipe database. Whatever errors the kitchen collected are appended to
// the message.
bool LoadTree(TRun &aRun, TCliKitchen &aKitchen, TCliTree &aTree, int &aStatus) {
  if (aTree.Load(aKitchen.Rec))
    return true;
  // A tree that cannot be read is a data error, not a usage error.
  aStatus = aRun.Fail(ExitData, QStringLiteral("The recipe tree could not be read. ") + aKitchen.TakeErrors());
  return false;
}

// The items named on the command line; false (and the status) after the first unknown one.
bool ResolveAll(TRun &aRun, const TCliTree &aTree, const QStringList &aArgs, QList<qint64> &aIDs, int &aStatus) {
  // Each argument may be an id or a path of titles. Resolution stays with the tree so both forms
  // behave alike in every command.
  for (const QString &a : aArgs) {
    qint64 id = 0;
    QString error;
    if (!aTree.Resolve(a, id, error)) {
      // An unknown name counts as a command-line mistake, so the status is ExitUsage.
      aStatus = aRun.Fail(ExitUsage, error);
      return false;
    }
    // Appends and never clears, so the ids come in argument order. After a failure the list keeps
    // the ones resolved before it.
    aIDs << id;
  }
  // Gives true for an empty argument list, with aIDs unchanged.
  return true;
}

// Builds the JSON of show --format json from a fetched and prepared recipe. Only text fields are
// cleaned; numbers and flags go in as they are.
QJsonObject RecipeJson(const TTolvaneRecipe &aRecipe, const QString &aPath) {
  // Texts as every other output writes them (a NUL dropped, not escaped).
  const auto t = [](const QString &aText) { return WithoutUnwritableChars(aText); };
  // Method and notes become arrays of cleaned lines, keeping their order.
  const auto list = [](const QStringList &aLines) {
    QJsonArray a;
    for (const QString &l : aLines)
      a.append(WithoutUnwritableChars(l));
    return a;
  };
  // One object per ingredient line, in the order Ingredients() gives. The weight is exported under
  // "weightLb" as the stored number.
  QJsonArray lines;
  for (const TIngredient *l : aRecipe.Ingredients()) {
    lines.append(QJsonObject{{QStringLiteral("name"), t(l->Ingr_Name())},
                             {QStringLiteral("weightLb"), l->Ingr_WT},
                             {QStringLiteral("measure"), l->Ingr_Msr},
                             {QStringLiteral("measureType"), t(l->Ingr_MsrType)},
                             {QStringLiteral("liquid"), l->Ingr_IsLiquid},
                             {QStringLiteral("process"), t(l->Ingr_Process)},
                             {QStringLiteral("issue"), t(l->Ingr_Issue)}});
  }
  // Top-level keys: the tree path given by the caller sits beside the recipe's own fields. Portion
  // and nutrition are nested objects.
  return QJsonObject{
      {QStringLiteral("id"), aRecipe.RecipeID()},
      {QStringLiteral("kind"), KindName(aRecipe.RecipeType())},
      {QStringLiteral("tolvId"), t(aRecipe.Tolv_ID())},
      {QStringLiteral("title"), t(aRecipe.Title())},
      {QStringLiteral("path"), t(aPath)},
      {QStringLiteral("category"), t(aRecipe.CategoryName())},
      {QStringLiteral("description"), t(aRecipe.Desc())},
      {QStringLiteral("yield"), aRecipe.Yield()},
      {QStringLiteral("portion"), QJsonObject{{QStringLiteral("amount"), aRecipe.PortionAmt()},
                                              {QStringLiteral("type"), t(aRecipe.PortionType())},
                                              {QStringLiteral("liquid"), aRecipe.PortionIsLiquid()},
                                              {QStringLiteral("text"), t(aRecipe.PortionText())}}},
      {QStringLiteral("ingredients"), lines},
      {QStringLiteral("method"), list(aRecipe.Method())},
      {QStringLiteral("notes"), list(aRecipe.Notes())},
      {QStringLiteral("nutrition"), QJsonObject{{QStringLiteral("calories"), aRecipe.Calories()},
                                                {QStringLiteral("calcium"), aRecipe.Calcium()},
                                                {QStringLiteral("carbs"), aRecipe.Carbs()},
                                                {QStringLiteral("cholesterol"), aRecipe.Cholesterol()},
                                                {QStringLiteral("fat"), aRecipe.Fat()},
                                                {QStringLiteral("protein"), aRecipe.Protein()},
                                                {QStringLiteral("sodium"), aRecipe.Sodium()}}},
  };
}

// A form setting as the window would read it. A stored row (ID above 0) wins even if its value is
// empty; without one, SysDataDefault supplies the value.
QString StoredFormSetting(TdmSystem &aSys, const QString &aForm, const QString &aName) {
  // A missing row comes back with an ID of 0 or below, which selects the default.
  const TDMSSystem_SysData_Rec row = aSys.FetchSysData(aForm, aName);
  return row.ID > 0 ? row.Value : SysDataDefault(aForm, aName);
}

// Joined without a separator, so the folder name follows directly on what ProgramDataDir returns.
// LiveFiles builds its paths the same way.
QString TemplatesFolder() { return ProgramDataDir() + QStringLiteral("Templates/"); }

// Turns CRLF pairs into LF for terminal output. A lone CR stays as it is.
QString Lf(QString aText) { return aText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// The kitchen, its tree and the items the arguments name, for a command
// that reads (or, with aWrite, writes). False with the status given back.
struct TOpened {
  // Opened by OpenItems, read-only or for writing as the command asks.
  TCliKitchen Kitchen;
  // Loaded from the kitchen's recipe database after it opened.
  TCliTree Tree;
  // The ids the arguments name, in argument order.
  QList<qint64> Items;
};

// Each step runs only if the one before succeeded, so aStatus holds the first failure's status and
// later steps never touch it.
bool OpenItems(TRun &aRun, TOpened &aOpened, const QStringList &aArgs, bool aWrite, int &aStatus) {
  return OpenKitchen(aRun, aOpened.Kitchen, aWrite, aStatus) && LoadTree(aRun, aOpened.Kitchen, aOpened.Tree, aStatus) &&
         ResolveAll(aRun, aOpened.Tree, aArgs, aOpened.Items, aStatus);
}

// The one item the arguments name, which must be of one of aKinds; nullptr
// (and the status) when it is not, aNot saying what it should have been.
const TRecipeTreeNode *OpenOne(TRun &aRun, TOpened &aOpened, std::initializer_list<int> aKinds, const QString &aNot,
                               int &aStatus) {
  // Opens read-only with all the arguments. The callers have already required exactly one
  // argument, so Items then holds one id.
  if (!OpenItems(aRun, aOpened, aRun.Args(), false, aStatus))
    return nullptr;
  // The resolved id is looked up again to learn its kind and title.
  const TRecipeTreeNode *n = aOpened.Tree.Node(aOpened.Items.constFirst());
  // Accepted when its kind is in the list; show allows recipes and documents, meal allows both
  // kinds of meal.
  if (std::find(aKinds.begin(), aKinds.end(), n->recipe_type) != aKinds.end())
    return n;
  // The refusal names the item's tree path and its kind, followed by aNot, e.g. "…" is a KIND, not
  // a meal.
  aStatus = aRun.Fail(ExitUsage, QStringLiteral("\"%1\" is a %2, %3.")
                                     .arg(aOpened.Tree.PathOf(n->recipe_id), KindName(n->recipe_type), aNot));
  // The kitchen stays open in aOpened; the caller's TOpened closes it when it goes out of scope.
  return nullptr;
}

// For ".pdf" this gives "Name the output file with -o FILE.pdf.".
QString NoOutputFile(const QString &aExtension) {
  return QStringLiteral("Name the output file with -o FILE%1.").arg(aExtension);
}

// A folder given with -o: made when missing, refused when it is a file.
bool OutputFolder(TRun &aRun, QString &aFolder, int &aStatus) {
  // Reads -o/--output. Any run with no -o gets the usage message.
  aFolder = aRun.P.value(QStringLiteral("output"));
  if (aFolder.isEmpty()) {
    aStatus = aRun.Fail(ExitUsage, QStringLiteral("Name the output folder with -o DIR."));
    return false;
  }
  const QFileInfo fi(aFolder);
  // An existing path that is not a folder is a command-line mistake, so the status is ExitUsage.
  if (fi.exists() && !fi.isDir()) {
    aStatus = aRun.Fail(ExitUsage, QStringLiteral("\"%1\" is a file, not a folder.").arg(aFolder));
    return false;
  }
  // mkpath also makes any missing parents. Failing to make a well-formed path is a data error, not
  // a usage one.
  if (!fi.exists() && !QDir().mkpath(aFolder)) {
    aStatus = aRun.Fail(ExitData, QStringLiteral("The folder \"%1\" cannot be made.").arg(aFolder));
    return false;
  }
  return true;
}

// ------------------------------------------------------------------ ls

int RunLs(TRun &r) {
  // With no PATH the whole tree is listed from its top level.
  if (r.Args().size() > 1)
    return r.Fail(ExitUsage, QStringLiteral("Give at most one PATH."));
  TCliKitchen k;
  TCliTree tree;
  int status = ExitOk;
  // Read-only. The tree must load before any path can be resolved.
  if (!OpenKitchen(r, k, false, status) || !LoadTree(r, k, tree, status))
    return status;
  QList<qint64> top;
  // A given PATH must resolve; its node becomes the only root of the listing.
  if (!r.Args().isEmpty()) {
    if (!ResolveAll(r, tree, r.Args(), top, status))
      return status;
  } else {
    // Children of id 0 are the top of the tree.
    for (const TRecipeTreeNode *n : tree.Children(0))
      top << n->recipe_id;
  }
  // Depth first; each node once, so a damaged tree with a cycle ends.
  QSet<qint64> seen;
  // Pairs of (node id, depth). Depth sets the indent, two spaces a level.
  QList<QPair<qint64, int>> stack;
  // Roots are pushed in reverse so that takeLast pops the first one first, keeping the tree's
  // order.
  for (auto it = top.crbegin(); it != top.crend(); ++it)
    stack << qMakePair(*it, 0);
  while (!stack.isEmpty()) {
    // Last in, first out: a node's children are all printed before its next sibling.
    const auto [id, depth] = stack.takeLast();
    const TRecipeTreeNode *n = tree.Node(id);
    // An id missing from the tree, or already printed, is skipped. A node reached twice is listed
    // only where it was first met.
    if (!n || seen.contains(id))
      continue;
    seen.insert(id);
    // Columns: id right-aligned in 7, kind left-aligned in 10 (the negative width pads on the
    // right), the indent, then the title. A recipe with id 42 at depth 1 and a Tolv id of "A12"
    // prints "     42  KIND        " + two spaces + "A12 - Title", with the kind column filled to
    // 10 by spaces. Categories and items with a blank Tolv id show the title alone.
    QString line = QStringLiteral("%1  %2  %3%4")
                       .arg(id, 7)
                       .arg(KindName(n->recipe_type), -10)
                       .arg(QString(2 * depth, QLatin1Char(' ')))
                       .arg(n->recipe_tolv_id.trimmed().isEmpty() || n->recipe_type == rtCategory
                                ? n->recipe_title
                                : n->recipe_tolv_id.trimmed() + QStringLiteral(" - ") + n->recipe_title);
    // Categories end with their count of items in brackets, e.g. " [12]".
    if (n->recipe_type == rtCategory)
      line += QStringLiteral(" [%1]").arg(n->content_count);
    // The whole line is cleaned once, after formatting, so no unwritable character reaches the
    // terminal.
    r.Io.Out << WithoutUnwritableChars(line) << '\n';
    const auto kids = tree.Children(id);
    // Reversed for the same reason as the roots: the first child is popped first.
    for (auto it = kids.crbegin(); it != kids.crend(); ++it)
      stack << qMakePair((*it)->recipe_id, depth + 1);
  }
  // Out is flushed before returning so piped output is complete when the status is seen.
  r.Io.Out.flush();
  return ExitOk;
}

// Quantities as the kitchen's option says (Options, metric or US), unless
// --metric or --us says otherwise.
bool UseMetric(const TRun &r, TdmSystem &aSys) {
  // --metric is checked first, so it wins when both flags are given.
  if (r.P.isSet(QStringLiteral("metric")))
    return true;
  if (r.P.isSet(QStringLiteral("us")))
    return false;
  return KitchenUsesMetric(aSys);
}

// ---------------------------------------------------------------- show

int RunShow(TRun &r) {
  // Exactly one item; a second one is refused before the kitchen opens.
  if (r.Args().size() != 1)
    return r.Fail(ExitUsage, QStringLiteral("Name one recipe or document (ID or PATH)."));
  const QString format = r.P.value(QStringLiteral("format"));
  // The format option defaults to "text", so an unset --format passes this check.
  if (format != QLatin1String("text") && format != QLatin1String("html") && format != QLatin1String("json"))
    return r.Fail(ExitUsage, QStringLiteral("Unknown format \"%1\": text, html or json.").arg(format));
  // Stays 0 when --yield is absent, which means unscaled to PrepareRecipePage.
  double yield = 0;
  if (r.P.isSet(QStringLiteral("yield"))) {
    bool ok = false;
    yield = r.P.value(QStringLiteral("yield")).toDouble(&ok);
    // !(yield > 0) also rejects NaN, since any comparison with NaN is false; isfinite rejects
    // "inf". "0", "-2" and "abc" are all refused.
    if (!ok || !(yield > 0) || !std::isfinite(yield))
      return r.Fail(ExitUsage, QStringLiteral("The yield must be a number above 0."));
  }
  TOpened o;
  int status = ExitOk;
  // OpenOne opens the kitchen read-only and checks the item's kind.
  const TRecipeTreeNode *n = OpenOne(r, o, {rtRecipe, rtDocument}, QStringLiteral("not a recipe or document"), status);
  if (!n)
    return status;
  // A document has no yield, so scaling one is refused before it is fetched.
  if (yield > 0 && n->recipe_type != rtRecipe)
    return r.Fail(ExitUsage, QStringLiteral("Only a recipe has a yield to scale."));
  TTolvaneRecipe recipe;
  // Fetch errors gathered by the kitchen are appended to the message.
  if (!o.Kitchen.Rec.FetchRecipe(recipe, n->recipe_id))
    return r.Fail(ExitData, QStringLiteral("\"%1\" could not be read. %2").arg(n->recipe_title, o.Kitchen.TakeErrors()));
  // Scales to the yield and picks metric or US units. A message from it is treated as a problem
  // with the options, not with the data.
  if (const QString error = PrepareRecipePage(o.Kitchen.Sys, recipe, UseMetric(r, o.Kitchen.Sys), yield);
      !error.isEmpty())
    return r.Fail(ExitUsage, error);
  // JSON carries the tree path as well, so a script can find the item again.
  if (format == QLatin1String("json"))
    r.Io.Out << QString::fromUtf8(QJsonDocument(RecipeJson(recipe, o.Tree.PathOf(n->recipe_id))).toJson());
  else if (format == QLatin1String("html"))
    r.Io.Out << EnsureUtf8Charset(recipe.generateWebPage());
  else if (n->recipe_type == rtDocument)
    return r.Fail(ExitUsage, QStringLiteral("A document is a page: show it with --format html."));
  else {
    recipe.ShowFormatted = true; // the window's card: weights and measures formatted
    // Lf turns the card's CRLF line ends into LF for the terminal.
    r.Io.Out << Lf(RecipeTextCard(recipe));
  }
  // Every successful format ends with a flush before ExitOk.
  r.Io.Out.flush();
  return ExitOk;
}

// -------------------------------------------------------------- search

int RunSearch(TRun &r) {
  // The words are joined with single spaces, so `tolv search green beans` searches the same as
  // `tolv search "green beans"`.
  const QString words = r.Args().join(QLatin1Char(' '));
  if (words.trimmed().isEmpty())
    return r.Fail(ExitUsage, QStringLiteral("Give the words to search for."));
  // With neither flag the words go into AllWords.
  const bool any = r.P.isSet(QStringLiteral("any"));
  const bool phrase = r.P.isSet(QStringLiteral("phrase"));
  // Both flags would fill two criteria, so together they are refused.
  if (any && phrase)
    return r.Fail(ExitUsage, QStringLiteral("--any and --phrase exclude each other."));
  TSearchCriteria c;
  (any ? c.AnyWords : phrase ? c.Phrase : c.AllWords) = words;
  // Without --documents only recipes and meals are searched, as the search tab does.
  c.Documents = r.P.isSet(QStringLiteral("documents"));
  TCliKitchen k;
  int status = ExitOk;
  // Read-only. Nothing is opened before the arguments pass their checks.
  if (!OpenKitchen(r, k, false, status))
    return status;
  TRecipeSearch search(k.Rec);
  // A failed search reports its own text as a data error.
  if (!search.Run(c))
    return r.Fail(ExitData, search.ErrorText());
  // In both outputs category rows are left out, so only items that can be shown or exported are
  // listed.
  if (r.P.isSet(QStringLiteral("json"))) {
    QJsonArray hits;
    for (const TSearchRow &row : search.Rows())
      if (row.Kind != rtCategory)
        hits.append(QJsonObject{{QStringLiteral("id"), row.Id},
                                {QStringLiteral("parentId"), row.ParentId},
                                {QStringLiteral("kind"), KindName(row.Kind)},
                                {QStringLiteral("tolvId"), row.TolvId},
                                {QStringLiteral("title"), row.Title}});
    // JSON texts are written as the search returned them; only the text listing is cleaned.
    r.Io.Out << QString::fromUtf8(QJsonDocument(hits).toJson());
  } else {
    // Same columns as ls: id in 7, kind padded to 10, then the display name.
    for (const TSearchRow &row : search.Rows())
      if (row.Kind != rtCategory)
        r.Io.Out << QStringLiteral("%1  %2  %3").arg(row.Id, 7).arg(KindName(row.Kind), -10).arg(WithoutUnwritableChars(row.DisplayName()))
                 << '\n';
  }
  r.Io.Out.flush();
  return ExitOk;
}

// -------------------------------------------------------------- export

int RunExport(TRun &r) {
  // The four format flags, tested in this order.
  const QStringList formats{QStringLiteral("xml"), QStringLiteral("text"), QStringLiteral("html"),
                            QStringLiteral("pdf")};
  QStringList chosen;
  for (const QString &f : formats)
    if (r.P.isSet(f))
      chosen << f;
  // Zero or two or more format flags are refused alike.
  if (chosen.size() != 1)
    return r.Fail(ExitUsage, QStringLiteral("Choose one of --xml, --text, --html or --pdf."));
  if (r.Args().isEmpty())
    return r.Fail(ExitUsage, QStringLiteral("Name the items to export (ID or PATH)."));
  const QString format = chosen.constFirst();
  QString folder;
  TOpened o;
  int status = ExitOk;
  // Items are resolved read-only before the output folder is made, so a wrong name leaves no new
  // folder behind.
  if (!OpenItems(r, o, r.Args(), false, status) || !OutputFolder(r, folder, status))
    return status;
  // Expands the named ids over the tree's nodes into the list to write, each with its kind, title
  // and Tolv id.
  const QList<TExportItem> items = CollectExportItems(o.Tree.Nodes(), o.Items);
  // Decided once for the whole batch.
  const bool metric = UseMetric(r, o.Kitchen.Sys);
  // Progress goes to stderr unless --quiet.
  TCliProgress progress(r.Io, r.Quiet(), QStringLiteral("Exporting"));
  TExportSummary summary;
  if (format == QLatin1String("xml")) {
    // The callback always returns true, so the export is never cancelled from here.
    summary = ExportItemsToFolder(o.Kitchen.Rec, items, folder, [&](int aDone, int aTotal, const QString &aTitle) {
      progress.Step(aDone, aTotal, aTitle);
      return true;
    });
  } else {
    // One file per recipe or document; meals travel as exchange files only.
    QSet<QString> taken;
    // text becomes ".txt"; html and pdf keep their own name as the extension.
    const QString ext = format == QLatin1String("text") ? QStringLiteral(".txt") : QStringLiteral(".") + format;
    for (int i = 0; i < items.size(); ++i) {
      const TExportItem &item = items.at(i);
      // The step counts the items done before this one, so the first step shows 0 of the total.
      progress.Step(i, int(items.size()), item.Title);
      // Meals are recorded as failures and the loop goes on. The export still ends with ExitData.
      if (item.Kind == rtMeal) {
        summary.Failures << QStringLiteral("%1: a meal is exported with --xml only.").arg(item.Title);
        continue;
      }
      TTolvaneRecipe recipe;
      QString error;
      // The page is prepared only when the fetch worked, with no yield, so it is unscaled.
      bool ok = o.Kitchen.Rec.FetchRecipe(recipe, item.ID);
      if (ok)
        error = PrepareRecipePage(o.Kitchen.Sys, recipe, metric);
      // Set even when the fetch failed; the flag only matters on the write path below.
      recipe.ShowFormatted = true; // the window's card: weights and measures formatted
      if (ok && error.isEmpty()) {
        // The file name comes from the Tolv id and title and is made unique in the folder.
        const QString file = UniqueFileName(folder, ProposedFileName(item.TolvID, item.Title), ext, taken);
        if (format == QLatin1String("text")) {
          // A document in text format sets an error while ok stays true; the error check below
          // sends it to the failures.
          if (item.Kind == rtDocument)
            error = QStringLiteral("a document is a page: export it with --html or --pdf.");
          else
            ok = WriteFileSafely(file, RecipeTextCard(recipe).toUtf8(), error, TWriteMode::NewFileInBatch);
        } else if (format == QLatin1String("html")) {
          // The page is written through WriteHtmlFile rather than the generic writer.
          ok = WriteHtmlFile(file, recipe.generateWebPage(), error);
        } else {
          // Each recipe becomes its own one-item cookbook: titled after the item, no title page,
          // no progress callback.
          TCookbookOptions book;
          book.Title = item.Title;
          book.TitlePage = false;
          book.Templates = TemplatesFolder();
          book.Metric = metric;
          ok = WriteCookbook(o.Kitchen.Rec, o.Kitchen.Sys, {item.ID}, book, file, {}, error);
        }
        // Counted as written only when the write reported success and left no message.
        if (ok && error.isEmpty()) {
          ++summary.Written;
          summary.Files << file;
          continue;
        }
      }
      // The reason falls back from the step's own message to the kitchen's collected errors, then
      // to a fixed text.
      if (error.isEmpty())
        error = o.Kitchen.TakeErrors();
      if (error.isEmpty())
        error = QStringLiteral("it could not be read from the database.");
      summary.Failures << QStringLiteral("%1: %2").arg(item.Title, error);
    }
  }
  progress.Finish();
  // The summary is left out only when --quiet is set and nothing failed; failures are always
  // reported.
  if (!r.Quiet() || !summary.Failures.isEmpty())
    r.Io.Err << ExportSummaryText(summary, folder) << Qt::endl;
  // Each written path on its own line of standard output, for a script to pick up.
  for (const QString &f : summary.Files)
    r.Io.Out << f << '\n';
  r.Io.Out.flush();
  // Any failure makes the status ExitData, even when other files were written.
  return summary.Failures.isEmpty() ? ExitOk : ExitData;
}

// -------------------------------------------------------------- import

int RunImport(TRun &r) {
  // Every check of the arguments comes before the kitchen is opened for writing.
  if (r.Args().isEmpty())
    return r.Fail(ExitUsage, QStringLiteral("Name the files to import."));
  const QString into = r.P.value(QStringLiteral("into"));
  // The category is required; there is no default place to import into.
  if (into.isEmpty())
    return r.Fail(ExitUsage, QStringLiteral("Name the category to import into with --into PATH."));
  // A missing path or a folder stops the run before any file is imported.
  for (const QString &f : r.Args())
    if (!QFileInfo(f).isFile())
      return r.Fail(ExitUsage, QStringLiteral("\"%1\" is no file.").arg(f));
  TOpened o;
  int status = ExitOk;
  // Opened for writing; only the --into path is resolved as an item. OpenKitchen's refusal, e.g.
  // while the main program runs, ends the run with ExitData.
  if (!OpenItems(r, o, {into}, true, status))
    return status;
  // The single resolved id.
  const TRecipeTreeNode *category = o.Tree.Node(o.Items.constFirst());
  // Importing into a recipe or meal is refused as a usage mistake.
  if (category->recipe_type != rtCategory)
    return r.Fail(ExitUsage, QStringLiteral("\"%1\" is no category.").arg(into));
  TXmlImporter importer(o.Kitchen.Rec);
  QList<TImportResult> results;
  TCliProgress progress(r.Io, r.Quiet(), QStringLiteral("Importing"));
  const QStringList files = r.Args();
  // Files are imported one after another into the same category. A refused file does not stop the
  // rest.
  for (int i = 0; i < files.size(); ++i) {
    progress.Step(i, int(files.size()), QFileInfo(files.at(i)).fileName());
    // Made anew for each file, so only the messages of this file's import are caught.
    TMessageCollector capture(o.Kitchen.Rec);
    TImportResult res = importer.ImportFile(files.at(i), category->recipe_id);
    // When the importer refused a file without a reason, the messages the kitchen raised during it
    // become the reason.
    if (!res.Imported && res.Error.isEmpty())
      res.Error = capture.Errors.join(QLatin1Char(' '));
    results << res;
  }
  progress.Finish();
  // Results on standard output, refusals on standard error.
  r.Io.Out << ImportCountLine(results) << '\n';
  for (const QString &line : ImportedLines(results))
    r.Io.Out << line << '\n';
  r.Io.Out.flush();
  // Each refusal gets its own prefixed line on standard error.
  for (const QString &line : RefusedLines(results))
    r.Io.Err << QStringLiteral("tolv import: ") << line << '\n';
  r.Io.Err.flush();
  // A single refused file makes the whole run ExitData.
  const bool allIn = std::all_of(results.cbegin(), results.cend(), [](const TImportResult &x) { return x.Imported; });
  return allIn ? ExitOk : ExitData;
}

// ---------------------------------------------------------------- ical

int RunIcal(TRun &r) {
  // Only ISO dates (YYYY-MM-DD) parse. A missing option gives an empty string and an invalid date.
  const QDate from = QDate::fromString(r.P.value(QStringLiteral("from")), Qt::ISODate);
  const QDate to = QDate::fromString(r.P.value(QStringLiteral("to")), Qt::ISODate);
  if (!from.isValid() || !to.isValid())
    return r.Fail(ExitUsage, QStringLiteral("Give --from and --to as dates (2024-03-01)."));
  // --from and --to on the same day is allowed and covers that one day.
  if (to < from)
    return r.Fail(ExitUsage, QStringLiteral("--to lies before --from."));
  const QString file = r.P.value(QStringLiteral("output"));
  // The output file is checked before the kitchen is opened.
  if (file.isEmpty())
    return r.Fail(ExitUsage, NoOutputFile(QStringLiteral(".ics")));
  TCliKitchen k;
  // ical takes no positional arguments; OpenWithoutArguments refuses any and opens read-only.
  if (const int status = OpenWithoutArguments(r, k); status != ExitOk)
    return status;
  // Both bounds are made in the kitchen's calendar zone, so days run midnight to midnight there.
  const QTimeZone zone = k.Rec.CalendarTimeZone();
  QString error;
  // The default unit name from the system settings is passed to the calendar writer.
  const QString unit = k.Sys.fetchSetting(sysdata::kSystem, sysdata::kDefaultUnitName);
  // The end is the midnight after --to, so --to is included. With --from and --to on one day the
  // range is that day's midnight to the next midnight.
  if (!WriteCalendarIcs(k.Rec, QDateTime(from, QTime(0, 0), zone), QDateTime(to.addDays(1), QTime(0, 0), zone), file,
                        unit, &error))
    return r.Fail(ExitData, error + QLatin1Char(' ') + k.TakeErrors());
  return ExitOk;
}

// --------------------------------------------------------------- check

// The rows a check statement returns, each as "a | b | c".
QStringList CheckRows(TdmUniSQLiteBase &aDb, const QString &aSql, bool &aOk) {
  // A failing statement still gives back the rows read before it failed, followed by the error
  // text as the last row.
  QStringList rows;
  // TSqlQuery runs the statement on the given database.
  TSqlQuery q(aDb, aSql);
  while (q.Next()) {
    QStringList cells;
    // Every column becomes text, in column order.
    for (int c = 0; c < q.ColumnCount(); ++c)
      cells << q.Text(c);
    rows << cells.join(QStringLiteral(" | "));
  }
  // aOk is set from the query's final state, so it covers errors raised during stepping too.
  aOk = !q.Failed();
  if (!aOk)
    rows << q.ErrorText();
  return rows;
}

// Reports each database on its own lines and gives ExitData when any check fails, after all checks
// have run.
int RunCheck(TRun &r) {
  TCliKitchen k;
  // check takes no arguments and opens read-only.
  if (const int status = OpenWithoutArguments(r, k); status != ExitOk)
    return status;
  {
    // What a backup or restore cut short left beside the databases; not
    // while another program holds the kitchen (a restore may be writing).
    TDataFolderLock lock(ProgramDataDir());
    // Leftovers are removed only when the folder lock can be taken. When it is held, this step is
    // skipped quietly and the checks still run. The lock is released when the block ends.
    if (lock.TryLock() == TDataFolderLock::TResult::Taken)
      for (const QString &name : RemoveLeftoverCopies(QFileInfo(k.Rec.DatabaseFile()).absolutePath()))
        r.Io.Out << QStringLiteral("removed the leftover ") << name << '\n';
  }
  bool whole = true;
  for (TdmUniSQLiteBase *db : {static_cast<TdmUniSQLiteBase *>(&k.Rec), static_cast<TdmUniSQLiteBase *>(&k.Sys)}) {
    const QString name = QFileInfo(db->DatabaseFile()).fileName();
    bool ok = true;
    const QStringList integrity = CheckRows(*db, QStringLiteral("PRAGMA integrity_check"), ok);
    // SQLite's integrity_check returns exactly one row, "ok", when the file is intact. Anything
    // else, or a failed statement, counts as damage.
    const bool intact = ok && integrity == QStringList{QStringLiteral("ok")};
    r.Io.Out << name << QStringLiteral(": integrity ") << (intact ? QStringLiteral("ok") : QStringLiteral("FAILED"))
             << '\n';
    // The rows of a failed check are printed indented under the result line.
    if (!intact)
      for (const QString &line : integrity)
        r.Io.Out << QStringLiteral("  ") << line << '\n';
    // foreign_key_check returns one row for each broken reference and none when all hold.
    const QStringList keys = CheckRows(*db, QStringLiteral("PRAGMA foreign_key_check"), ok);
    const bool linked = ok && keys.isEmpty();
    r.Io.Out << name << QStringLiteral(": foreign keys ")
             << (linked ? QStringLiteral("ok") : QStringLiteral("FAILED (table | row | parent | key)")) << '\n';
    for (const QString &line : keys)
      r.Io.Out << QStringLiteral("  ") << line << '\n';
    // Keeps the overall verdict across both databases.
    whole = whole && intact && linked;
    // The orphan check below only applies to the recipe file.
    if (db != &k.Rec)
      continue;
    // Older files kept the members of meals whose recipe was deleted for good
    // (nameless rows on every meal page); the foreign keys do not see them.
    const QStringList orphans =
        CheckRows(*db,
                  QStringLiteral("SELECT m.[meal_id], IFNULL(t.[recipe_title], ''), m.[recipe_id] FROM [meal] m "
                                 "LEFT JOIN [recipe] t ON t.[recipe_id] = m.[meal_id] WHERE NOT EXISTS "
                                 "(SELECT 1 FROM [recipe] x WHERE x.[recipe_id] = m.[recipe_id]) "
                                 "ORDER BY m.[meal_id], m.[recipe_id]"),
                  ok);
    // Counted as intact only when the query ran and found no meal row whose recipe_id matches no
    // recipe.
    const bool members = ok && orphans.isEmpty();
    r.Io.Out << name << QStringLiteral(": meal members ")
             << (members ? QStringLiteral("ok") : QStringLiteral("FAILED, recipe gone (meal | title | recipe)")) << '\n';
    for (const QString &line : orphans)
      r.Io.Out << QStringLiteral("  ") << line << '\n';
    // Orphaned members fail the check like a broken foreign key.
    whole = whole && members;
  }
  r.Io.Out.flush();
  return whole ? ExitOk : ExitData;
}

// ----------------------------------------------------------- pdf, meal

int RunPdf(TRun &r) {
  // The cookbook's items are required before the output file is checked.
  if (r.Args().isEmpty())
    return r.Fail(ExitUsage, QStringLiteral("Name the items of the cookbook (ID or PATH)."));
  const QString file = r.P.value(QStringLiteral("output"));
  if (file.isEmpty())
    return r.Fail(ExitUsage, NoOutputFile(QStringLiteral(".pdf")));
  TOpened o;
  int status = ExitOk;
  // Read-only; all the named items must resolve.
  if (!OpenItems(r, o, r.Args(), false, status))
    return status;
  // Only recipes and documents go into the PDF. Meals among the expanded items are left out
  // without a message.
  QList<qint64> items;
  for (const TExportItem &item : CollectExportItems(o.Tree.Nodes(), o.Items))
    if (item.Kind == rtRecipe || item.Kind == rtDocument)
      items << item.ID;
  // For example, naming only a meal leaves nothing to print, which is refused.
  if (items.isEmpty())
    return r.Fail(ExitUsage, QStringLiteral("The items named hold no recipe or document."));
  QString title = r.P.value(QStringLiteral("title"));
  // With no --title, a single named item lends its title and several items give "Cookbook". A
  // category named alone therefore titles the book.
  if (title.isEmpty())
    title = o.Items.size() == 1 ? o.Tree.Node(o.Items.constFirst())->recipe_title : QStringLiteral("Cookbook");
  TCookbookOptions book;
  book.Title = title;
  // A table of contents only with --toc; the title page stays at the options' default.
  book.Toc = r.P.isSet(QStringLiteral("toc"));
  book.Templates = TemplatesFolder();
  book.Metric = UseMetric(r, o.Kitchen.Sys);
  TCliProgress progress(r.Io, r.Quiet(), QStringLiteral("Making the PDF"));
  QString error;
  // The progress callback returns true, so the run is never cancelled from here.
  if (!WriteCookbook(o.Kitchen.Rec, o.Kitchen.Sys, items, book, file,
                     [&](int aDone, int aTotal, const QString &aTitle) {
                       progress.Step(aDone, aTotal, aTitle);
                       return true;
                     },
                     error))
    return r.Fail(ExitData, error);
  return ExitOk;
}

int RunMeal(TRun &r) {
  // Exactly one meal.
  if (r.Args().size() != 1)
    return r.Fail(ExitUsage, QStringLiteral("Name one meal (ID or PATH)."));
  const bool prep = r.P.isSet(QStringLiteral("prep-sheet"));
  const bool all = r.P.isSet(QStringLiteral("all"));
  // Equal flags mean both or neither were given; both cases are refused.
  if (prep == all)
    return r.Fail(ExitUsage, QStringLiteral("Choose one of --prep-sheet or --all."));
  const QString file = r.P.value(QStringLiteral("output"));
  if (file.isEmpty())
    return r.Fail(ExitUsage, NoOutputFile(QStringLiteral(".pdf")));
  TOpened o;
  int status = ExitOk;
  // Regular meals and event meals are accepted.
  const TRecipeTreeNode *n = OpenOne(r, o, {rtMeal, rtEventMeal}, QStringLiteral("not a meal"), status);
  if (!n)
    return status;
  TTolvaneRecipeMenu meal;
  // The meal and its member recipes are fetched together.
  if (!o.Kitchen.Rec.FetchMeal(meal, n->recipe_id))
    return r.Fail(ExitData, QStringLiteral("The meal could not be read. ") + o.Kitchen.TakeErrors());
  // Amounts the PDF shows that are not for the meal's portions are said here too.
  for (const TTolvaneRecipe *m : meal.Recipes())
    if (m->NotScaled)
      r.Io.Err << QStringLiteral("tolv meal: \"%1\" is %2. %3")
                      .arg(m->Title(), TTolvaneRecipe::NotScaledMark(), TTolvaneRecipe::NotScaledReason())
               << Qt::endl;
  // Holds the pages the print run writes; the folder and its contents are removed when it goes out
  // of scope at the end of the function.
  QTemporaryDir pages;
  TMealPrintJob job;
  // The job gets no skins module, only the system and recipe modules of this kitchen.
  job.Modules = TDataModules{nullptr, &o.Kitchen.Sys, &o.Kitchen.Rec};
  job.Meal = &meal;
  job.TempDir = pages.path() + QLatin1Char('/');
  // The stored form settings hold "1" for on. Any other value, and a missing one whose default is
  // not "1", means off.
  job.TolvSpecs = StoredFormSetting(o.Kitchen.Sys, sysdata::kfrmMenu, sysdata::kPrintTolvSpecs) == QLatin1String("1");
  job.ShowRank = StoredFormSetting(o.Kitchen.Sys, sysdata::kfrmMenu, sysdata::kShowRank) == QLatin1String("1");
  // Captures the meal by reference; the meal lives until the function returns, which outlasts the
  // print run.
  job.IngredientListPage = [&meal] { return BuildMealIngredientPage(meal, meal.Title, INGR_SORT_NAME, false); };
  // The entries of the meal print dialog's list: info page, ingredient list,
  // prep sheet, then the meal's recipes by id.
  constexpr qint64 kInfo = 0, kIngredients = 1, kPrepSheet = 3;
  // Without --all only the prep sheet is printed.
  TReportsToPrint reports{kPrepSheet};
  if (all) {
    // --all adds the info page and the ingredient list, then each member recipe by its id.
    reports = {kInfo, kIngredients, kPrepSheet};
    for (const TTolvaneRecipe *m : meal.Recipes())
      if (m->RecipeID() > 0) // a member whose recipe was deleted has none
        reports << m->RecipeID();
  }
  // The run writes a new file under a name of its own beside the target,
  // which is then renamed over it in one step: an existing file is never
  // missing or half written.
  QString part;
  {
    // The temporary file only reserves a unique name in the target's folder, so the final rename
    // stays within one file system. Qt removes the file when the block ends, and the print run
    // then writes under that name.
    QTemporaryFile name(QFileInfo(file).absoluteFilePath() + QStringLiteral(".XXXXXX.part"));
    // A folder that cannot be written fails here, before any page is printed.
    if (!name.open())
      return r.Fail(ExitData, QStringLiteral("Cannot write beside \"%1\": %2").arg(file, name.errorString()));
    part = name.fileName();
  }
  // The run reports to a status window; it stays hidden here.
  TdlgPrintStatus statusWindow;
  TMealPrintRun run(job);
  // The whole PDF is written to the reserved name first.
  const bool printed = run.PrintToPdf(reports, part, statusWindow);
  // std::rename replaces an existing target in one step on POSIX systems. On any failure the
  // partial file is removed and the target is left as it was.
  if (!printed || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0) {
    QFile::remove(part);
    return r.Fail(ExitData, QStringLiteral("The PDF \"%1\" could not be written.").arg(file));
  }
  return ExitOk;
}

// ------------------------------------------------------ backup, restore

// The live files of the kitchen: recipe file, then settings file.
QStringList LiveFiles() {
  // The order matters: RunRestore pairs index 0 with the recipe tables and index 1 with the
  // settings tables.
  const QString data = ProgramDataDir() + QStringLiteral("Data/");
  return {data + QStringLiteral("tolv_rec_data.db"), data + QStringLiteral("appsys.db")};
}

int RunBackup(TRun &r) {
  // The folder is the only argument; backup has no options of its own.
  if (r.Args().size() != 1)
    return r.Fail(ExitUsage, QStringLiteral("Name the folder for the backup."));
  const QString folder = r.Args().constFirst();
  // An existing file in the folder's place is refused as a usage mistake.
  if (QFileInfo(folder).exists() && !QFileInfo(folder).isDir())
    return r.Fail(ExitUsage, QStringLiteral("\"%1\" is a file, not a folder.").arg(folder));
  // A backup changes nothing: it runs while the main program does, copying
  // one committed state of each file through the online backup.
  for (const QString &live : LiveFiles())
    if (!QFileInfo(live).isFile())
      return r.Fail(ExitData, QStringLiteral("No kitchen here: %1 does not exist.").arg(QDir::toNativeSeparators(live)));
  // Made with any missing parents.
  if (!QDir().mkpath(folder))
    return r.Fail(ExitData, QStringLiteral("The folder \"%1\" cannot be made.").arg(folder));
  // One stamp for both files, so the recipe and settings copies of one run carry the same stamp
  // and can be paired on restore.
  const QString stamp = BackupStamp(QDateTime::currentDateTime());
  // The key comes from the configuration, as TolvHelp states; it is passed to the snapshot so the
  // copy can be opened and verified.
  const QString key = DatabaseKey();
  for (const QString &live : LiveFiles()) {
    // The file's base name plus the stamp, e.g. tolv_rec_data followed by the stamp.
    const QString target = QDir(folder).filePath(BackupFileName(QFileInfo(live).completeBaseName(), stamp));
    // Copies and checks the copy. The first failure ends the run, and a recipe copy already
    // written stays in the folder.
    const TFileVerdict copy = VerifiedSnapshot(live, target, key);
    if (!copy.Ok)
      return r.Fail(ExitData, copy.Error);
    // Each verified copy's path is printed once it is complete.
    r.Io.Out << target << '\n';
  }
  r.Io.Out.flush();
  return ExitOk;
}

int RunRestore(TRun &r) {
  // The one argument is the recipe file's backup; the settings backup is found from it.
  if (r.Args().size() != 1)
    return r.Fail(ExitUsage, QStringLiteral("Name the backup of the recipe file to restore."));
  const QString backup = r.Args().constFirst();
  if (!QFileInfo(backup).isFile())
    return r.Fail(ExitUsage, QStringLiteral("\"%1\" is no file.").arg(backup));
  // The check is on the name only: any file whose name starts with "appsys", in any case, is taken
  // as a settings backup and refused.
  if (QFileInfo(backup).fileName().startsWith(QLatin1String("appsys"), Qt::CaseInsensitive))
    return r.Fail(ExitUsage, QStringLiteral("Name the backup of the recipe file; the settings backup beside it "
                                            "is restored with it."));
  // Restore writes the live files, so it first needs the write guard on the data folder. Failing
  // to get it is a data error carrying the guard's reason.
  TWriteGuard guard;
  QString error;
  if (!guard.Acquire(ProgramDataDir(), error))
    return r.Fail(ExitData, error);
  const QString key = DatabaseKey();
  const QStringList live = LiveFiles();
  // Both are checked before either is replaced.
  const QString settings = PairedSystemBackup(backup);
  // Checks that the backup opens with the key and has the recipe file's tables before anything is
  // replaced.
  const TFileVerdict recipeOk = VerifyDatabaseFile(backup, key, RecipeFileTables(), live.at(0));
  if (!recipeOk.Ok)
    return r.Fail(ExitData, recipeOk.Error);
  // The settings backup is verified too, so a bad one stops the run while both live files are
  // still untouched.
  if (!settings.isEmpty())
    if (const TFileVerdict v = VerifyDatabaseFile(settings, key, SystemFileTables(), live.at(1)); !v.Ok)
      return r.Fail(ExitData, v.Error);
  // Same order as LiveFiles: step 0 replaces the recipe file, step 1 the settings file.
  const std::pair<QString, QStringList> steps[] = {{backup, RecipeFileTables()}, {settings, SystemFileTables()}};
  QString recipeKept; // the recipe file as it was, to put back when the settings fail
  QStringList report;
  // Two steps at most. An empty settings path skips the second.
  for (int i = 0; i < 2; ++i) {
    if (steps[i].first.isEmpty())
      continue;
    // Replaces the live file with the verified backup. SafetyCopy names where the replaced file
    // was kept, and is empty when none was kept.
    const TReplaceResult done = ReplaceWithVerified(steps[i].first, live.at(i), key, steps[i].second);
    if (!done.Ok) {
      // Nothing has been replaced yet (the recipe step failed), or the recipe step kept no copy to
      // go back to; only the error is reported then.
      if (recipeKept.isEmpty())
        return r.Fail(ExitData, done.Error);
      // Recipes without the settings saved with them are not a restore.
      const TReplaceResult back = ReplaceWithVerified(recipeKept, live.at(0), key, RecipeFileTables());
      // When the way back fails too, the message names where the earlier recipe file still lies.
      if (!back.Ok)
        return r.Fail(ExitData, QStringLiteral("%1 The recipe file was restored without its settings and could not "
                                               "be put back (%2); the earlier recipe file is kept as %3.")
                                    .arg(done.Error, back.Error, recipeKept));
      // The put-back kept the restored recipe file as its own safety copy; that file is deleted.
      QFile::remove(back.SafetyCopy); // the restored file, not wanted
      return r.Fail(ExitData, done.Error + QStringLiteral(" The recipe file was put back as it was."));
    }
    // Only the recipe step's safety copy is kept for a possible put-back.
    if (i == 0)
      recipeKept = done.SafetyCopy;
    QString line = QStringLiteral("%1 restored from %2").arg(live.at(i), steps[i].first);
    // The report names the kept copy of each replaced file, if there is one.
    if (!done.SafetyCopy.isEmpty())
      line += QStringLiteral(" (the replaced file is kept as %1)").arg(done.SafetyCopy);
    report << line;
  }
  // Nothing is printed until both steps succeeded; a failure reports only on standard error.
  for (const QString &line : std::as_const(report))
    r.Io.Out << line << '\n';
  r.Io.Out.flush();
  return ExitOk;
}

// ------------------------------------------------------------ the table

const QList<TCommand> &Commands() {
  // Built once, on the first call. C++ static initialisation makes that single build safe even if
  // two threads call it first.
  static const QList<TCommand> commands = [] {
    // -o/--output with the value name "path". The help text differs per command.
    const auto output = [](const char *aWhat) {
      return TOptionDef{{QStringLiteral("o"), QStringLiteral("output")}, QLatin1String(aWhat), QStringLiteral("path"),
                        QString()};
    };
    // A flag has no value name and no default, so RunTolv gives the parser a plain option.
    const auto flag = [](const char *aName, const char *aHelp) {
      return TOptionDef{{QLatin1String(aName)}, QLatin1String(aHelp), QString(), QString()};
    };
    // Takes a value but has no default; an unset option reads as an empty string.
    const auto value = [](const char *aName, const char *aHelp, const char *aValue) {
      return TOptionDef{{QLatin1String(aName)}, QLatin1String(aHelp), QLatin1String(aValue), QString()};
    };
    QList<TCommand> c;
    // The table's order is the order of the help listing and of both completion scripts.
    c << TCommand{QStringLiteral("ls"), QStringLiteral("[PATH]"),
                  QStringLiteral("List the tree (id, kind, title, items below a category)."), {}, RunLs};
    // --format alone carries a default ("text"); the other options here are flags or have no
    // default.
    c << TCommand{QStringLiteral("show"), QStringLiteral("ID|PATH [--metric|--us] [--yield N] [--format text|html|json]"),
                  QStringLiteral("Show a recipe as its text card, its page or JSON."),
                  {flag("metric", "Metric quantities (default: the kitchen's option)."),
                   flag("us", "US quantities (default: the kitchen's option)."), value("yield", "Scale the recipe to N portions.", "N"),
                   TOptionDef{{QStringLiteral("format")}, QStringLiteral("text, html or json."),
                              QStringLiteral("format"), QStringLiteral("text")}},
                  RunShow};
    c << TCommand{QStringLiteral("search"), QStringLiteral("WORDS... [--any|--phrase] [--documents] [--json]"),
                  QStringLiteral("Search titles, ingredients and methods as the search tab does."),
                  {flag("any", "Any of the words."), flag("phrase", "The words as one phrase."),
                   flag("documents", "Search documents too."), flag("json", "The hits as JSON.")},
                  RunSearch};
    // The four format flags are ordinary options; RunExport enforces that exactly one is set.
    c << TCommand{QStringLiteral("export"), QStringLiteral("ID|PATH... --xml|--text|--html|--pdf [--metric|--us] -o DIR"),
                  QStringLiteral("Export items (categories with all below them) into a folder, a file each."),
                  {flag("xml", "Exchange files (recipes, documents, meals)."), flag("text", "Text cards of the recipes."),
                   flag("html", "Pages of recipes and documents."), flag("pdf", "PDF pages of recipes and documents."),
                   flag("metric", "Metric quantities (default: the kitchen's option)."),
                   flag("us", "US quantities (default: the kitchen's option)."),
                   output("The folder to write into (made when missing).")},
                  RunExport};
    // The only option is --into; the positional arguments are the files.
    c << TCommand{QStringLiteral("import"), QStringLiteral("FILE... --into PATH"),
                  QStringLiteral("Import exchange files into a category, each file whole or not at all; a meal whose recipe "
                                 "cannot be read keeps the recipes before it and names those left out."),
                  {value("into", "The category (ID or PATH).", "PATH")}, RunImport};
    c << TCommand{QStringLiteral("pdf"), QStringLiteral("ID|PATH... -o FILE.pdf [--toc] [--title TEXT] [--metric|--us]"),
                  QStringLiteral("A cookbook: the recipes and documents as one PDF, one a page."),
                  {output("The PDF file to write."), flag("toc", "A table of contents with page numbers."),
                   value("title", "The title page's text.", "TEXT"),
                   flag("metric", "Metric quantities (default: the kitchen's option)."),
                   flag("us", "US quantities (default: the kitchen's option).")},
                  RunPdf};
    // Both flags are listed, and RunMeal refuses giving both or neither.
    c << TCommand{QStringLiteral("meal"), QStringLiteral("ID|PATH --prep-sheet|--all -o FILE.pdf"),
                  QStringLiteral("A meal's prep sheet, or all its documents, as one PDF."),
                  {flag("prep-sheet", "The prep sheet only."), flag("all", "Every document of the meal."),
                   output("The PDF file to write.")},
                  RunMeal};
    c << TCommand{QStringLiteral("ical"), QStringLiteral("--from DATE --to DATE -o FILE.ics"),
                  QStringLiteral("The calendar's events of the days as iCalendar."),
                  {value("from", "First day (YYYY-MM-DD).", "DATE"), value("to", "Last day (YYYY-MM-DD).", "DATE"),
                   output("The iCalendar file to write.")},
                  RunIcal};
    // backup, restore and check add no options beyond --help and --quiet.
    c << TCommand{QStringLiteral("backup"), QStringLiteral("DIR"),
                  QStringLiteral("Verified copies of the recipe and settings files into a folder."), {}, RunBackup};
    c << TCommand{QStringLiteral("restore"), QStringLiteral("FILE"),
                  QStringLiteral("Put a verified backup (and its settings copy) in place; the replaced files are kept."),
                  {}, RunRestore};
    c << TCommand{QStringLiteral("check"), QString(),
                  QStringLiteral("Check the databases' integrity and foreign keys."), {}, RunCheck};
    return c;
  }();
  return commands;
}

// Exact, case-sensitive match on the command word.
const TCommand *FindCommand(const QString &aName) {
  // The pointer points into the static table, so it stays valid for the whole run.
  for (const TCommand &c : Commands())
    if (c.Name == aName)
      return &c;
  // nullptr makes RunTolv report an unknown command.
  return nullptr;
}

QString CommandHelp(const TCommand &aCommand, QCommandLineParser &aParser) {
  // Holds Qt's generated description and option table for this parser.
  QString text = aParser.helpText();
  // Qt's first line names the program file; ours names the command.
  text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
  // The first line becomes "Usage: tolv NAME SYNTAX", e.g. "Usage: tolv ical --from DATE --to DATE
  // -o FILE.ics".
  return QStringLiteral("Usage: tolv %1 %2\n").arg(aCommand.Name, aCommand.Syntax) + text;
}

} // namespace

// Decided from the raw arguments before any application object exists, because main must choose
// between a GUI and a console application first.
bool NeedsWebEngine(const QStringList &aArgs) {
  if (aArgs.isEmpty())
    return false;
  const QString c = aArgs.constFirst();
  // pdf and meal always print through the web engine; export needs it only when "--pdf" appears
  // exactly among its arguments. `tolv export 5 --xml -o out` runs without it.
  return c == QLatin1String("pdf") || c == QLatin1String("meal") ||
         (c == QLatin1String("export") && aArgs.contains(QLatin1String("--pdf")));
}

QString TolvHelp() {
  // The general help: what the tool uses, then one line per command, then the shared options and
  // exit statuses.
  QString s = QStringLiteral(
      "Usage: tolv COMMAND [OPTIONS] [ARGUMENTS]\n"
      "Scripts the Tolvane kitchen without its window: lists, shows, searches, exports, imports and prints\n"
      "recipes. It uses the data folder and configuration of the main program ($TOLVANE_DATA_DIR,\n"
      "$TOLVANE_CONFIG); the database key comes from the configuration, never from the command line.\n"
      "Commands that change the data refuse to run while the main program is open; reading works.\n\n"
      "Commands:\n");
  for (const TCommand &c : Commands())
    s += QStringLiteral("  %1%2\n").arg(c.Name, -8).arg(c.Summary);
  s += QStringLiteral(
      "\nEvery command takes --help and --quiet (no progress on stderr).\n"
      "An item is named by its id (see \"tolv ls\") or its path of titles, e.g. \"Tolvane/Soups\".\n"
      "An existing output file is only ever replaced whole, through a temporary file.\n\n"
      "Exit status: 0 success, 1 a mistake on the command line, 2 a data or I/O error.\n\n"
      "Options:\n"
      "  -h, --help     Show this help.\n"
      "  --version      Show the version.\n"
      "  --completion bash|zsh\n"
      "                 A completion script for the shell, made from these options.\n");
  return s;
}

// The options every command takes, then its own: the tables --help shows.
QList<TOptionDef> AllOptions(const TCommand &aCommand) {
  // The two options every command gets. RunTolv adds the same two to each parser by hand, so help
  // and completion match what the parser accepts.
  QList<TOptionDef> all{{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."), {}, {}},
                        {{QStringLiteral("q"), QStringLiteral("quiet")}, QStringLiteral("No progress on stderr."), {}, {}}};
  // The shared options come first, then the command's own, in table order.
  return all + aCommand.Options;
}

QString OptionSpelling(const QString &aName) {
  // One-letter names get one dash, e.g. "o" becomes "-o" and "output" becomes "--output".
  return (aName.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + aName;
}

// A help text inside a single-quoted shell word and a zsh description:
// no quote, colon or bracket of its own.
QString ShellWordText(QString aText) {
  // Each character that would end a single-quoted shell word or break a zsh description becomes a
  // space. "a:b [c]" becomes "a b  c ".
  for (const QChar c : {QLatin1Char('\''), QLatin1Char(':'), QLatin1Char('['), QLatin1Char(']'), QLatin1Char('\\')})
    aText.replace(c, QLatin1Char(' '));
  return aText;
}

QString BashCompletion() {
  // The words completed in the first position: the global options, then each command name added
  // below.
  QStringList names{QStringLiteral("--help"), QStringLiteral("--version"), QStringLiteral("--completion")};
  QString cases;
  for (const TCommand &c : Commands()) {
    // Command names join the first-position list in table order.
    names << c.Name;
    QStringList opts;
    // Every spelling of every option, e.g. both -o and --output.
    for (const TOptionDef &o : AllOptions(c))
      for (const QString &n : o.Names)
        opts << OptionSpelling(n);
    // One case branch per command sets the options offered after it.
    cases += QStringLiteral("    %1) opts=\"%2\" ;;\n").arg(c.Name, opts.join(QLatin1Char(' ')));
  }
  // At position 1 the script offers commands and the global options. After a command it offers
  // that command's options when the word starts with "-", and file names otherwise; after
  // --completion it offers bash and zsh.
  return QStringLiteral("# bash completion for tolv (written by \"tolv --completion bash\")\n"
                        "_tolv() {\n"
                        "  local cur=${COMP_WORDS[COMP_CWORD]} opts=\n"
                        "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
                        "    COMPREPLY=($(compgen -W \"%1\" -- \"$cur\"))\n"
                        "    return\n"
                        "  fi\n"
                        "  case ${COMP_WORDS[1]} in\n"
                        "%2"
                        "    --completion) COMPREPLY=($(compgen -W \"bash zsh\" -- \"$cur\")); return ;;\n"
                        "  esac\n"
                        "  if [[ $cur == -* ]]; then\n"
                        "    COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
                        "  else\n"
                        "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                        "  fi\n"
                        "}\n"
                        "complete -o filenames -F _tolv tolv\n")
      .arg(names.join(QLatin1Char(' ')), cases);
}

// The zsh script: a described list of commands, then per command an _arguments call built from the
// same table.
QString ZshCompletion() {
  QString commands, cases;
  for (const TCommand &c : Commands()) {
    // Each entry is 'name:summary'; the summary is cleaned so its own colons or quotes cannot
    // split the entry.
    commands += QStringLiteral("    '%1:%2'\n").arg(c.Name, ShellWordText(c.Summary));
    QStringList specs;
    for (const TOptionDef &o : AllOptions(c)) {
      QStringList spellings;
      for (const QString &n : o.Names)
        spellings << OptionSpelling(n);
      // An option with a value completes that value as a file name, with the value's name as the
      // message, e.g. ":path:_files".
      const QString value = o.Value.isEmpty() ? QString() : QStringLiteral(":%1:_files").arg(ShellWordText(o.Value));
      // zsh takes an option's description from the text in square brackets.
      const QString help = QLatin1Char('[') + ShellWordText(o.Help) + QLatin1Char(']');
      // A single spelling gives a plain spec like '--toc[help]'. Two spellings use zsh's exclusion
      // form, '(-o --output)'{-o,--output}'[help]:path:_files', so once one is given the other is
      // no longer offered.
      if (spellings.size() == 1)
        specs << QLatin1Char('\'') + spellings.first() + help + value + QLatin1Char('\'');
      else
        specs << QStringLiteral("'(%1)'{%2}'%3%4'").arg(spellings.join(QLatin1Char(' ')), spellings.join(QLatin1Char(',')),
                                                       help, value);
    }
    // Every positional word after the options completes as a file.
    cases += QStringLiteral("    %1) _arguments %2 '*:file:_files' ;;\n").arg(c.Name, specs.join(QLatin1Char(' ')));
  }
  // At the second word zsh describes the commands; after that the command's case runs its
  // _arguments.
  return QStringLiteral("#compdef tolv\n"
                        "# zsh completion for tolv (written by \"tolv --completion zsh\")\n"
                        "_tolv() {\n"
                        "  local -a commands\n"
                        "  commands=(\n%1  )\n"
                        "  if (( CURRENT == 2 )); then\n"
                        "    _describe 'command' commands\n"
                        "    return\n"
                        "  fi\n"
                        "  case $words[2] in\n"
                        "%2"
                        "  esac\n"
                        "}\n"
                        "_tolv \"$@\"\n")
      .arg(commands, cases);
}

int RunTolv(const QStringList &aArgs, TCliIo &aIo) {
  // A bare `tolv` is a usage mistake, so the help goes to stderr with ExitUsage.
  if (aArgs.isEmpty()) {
    aIo.Err << TolvHelp() << Qt::flush;
    return ExitUsage;
  }
  const QString name = aArgs.constFirst();
  // Asked-for help goes to stdout with ExitOk, so it can be piped.
  if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
    aIo.Out << TolvHelp() << Qt::flush;
    return ExitOk;
  }
  if (name == QLatin1String("--completion")) {
    // value(1) gives an empty string when no shell was named, which fails the check below.
    const QString shell = aArgs.value(1);
    if (shell != QLatin1String("bash") && shell != QLatin1String("zsh")) {
      aIo.Err << QStringLiteral("tolv: --completion takes bash or zsh.") << Qt::endl;
      return ExitUsage;
    }
    // The script goes to stdout, for the user to redirect into the shell's completion folder.
    aIo.Out << (shell == QLatin1String("bash") ? BashCompletion() : ZshCompletion()) << Qt::flush;
    return ExitOk;
  }
  if (name == QLatin1String("--version")) {
    // TOLV_VERSION is a macro supplied to this file when it is built.
    aIo.Out << QStringLiteral("tolv %1\n").arg(QStringLiteral(TOLV_VERSION)) << Qt::flush;
    return ExitOk;
  }
  const TCommand *command = FindCommand(name);
  // Top-level words like --help are handled above; anything else that is not in the table ends
  // here.
  if (!command) {
    aIo.Err << QStringLiteral("tolv: unknown command \"%1\"; \"tolv --help\" lists them.").arg(name) << Qt::endl;
    return ExitUsage;
  }
  // A fresh parser for each run. It knows only this command's options, so an option of another
  // command is refused as unknown.
  QCommandLineParser p;
  p.setApplicationDescription(command->Summary);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
  p.addOption(help);
  p.addOption(QCommandLineOption({QStringLiteral("q"), QStringLiteral("quiet")}, QStringLiteral("No progress on stderr.")));
  // Options with a value get their value name and default; flags get neither.
  for (const TOptionDef &o : command->Options)
    p.addOption(o.Value.isEmpty() ? QCommandLineOption(o.Names, o.Help)
                                  : QCommandLineOption(o.Names, o.Help, o.Value, o.Default));
  QStringList args = aArgs;
  // QCommandLineParser treats the first element as the program's name. Replacing the command word
  // there keeps it out of the positional arguments.
  args[0] = QStringLiteral("tolv ") + name;
  // Unknown options and options missing their value fail here with Qt's message and a hint to use
  // --help.
  if (!p.parse(args)) {
    aIo.Err << QStringLiteral("tolv %1: %2\n").arg(name, p.errorText())
            << QStringLiteral("\"tolv %1 --help\" tells its options.").arg(name) << Qt::endl;
    return ExitUsage;
  }
  // --help is answered before the command's Run, so no command's own checks or kitchen opening
  // happen for it.
  if (p.isSet(help)) {
    aIo.Out << CommandHelp(*command, p) << Qt::flush;
    return ExitOk;
  }
  // TRun holds references to the parser and streams of this frame. It is valid only during this
  // call.
  TRun run{aIo, p, name};
  return command->Run(run);
}

} // namespace vlk::cli
