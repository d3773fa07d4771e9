// Titles that look like format patterns, or hold a NUL, through every
// output that shows them: each comes out as the user wrote it (the NUL
// dropped everywhere alike, as XML cannot carry it).
#include "cliTestKitchen.h"

#include "cookbook/cookbook.h"
#include "qstringPrint.h"
#include "storage/taskStore.h"
#include "testFiles.h"

#include <QDir>
#include <QTemporaryDir>

using namespace clitest;

namespace {

const QString kPatterns = QStringLiteral("Stew %1 %2 %n ${HOME} {0} %L1");

TEST_F(CliKitchen, TitlesAreNeverFormatPatterns) {
  const QString withNul = QStringLiteral("Nul") + QChar(0) + QStringLiteral("Stew %1");
  const QString nulShown = QStringLiteral("NulStew %1");
  const qint64 patterns = Recipe(kPatterns, soups, QStringLiteral("P-1"));
  const qint64 nul = Recipe(withNul, soups, QStringLiteral("P-2"));
  for (const QString &caption : {kPatterns, withNul}) {
    vlk::TDM_Tolvane_Task_Rec t;
    t.task_caption = caption;
    t.task_location = caption;
    t.task_started = QDateTime(QDate(2024, 3, 4), QTime(12, 0), Qt::UTC);
    t.task_finished = t.task_started.addSecs(3600);
    ASSERT_TRUE(k.rec.NewTask(t, false));
  }
  QTemporaryDir out;

  struct TOutput {
    QString What;
    QString Text;
  };
  QList<TOutput> outputs;
  const auto run = [&](const QString &aWhat, const QStringList &aArgs) {
    const TToolRun r = Tolv(aArgs);
    EXPECT_EQ(r.Code, 0) << aWhat.toStdString() << ": " << r.Err.toStdString();
    if (aArgs.first() != "export" && aArgs.first() != "ical") // those list file names
      outputs << TOutput{aWhat, r.Out};
  };
  for (const qint64 id : {patterns, nul})
    for (const char *format : {"text", "html", "json"})
      run(QStringLiteral("show --format ") + QLatin1String(format), {"show", QString::number(id), "--format", format});
  run("ls", {"ls", "Kitchen/Soups"});
  run("search", {"search", "Stew"});
  for (const char *format : {"--xml", "--text", "--html"}) {
    const QString dir = out.filePath(QLatin1String(format).mid(2));
    run(QStringLiteral("export ") + QLatin1String(format), {"export", QString::number(patterns), QString::number(nul), format, "-o", dir});
    QString files;
    for (const QString &f : QDir(dir).entryList(QDir::Files))
      files += QString::fromUtf8(tolvtest::FileBytes(QDir(dir).filePath(f)));
    outputs << TOutput{QStringLiteral("files of export ") + QLatin1String(format), files};
  }
  run("ical", {"ical", "--from", "2024-03-01", "--to", "2024-03-07", "-o", out.filePath("week.ics")});
  outputs << TOutput{"iCalendar", QString::fromUtf8(tolvtest::FileBytes(out.filePath("week.ics")))};
  // The cookbook's title page and contents (the PDF's text is compressed).
  vlk::TCookbookOptions book;
  book.Toc = true;
  outputs << TOutput{"cookbook title page", vlk::TitlePageHtml(kPatterns + " " + withNul, 2)};
  outputs << TOutput{"cookbook contents", vlk::TocPageHtml(book, {{kPatterns, {}}, {withNul, {}}}, 0)};

  for (const TOutput &o : std::as_const(outputs)) {
    SCOPED_TRACE(o.What.toStdString());
    // iCalendar escapes commas and semicolons only; none in these titles.
    EXPECT_TRUE(o.Text.contains(kPatterns) || o.Text.contains(nulShown)) << o.Text.left(3000).toStdString();
    EXPECT_FALSE(o.Text.contains(QChar(0))) << "a NUL was written";
    EXPECT_FALSE(o.Text.contains(QDir::homePath() + " {0}")) << "a pattern was filled";
  }
  // Every output that lists both shows both whole.
  for (const TOutput &o : std::as_const(outputs))
    if (o.What == "ls" || o.What.startsWith("files") || o.What == "iCalendar" ||
        o.What == "cookbook title page" || o.What == "cookbook contents") {
      SCOPED_TRACE(o.What.toStdString());
      EXPECT_TRUE(o.Text.contains(kPatterns)) << o.Text.left(3000).toStdString();
      EXPECT_TRUE(o.Text.contains(nulShown)) << o.Text.left(3000).toStdString();
    }
}

} // namespace
