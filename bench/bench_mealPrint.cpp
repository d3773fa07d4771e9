// Printing a meal of 60 recipes with 30 lines each, taken from the cached
// 45,000-recipe kitchen: the prep sheet's HTML, and the whole set of 63
// documents written into one PDF file. Twins beside each: the same markup by
// plain appends of whole blocks, and the same HTML texts through bare
// QWebEnginePage::printToPdf calls, one file per document.
#include "benchData.h"
#include "meals/mealPrintRun.h"
#include "meals/unitDlgPrintStatus.h"
#include "model/recipeHtml.h"
#include "shell/unitHtmlView.h"
#include "storage/datamoduleSystem.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vlk;

namespace {

// MakeMeal succeeds only when exactly this many recipes were gathered. The SQL text repeats the
// count as a literal LIMIT, so the two must be changed together.
constexpr int kRecipes = 60;
// The minimum number of ingredient lines per recipe. MakeMeal pads shorter recipes up to it and
// leaves longer ones as they are.
constexpr int kLines = 30;

// Median takes its vector by value, so sorting it leaves the caller's samples untouched. For an
// even count it returns the upper middle value; with 300 samples that is index 150. The vector
// must not be empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// 60 stored recipes of the kitchen, each brought to 30 lines with copies of its own.
bool MakeMeal(TdmTolvRec &aRec, TTolvaneRecipeMenu &aMeal) {
  // group_concat returns every chosen id as one comma-joined text. The ids are 60 type-1 recipes
  // in id order, after skipping the first 1000. An absent result makes the whole gathering fail.
  const auto ids = aRec.FetchScalar(QStringLiteral(
      "SELECT group_concat(recipe_id) FROM (SELECT recipe_id FROM recipe WHERE recipe_type = 1 "
      "ORDER BY recipe_id LIMIT 60 OFFSET 1000)"));
  if (!ids)
    return false;
  aMeal.Title = QStringLiteral("Bench Banquet");
  aMeal.MealTypeLunch = aMeal.MealTypeDinner = true;
  aMeal.ServingPeriod = QStringLiteral("1130-1300");
  aMeal.Yield = 250;
  aMeal.PrepareForDate = QDateTime(QDate(2026, 3, 7), QTime(0, 0));
  aMeal.ServingUnitName = QStringLiteral("Main Hall");
  int n = 0;
  // Each piece of the split text is parsed with toLongLong and fetched in turn. n counts the
  // recipes actually added.
  for (const QString &id : ids->toString().split(QLatin1Char(','))) {
    auto *r = new TTolvaneRecipe;
    // A recipe that fails to load is deleted before it reaches the meal. Recipes added earlier
    // stay in aMeal, and the function reports failure.
    if (!aRec.FetchRecipe(*r, id.toLongLong())) {
      delete r;
      return false;
    }
    for (int i = 0; r->Ingredients().Count() < kLines; ++i) {
      auto *copy = new TIngredient;
      copy->Assign(*r->Ingredients()[i]);
      r->Ingredients().Add(copy);
    }
    // The hour is n % 5 and the minute is n * 7 % 60, so the prep-time column varies by row. For n
    // = 9 the cell reads 0403.
    r->SetPrepTime(QDateTime(QDate(1899, 12, 30), QTime(n % 5, (n * 7) % 60)));
    // Only every third recipe (n divisible by 3) gets a special instruction. The escaped
    // instruction cell is therefore filled on some rows and empty on others.
    r->SetSpecialInstr(n % 3 ? QString() : QStringLiteral("Hold at 140F"));
    aMeal.Recipes().Add(r);
    ++n;
  }
  // Fewer ids than kRecipes, for example from a smaller kitchen, make this false.
  return n == kRecipes;
}

// The twin: the sheet's fixed blocks as whole texts, the values appended between.
QString RawPrepSheet(const TTolvaneRecipeMenu &m) {
  // These fixed blocks are static, so they are built once per process. The head block's %1
  // receives the escaped meal title.
  static const QString head = QStringLiteral(
      "<html>\n<head>\n<title>\n%1 Prep Sheet\n</title>\n<style type=\"text/css\">\n body { margin: 0px; }\n"
      " table.main, table.footer { table-layout: fixed; width: 500pt;  margin-left:auto; margin-right:auto; }\n"
      " table.main { border: 2px; border-color: black; border-style: solid; border-collapse: collapse; }\n"
      " .font0, .footerVersion { font:6pt Arial, sans-serif; }\n"
      " .font1, .pageTolvSubTitle, .cellInner, .columnHeader, .mealHeader, .mealValue, .mealSpacer { font:7pt Arial, sans-serif; }\n"
      " .font2, .cellinnerData, .footerOld { font:8pt Arial, sans-serif; }\n .font3, .pageTitle { font:10pt Arial, sans-serif; }\n"
      " .font4, .footerForm { font:10pt Arial, sans-serif; font-weight: bold; }\n"
      " .pageTitle { font-weight: bold; padding-bottom: 5px; text-transform: uppercase; }\n .pageTolvSubTitle { padding-bottom: 5px; }\n"
      " .cellInner, .columnHeader { border-color: black; border-style: solid; border-width: 1px; padding-left: 2px; vertical-align: top; text-transform: uppercase; }\n"
      " .cellInner { height: 30px; word-wrap: break-word; vertical-align: middle; }\n .columnHeader { height: 50px; }\n"
      " .mealHeader, .mealValue, .mealSpacer { font-weight: bold; text-align: center; width: 13px; }\n .mealSpacer { width: 7px; }\n"
      " .mealValue { border: 1px solid black; }\n .footerOld { text-align: center; text-transform: uppercase; }\n"
      " .footerVersion { text-align: right; text-transform: uppercase; }\n </style>\n </head>\n <body oncontextmenu=\"return false\">\n <CENTER>\n");
  // The first row of the main table holds no content. Its empty cells fix the widths of the 12
  // columns that every later colspan counts against. The block stops inside the unit cell, so the
  // unit name can be appended.
  static const QString top = QStringLiteral(
      " <table class=\"main\" cellpadding=\"0\" cellspacing=\"0\">\n <!-- Start Format Row -->\n <tr>\n"
      " <td width=\"113\"></td>\n <td width=\"49\"></td>\n <td width=\"66\"></td>\n <td width=\"65\"></td>\n"
      " <td width=\"29\"></td>\n <td width=\"28\"></td>\n <td width=\"29\"></td>\n <td width=\"29\"></td>\n"
      " <td width=\"58\"></td>\n <td width=\"59\"></td>\n <td></td>\n <td></td>\n </tr>\n <!-- End Format Row -->\n <tr>\n"
      " <td colspan=\"12\" align=\"center\" valign=\"middle\" style=\"border-bottom-color: black; border-bottom-style: solid; border-bottom-width: thin;\">\n"
      " <div class=\"pageTitle\">Production Schedule</div>\n <div class=\"pageTolvSubTitle\">&nbsp;</div>\n </td>\n </tr>\n"
      " <tr>\n <td colspan=\"7\" class=\"columnHeader\">\n1. Unit<BR><BR>\n&nbsp;&nbsp;");
  // This block continues straight after the unit name. It closes the unit cell and opens the
  // serving-period cell.
  const QString rows = QStringLiteral(" </td>\n <td colspan=\"5\" class=\"columnHeader\">\n2. Serving Period<BR><BR>\n<CENTER>");
  QString flags;
  // These three arrays run in parallel with 8 entries each. Entry i is one meal type's flag, its
  // cell id and its header text.
  const bool set[] = {m.MealTypeBreakfast, m.MealTypeLunch,      m.MealTypeDinner, m.MealTypeBrunch,
                      m.MealTypeSupper,    m.MealTypeShortOrder, m.MealTypeNight,  m.MealTypeBoxLunch};
  const char *ids[] = {"chkB", "chkL", "chkD", "chkBR", "chkS", "chkSO", "chkN", "chkBL"};
  const char *heads[] = {"&nbsp;B", "&nbsp;L", "&nbsp;D", "BR", "S", "SO", "&nbsp;N", "B/L"};
  QString headCells;
  // The header cells and flag cells are built once, because every page repeats them. A set flag
  // gets X in its cell; an unset one gets a non-breaking space.
  for (int i = 0; i < 8; ++i) {
    headCells += QStringLiteral(" <td class=\"mealSpacer\"></td>\n <td class=\"mealHeader\">");
    headCells += QLatin1String(heads[i]);
    headCells += QStringLiteral("</td>\n");
    flags += QStringLiteral(" <td></td>\n <td class=\"mealValue\" id=\"");
    flags += QLatin1String(ids[i]);
    flags += set[i] ? QStringLiteral("\">X</td>\n") : QStringLiteral("\">&nbsp;</td>\n");
  }
  // A valid date is printed as yyyyMMdd and centred. An invalid one leaves the cell holding a
  // non-breaking space.
  const QString date = m.PrepareForDate.isValid()
                           ? QStringLiteral("<CENTER>") + m.PrepareForDate.date().toString(QStringLiteral("yyyyMMdd")) +
                                 QStringLiteral("</CENTER>\n")
                           : QStringLiteral("&nbsp;\n");
  const QString columns = QStringLiteral(
      " <tr>\n <td class=\"columnHeader\">7.<BR><CENTER>Person Assigned</CENTER></td>\n"
      " <td class=\"columnHeader\">8.<BR><CENTER>Recipe<BR>Number</CENTER></td>\n"
      " <td colspan=\"2\" class=\"columnHeader\">9.<BR><CENTER>Recipe Name</CENTER></td>\n"
      " <td colspan=\"2\" class=\"columnHeader\">10.<BR><CENTER>Prep Time</CENTER></td>\n"
      " <td colspan=\"2\" class=\"columnHeader\">11.<BR><CENTER>Portions<BR>to<BR>Prepare</CENTER></td>\n"
      " <td class=\"columnHeader\">12.<BR><CENTER>Actual<BR>Portions<BR>Prepared</CENTER></td>\n"
      " <td class=\"columnHeader\">13.<BR><CENTER>Leftover/<BR>Discard</CENTER></td>\n"
      " <td colspan=\"2\" class=\"columnHeader\">14.<BR><CENTER>Special<BR>Instructions</CENTER></td>\n </tr>\n");
  // This row has the same cell layout as a recipe row but no content. It fills each page out to 21
  // rows.
  const QString emptyRow = QStringLiteral(
      " <tr>\n <td class=\"cellInner\"></td>\n <td class=\"cellInner\"></td>\n <td colspan=\"2\" class=\"cellInner\"></td>\n"
      " <td colspan=\"2\" class=\"cellInner\"></td>\n <td colspan=\"2\" class=\"cellInner\"></td>\n <td class=\"cellInner\"></td>\n"
      " <td class=\"cellInner\"></td>\n <td colspan=\"2\" class=\"cellInner\"></td>\n </tr>\n");
  const QString bottom = QStringLiteral(
      " <tr>\n <td colspan=\"5\" class=\"columnHeader\">15a. FOS/Manager Signature</td>\n"
      " <td colspan=\"7\" class=\"columnHeader\">16a. Shift Leader Signature</td>\n </tr>\n </table>\n");

  QString s;
  s.reserve(64 * 1024);
  s += head.arg(HtmlEscape(m.Title));
  const int count = m.Recipes().Count();
  // Each page holds 21 rows, so pages is count divided by 21, rounded up, with a minimum of 1. 60
  // recipes give (60 + 20) / 21 = 3 pages, and an empty meal still gets one page of blank rows.
  const int pages = std::max(1, (count + 20) / 21);
  for (int p = 0; p < pages; ++p) {
    // Every page repeats the whole header: unit, serving period, date, meal flags, headcount and
    // column titles.
    s += top + HtmlEscape(m.ServingUnitName) + QLatin1Char('\n') + rows + HtmlEscape(m.ServingPeriod);
    s += QStringLiteral("</CENTER>\n </td>\n </tr>\n <tr>\n <td class=\"columnHeader\">3. Date <I>(yyyymmdd)</I><BR><BR>\n");
    s += date;
    s += QStringLiteral(" </td>\n <td colspan=\"6\" class=\"columnHeader\">4. Meal<BR>\n <table border=\"0\">\n <tr>\n");
    s += headCells + QStringLiteral(" </tr>\n <tr>\n") + flags;
    s += QStringLiteral(" <td></td>\n </tr>\n </table>\n </td>\n <td colspan=\"3\" class=\"columnHeader\">5. Projected Headcount<BR><BR><CENTER>");
    s += QString::number(m.Yield);
    s += QStringLiteral("</CENTER></td>\n <td colspan=\"2\" class=\"columnHeader\">6. Actual Headcount</td>\n </tr>\n");
    s += columns;
    // Page p covers rows p*21 to p*21+20. With 60 recipes the last page spans 42 to 62, so rows 60
    // to 62 are blank.
    for (int i = p * 21; i < p * 21 + 21; ++i) {
      if (i >= count) {
        s += emptyRow;
        continue;
      }
      const TTolvaneRecipe &r = *m.Recipes()[i];
      s += QStringLiteral(" <tr>\n <td class=\"cellInner\"></td>\n <td class=\"cellInner\">") + HtmlEscape(r.Tolv_ID());
      // The title is cut to 44 characters by LeftCharacters before it is escaped.
      s += QStringLiteral("</td>\n <td colspan=\"2\" class=\"cellInner\">") + HtmlEscape(LeftCharacters(r.Title(), 44));
      s += QStringLiteral("</td>\n <td colspan=\"2\" class=\"cellInner\" align=\"center\">") +
           r.PrepTime().time().toString(QStringLiteral("HHmm"));
      s += QStringLiteral("</td>\n <td colspan=\"2\" class=\"cellInner\" align=\"center\">") + FloatToStr(r.Yield());
      s += QStringLiteral("</td>\n <td class=\"cellInner\"></td>\n <td class=\"cellInner\"></td>\n <td colspan=\"2\" class=\"cellInner\">") +
           HtmlEscape(r.SpecialInstr().trimmed()) + QStringLiteral("</td>\n </tr>\n");
    }
    s += bottom;
    // The page-break div goes only between pages, never after the last one.
    if (p + 1 < pages)
      s += QStringLiteral("<div style=\"break-after: page\"></div>\n");
  }
  s += QStringLiteral(" </CENTER>\n</body>\n</html>\n");
  return s;
}

// The consolidated list as a plain page (the editor builds the real one).
QString IngredientPage(const TTolvaneRecipeMenu &aMeal) {
  // The list is consolidated and sorted by name in ascending order. Run hands this page to the
  // print job as its ingredient-list callback.
  TIngrRecArray list;
  aMeal.FetchIngrList(list, INGR_SORT_NAME, false);
  QString s = QStringLiteral("<html><body><h1>") + HtmlEscape(aMeal.Title) + QStringLiteral("</h1><table>");
  for (const TIngrRec &l : list)
    s += QStringLiteral("<tr><td>") + HtmlEscape(l.IngrName) + QStringLiteral("</td><td>") + FloatToStr(l.IngrWt) +
         QStringLiteral("</td><td>") + FloatToStr(l.IngrMsr) + QStringLiteral("</td></tr>");
  return s + QStringLiteral("</table></body></html>");
}

// WaitFor pumps the event loop, waiting at most 50 ms per round, until aDone is true or aTimeoutMs
// has passed. It returns the final state of aDone.
bool WaitFor(const std::function<bool()> &aDone, int aTimeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!aDone() && t.elapsed() < aTimeoutMs)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return aDone();
}

