// The plain-text recipe card.
#include "model/classRecipeUtils.h"
#include "exchangeTestUtil.h"
#include "exchange/textCard.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vlk;
using namespace exchangetest;

namespace {

QByteArray ExpectedFile(const QString &aName) {
  QFile f(QStringLiteral(TOLV_EXCHANGE_TEST_DATA "/") + aName);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << aName.toStdString();
  return f.readAll();
}

QStringList CardLines(const TTolvaneRecipe &r) {
  QStringList lines = RecipeTextCard(r).split("\r\n");
  EXPECT_EQ(lines.last(), ""); // every line ends with CR LF
  lines.removeLast();
  return lines;
}

} // namespace

TEST(TextCard, FixtureRecipeMatchesTheStoredCardByteForByte) {
  TTolvaneRecipe r;
  FillRecipe(r, "Beef Stew");
  r.SetCategoryName("Main Dishes");
  r.SetCholesterol(95);
  r.SetFat(12.25);
  r.SetSodium(1234.5);
  r.ShowFormatted = true;
  QTemporaryDir dir;
  const QString file = dir.filePath("card.txt");
  QString error;
  ASSERT_TRUE(WriteTextCardFile(r, file, error)) << error.toStdString();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toStdString(), ExpectedFile("beef_stew_card.txt").toStdString());
}

TEST(TextCard, MetricColumnsAreNarrower) {
  TTolvaneRecipe r;
  r.Ingredients().Add(Line("Flour", 2, 0.5));
  r.UseMetric = true;
  const QStringList metric = CardLines(r);
  EXPECT_EQ(metric.at(6), "   " + QString("Ingredients").leftJustified(60) + QString("Weight").leftJustified(19) + "Measure");
  EXPECT_EQ(metric.at(8).indexOf(FormatVolume(true, false, false, 0.5)), 3 + 60 + 17 + 1) << metric.at(8).toStdString();
  r.UseMetric = false;
  EXPECT_EQ(CardLines(r).at(6), "   " + QString("Ingredients").leftJustified(60) + QString("Weight").leftJustified(22) + "Measure");
}

TEST(TextCard, NumbersAreNeverCut) {
  TTolvaneRecipe r;
  r.SetCalories(1234.5);
  r.SetCalcium(5);
  const QStringList lines = CardLines(r);
  const QString calories = lines.at(lines.size() - 3);
  EXPECT_TRUE(calories.startsWith("Calories:       1234.5 cal  Fat:")) << calories.toStdString();
  EXPECT_TRUE(lines.at(lines.size() - 2).startsWith("Calcium:            5 mg  ")) << lines.at(lines.size() - 2).toStdString();
}

TEST(TextCard, NoMethodOrNotesBlockWhenEmptyAndCountMeasures) {
  TTolvaneRecipe r;
  r.Ingredients().Add(Line("Eggs", 0, 12, "EA"));
  r.Ingredients().Add(Line("Bay leaves", 0, 0, "EA"));
  const QStringList lines = CardLines(r);
  EXPECT_FALSE(lines.contains("Method:"));
  EXPECT_FALSE(lines.contains("Notes:"));
  ASSERT_EQ(lines.size(), 8 + 2 + 1 + 3);
  EXPECT_TRUE(lines.at(8).endsWith(" 12 EA")) << lines.at(8).toStdString();
  EXPECT_TRUE(lines.at(9).endsWith(QString(" ").repeated(1))) << lines.at(9).toStdString();
  EXPECT_FALSE(lines.at(9).contains("EA"));
  EXPECT_EQ(lines.at(10), ""); // the nutrient block follows after one empty line
  EXPECT_TRUE(lines.at(11).startsWith("Calories:"));
}
