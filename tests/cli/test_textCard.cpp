// The command line's text card is the window's "Export to Text" card, and
// every output that shows quantities follows the kitchen's metric option
// unless --metric or --us says otherwise.
#include "cliTestKitchen.h"

#include "cookbook/cookbook.h"
#include "exchange/textCard.h"
#include "model/recipeHtml.h"
#include "qstringPrint.h"
#include "testFiles.h"

#include <QDir>
#include <QTemporaryDir>

using namespace clitest;

namespace {

// The card the window writes for a recipe tab of the kitchen.
QByteArray WindowCard(tolvtest::TScratchKitchen &aK, qint64 aId, bool aMetric) {
  vlk::TTolvaneRecipe r;
  EXPECT_TRUE(aK.rec.FetchRecipe(r, aId));
  EXPECT_TRUE(vlk::PrepareRecipePage(aK.sys, r, aMetric).isEmpty());
  r.ShowFormatted = true;
  QTemporaryDir dir;
  QString error;
  EXPECT_TRUE(vlk::WriteTextCardFile(r, dir.filePath("card.txt"), error)) << error.toStdString();
  return tolvtest::FileBytes(dir.filePath("card.txt"));
}

QByteArray ExportedCard(const QStringList &aExtra) {
  QTemporaryDir out;
  const TToolRun run = Tolv(QStringList{"export", "Kitchen/Breads", "--text", "-o", out.path()} + aExtra);
  EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
  const QStringList files = QDir(out.path()).entryList(QDir::Files);
  EXPECT_EQ(files.size(), 1);
  return files.isEmpty() ? QByteArray() : tolvtest::FileBytes(QDir(out.path()).filePath(files.first()));
}

TEST_F(CliKitchen, TextCardIsTheWindowsAndFollowsTheKitchensMetricOption) {
  const QByteArray us = WindowCard(k, bread, false), metric = WindowCard(k, bread, true);
  ASSERT_NE(us, metric);
  struct TCase {
    bool KitchenMetric;
    QStringList Flags;
    bool Metric;
  } cases[] = {
      {false, {}, false}, {false, {"--metric"}, true}, {true, {}, true}, {true, {"--us"}, false},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE((c.KitchenMetric ? "metric kitchen " : "US kitchen ") + c.Flags.join(' ').toStdString());
    vlk::TAppOptions options = k.sys.ReadOptions();
    options.UseMetric = c.KitchenMetric;
    ASSERT_TRUE(k.sys.WriteOptions(options));
    const QByteArray window = c.Metric ? metric : us;
    EXPECT_EQ(ExportedCard(c.Flags), window);
    const TToolRun shown = Tolv(QStringList{"show", QString::number(bread)} + c.Flags);
    EXPECT_EQ(shown.Out.toUtf8(), QByteArray(window).replace("\r\n", "\n"));
    // The page (and the PDF made of it) follows the same choice.
    vlk::TTolvaneRecipe r;
    ASSERT_TRUE(k.rec.FetchRecipe(r, bread));
    ASSERT_TRUE(vlk::PrepareRecipePage(k.sys, r, c.Metric).isEmpty());
    const TToolRun page = Tolv(QStringList{"show", QString::number(bread), "--format", "html"} + c.Flags);
    EXPECT_TRUE(page.Out.contains(vlk::IngredientRowsHtml(r.Ingredients(), c.Metric))) << page.Out.toStdString();
  }
}

} // namespace