// The twin of the PDF run: every document through a bare page, one file each.
double RawPdfs(const QList<TMealDocument> &aDocs, const QString &aDir) {
  // One profile and one page serve every document. The profile is declared first, so it outlives
  // the page that uses it.
  QWebEngineProfile profile;
  QWebEnginePage page(&profile);
  QElapsedTimer t;
  t.start();
  int n = 0;
  for (const TMealDocument &d : aDocs) {
    bool loaded = false;
    bool written = false;
    // The flags are locals of this iteration and are captured by reference. Both connections are
    // therefore removed at the end of each pass, so a later signal cannot write to a variable that
    // no longer exists.
    const auto c1 = QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    const auto c2 = QObject::connect(&page, &QWebEnginePage::pdfPrintingFinished,
                                     [&](const QString &, bool) { written = true; });
    // The templates folder is the base URL, so relative references in the HTML resolve against it.
    page.setHtml(d.Html, QUrl::fromLocalFile(THtmlView::DefaultTemplatesFolder()));
    WaitFor([&] { return loaded; }, 30000);
    // The output files are raw1.pdf, raw2.pdf and so on, numbered from 1 in document order. Run
    // reads them back under the same names.
    page.printToPdf(QDir(aDir).filePath(QStringLiteral("raw%1.pdf").arg(++n)));
    WaitFor([&] { return written; }, 60000);
    QObject::disconnect(c1);
    QObject::disconnect(c2);
  }
  // The time covers both the loading and the writing of every document, in seconds.
  return t.elapsed() / 1000.0;
}

// The text "/Type /Page" also matches inside "/Type /Pages", so the second count is subtracted
// from the first. Six matches of the first pattern and one of the second give 5 pages. A file that
// cannot be read counts as 0.
int PdfPages(const QString &aFile) {
  QFile f(aFile);
  const QByteArray b = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  return int(b.count("/Type /Page") - b.count("/Type /Pages"));
}

void Run() {
  TdmTolvRec rec;
  benchdata::TKitchen info;
  if (!benchdata::OpenKitchen(rec, benchdata::kMediumKitchen, info)) {
    std::fprintf(stderr, "cannot open the %d recipe kitchen\n", benchdata::kMediumKitchen);
    return;
  }
  TTolvaneRecipeMenu meal;
  if (!MakeMeal(rec, meal)) {
    std::fprintf(stderr, "cannot gather the meal\n");
    return;
  }

  // The prep sheet: the program's and the twin's text must be the same.
  const QString sheet = BuildPrepSheet(meal, false, false, {});
  // A mismatch is only reported here, and the timing still runs. The loop below stops on a size
  // mismatch.
  if (sheet != RawPrepSheet(meal))
    std::fprintf(stderr, "the twin's prep sheet differs\n");
  std::vector<double> ours, raw;
  // Each round times both builders back to back. Nanoseconds are converted to milliseconds.
  for (int i = 0; i < 300; ++i) {
    QElapsedTimer t;
    t.start();
    const QString a = BuildPrepSheet(meal, false, false, {});
    ours.push_back(t.nsecsElapsed() / 1e6);
    t.restart();
    const QString b = RawPrepSheet(meal);
    raw.push_back(t.nsecsElapsed() / 1e6);
    // Comparing the sizes keeps both results in use. A difference ends the run before anything is
    // printed.
    if (a.size() != b.size())
      return;
  }
  std::printf("prep sheet HTML of %d recipes (%lld characters, median of 300): %.3f ms; raw twin %.3f ms\n",
              kRecipes, static_cast<long long>(sheet.size()), Median(ours), Median(raw));

  // The whole set into one PDF.
  QTemporaryDir dir;
  // A data folder inside the temporary directory gets a Templates subfolder. The shipped .html
  // templates are copied into it.
  const QString data = dir.filePath(QStringLiteral("data/"));
  QDir().mkpath(data + QStringLiteral("Templates"));
  const QDir shipped(QStringLiteral(TOLV_SOURCE_DIR "/data/templates"));
  for (const QString &f : shipped.entryList({QStringLiteral("*.html")}, QDir::Files))
    QFile::copy(shipped.filePath(f), data + QStringLiteral("Templates/") + f);
  qputenv("TOLVANE_DATA_DIR", data.toUtf8());
  TdmSystem sys;
  sys.SetDatabaseFile(dir.filePath(QStringLiteral("appsys.db")));
  sys.SetPassword(benchdata::BenchKey());
  // A non-zero result from OpenDatabase ends the run without a message.
  if (sys.OpenDatabase() != 0)
    return;
  // The templates folder must be set before RawPdfs reads DefaultTemplatesFolder.
  THtmlView::SetDefaultTemplatesFolder(data + QStringLiteral("Templates/"));
  meal.LoadInfoTemplate(data + QStringLiteral("Templates/MealInfo_Template_0.html"));

  TMealPrintJob job;
  job.Modules = {nullptr, &sys, &rec};
  job.Meal = &meal;
  job.TempDir = dir.filePath(QStringLiteral("tolv_temp/"));
  job.IngredientListPage = [&meal] { return IngredientPage(meal); };
  // The report list starts with 0, 1, 3 and 2, then takes one entry per recipe ID: 64 entries in
  // all. Ids whose BuildDocument fails are left out of docs.
  TReportsToPrint reports{0, 1, 3, 2};
  for (const TTolvaneRecipe *r : meal.Recipes())
    reports << r->RecipeID();
  TMealPrintRun run(job);
  QList<TMealDocument> docs;
  for (const qint64 id : reports)
    if (TMealDocument d; run.BuildDocument(id, d))
      docs << d;

  // Warm the engine once so that neither side pays for its start.
  RawPdfs(docs.mid(0, 1), dir.path());

  TdlgPrintStatus status;
  const QString pdf = dir.filePath(QStringLiteral("set.pdf"));
  QElapsedTimer t;
  t.start();
  // The program's run is timed on its own, before the twin processes the same documents.
  const bool ok = run.PrintToPdf(reports, pdf, status);
  const double set = t.elapsed() / 1000.0;
  const double rawSet = RawPdfs(docs, dir.path());
  int rawPages = 0;
  // Pages are summed over every file the twin wrote. The sum is then compared with the page count
  // of the single set file.
  for (int i = 1; i <= docs.size(); ++i)
    rawPages += PdfPages(QDir(dir.path()).filePath(QStringLiteral("raw%1.pdf").arg(i)));
  std::printf("PDF of the set, %lld documents: %.2f s (%s, %d pages in one file); raw twin %.2f s (%d pages in %lld files)\n",
              static_cast<long long>(docs.size()), set, ok ? "written" : "FAILED", PdfPages(pdf), rawSet, rawPages,
              static_cast<long long>(docs.size()));
}

} // namespace

int main(int argc, char **argv) {
  // Both variables are set before QApplication is constructed. The offscreen platform is used only
  // when the caller has not chosen a platform, so the bench can run without a display.
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  const QApplication app(argc, argv);
  benchdata::InstallConsoleUi();
  Run();
  return 0;
}
