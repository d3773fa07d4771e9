/*
 * Checks the kitchen unit conversions in both directions. Gallon amounts are split into whole
 * fields and a teaspoon text, and pounds into whole pounds and an ounce text. Field values read
 * back into gallons and pounds, and reading rejects text it cannot parse. The tests also cover the
 * fixed lists of fraction texts and a stricter pair of readers that accept only fractions from
 * those lists. Each case pairs an input with the split or text the functions must give.
 */
#include "model/kitchenMeasures.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace vlk;

namespace {

// 1.3 gal gives 1 gal and 0.25 (one quarter). The remaining 0.05 gal is 12.8 at 1/256 each, so 12
// whole, and the leftover 0.8 of that unit is 2.4 tsp, which shows as 2 3/8. Zero, negative and
// NaN amounts give empty fields and "0".
TEST(KitchenMeasures, SplitGallonsAndTeaspoonText) {
  const struct {
    double gallons;
    TGallonFields fields;
    const char *tsp;
  } cases[] = {
      {1.3, {1, 1, 0, 0, 12}, "2 3/8"},
      {0.1, {0, 0, 0, 1, 9}, "1 13/16"},
      {0.25, {0, 1, 0, 0, 0}, "0"},
      {0.0, {}, "0"},
      {-2.0, {}, "0"},
      {0.5 / 768.0, {}, "1/2"},
      {0.999 / 768.0, {}, "1"},  // a remainder that rounds to a whole teaspoon is carried
      {std::numeric_limits<double>::quiet_NaN(), {}, "0"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(SplitGallons(c.gallons), c.fields) << c.gallons;
    EXPECT_EQ(TeaspoonText(c.gallons).toStdString(), c.tsp) << c.gallons;
  }
  // An amount far beyond int range is clamped to the largest int gallons.
  EXPECT_EQ(SplitGallons(1e30).Gal, std::numeric_limits<int>::max());
}

// The fields of scaled amounts: noise next to a whole teaspoon or ounce must
// not show as "15 Tbsp 2 15/16" or as "15 15/16" oz with a pound too few.
TEST(KitchenMeasures, FieldsOfScaledValues) {
  // Multiplying by 9/100 and then by 100/9 leaves rounding noise. The expected fields show that
  // noise snapped to the nearest whole unit instead of leaving a near-full fraction.
  const double there = 9.0 / 100.0, back = 100.0 / 9.0;
  const struct {
    double gallons;
    TGallonFields fields;
    const char *tsp;
  } volumes[] = {
      {1.0 / 16.0 * there * back, {0, 0, 0, 1, 0}, "0"},
      {(1.0 / 16.0) * (1 - 1e-12), {0, 0, 0, 1, 0}, "0"},
      {(2.0 + 1.0 / 768.0) * (1 + 1e-12), {2, 0, 0, 0, 0}, "1"},
      {11.0 / 256.0 * there * back, {0, 0, 0, 0, 11}, "0"},
  };
  for (const auto &c : volumes) {
    EXPECT_EQ(SplitGallons(c.gallons), c.fields) << c.gallons;
    EXPECT_EQ(TeaspoonText(c.gallons).toStdString(), c.tsp) << c.gallons;
  }
  const struct {
    double pounds;
    int lb;
    const char *oz;
  } weights[] = {{1.0 * there * back, 1, "0"}, {1.0 - 1e-12, 1, "0"}, {2.5 * (1 - 1e-13), 2, "8"}};
  for (const auto &c : weights) {
    EXPECT_EQ(WholePounds(c.pounds), c.lb) << c.pounds;
    EXPECT_EQ(OunceText(c.pounds).toStdString(), c.oz) << c.pounds;
  }
}

TEST(KitchenMeasures, GallonsFromFields) {
  // The expected sum counts the teaspoon field at 0.001302083 per teaspoon, with 3/8 counted as
  // 0.38 of that.
  EXPECT_NEAR(GallonsFromFields(1, 1, 0, 0, 12, QStringLiteral("2 3/8")), 1.2999739575, 1e-10);
  EXPECT_DOUBLE_EQ(GallonsFromFields(1, 1, 0, 0, 12, QStringLiteral("2 3/8")),
                   1.0 + 0.25 + 12 * 0.00390625 + 2 * 0.001302083 + 0.38 * 0.001302083);
  const struct {
    const char *tsp;
    double gallons;
  } cases[] = {{"0", 0.0},
               {"1", 0.001302083},          // the stored factor, not 1/768
               {" 3/8 ", 0.38 * 0.001302083},
               {"2 1/2", 2.5 * 0.001302083},
               {"2 5/9", 2 * 0.001302083},  // unknown fraction counts as 0
               {"", 0.0}};                  // an emptied field is no teaspoons
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(GallonsFromFields(0, 0, 0, 0, 0, QString::fromLatin1(c.tsp)), c.gallons) << c.tsp;
  // The second to fifth fields weigh 0.25, 0.125, 0.0625 and 0.00390625 gallon each; here 3, 1, 1
  // and 2 of them.
  EXPECT_DOUBLE_EQ(GallonsFromFields(0, 3, 1, 1, 2, QStringLiteral("0")), 0.75 + 0.125 + 0.0625 + 0.0078125);
  // Decimals, letters, unit words and numbers too large for a field all throw EConvertError
  // instead of reading as zero.
  for (const char *t : {"1.5", "x", "a 1/2", "1 tsp", "99999999999"})
    EXPECT_THROW(GallonsFromFields(0, 0, 0, 0, 0, QString::fromLatin1(t)), EConvertError) << t;
}

// 2.3 lb is 2 lb and 4.8 oz, which shows as 4 13/16. Reading back counts 13/16 as 0.81, so the
// result is 2.300625 rather than 2.3. A unit word "OZ" is accepted, and a negative pound field
// adds nothing.
TEST(KitchenMeasures, WholePoundsOunceTextAndBack) {
  const struct {
    double pounds;
    int lb;
    const char *oz;
  } cases[] = {{2.3, 2, "4 13/16"}, {2.5, 2, "8"},     {0.03125, 0, "1/2"}, {1.0, 1, "0"},
               {0.0, 0, "0"},        {-3.5, 0, "0"},    {4.996 / 16.0, 0, "5"}};
  for (const auto &c : cases) {
    EXPECT_EQ(WholePounds(c.pounds), c.lb) << c.pounds;
    EXPECT_EQ(OunceText(c.pounds).toStdString(), c.oz) << c.pounds;
  }
  EXPECT_DOUBLE_EQ(PoundsFromFields(2, QStringLiteral("4 13/16")), 2.300625);
  EXPECT_DOUBLE_EQ(PoundsFromFields(1, QStringLiteral("3 1/2")), 1.21875);
  EXPECT_DOUBLE_EQ(PoundsFromFields(1, QStringLiteral("8 OZ")), 1.5);
  EXPECT_DOUBLE_EQ(PoundsFromFields(-4, QStringLiteral("8")), 0.5);
  EXPECT_DOUBLE_EQ(PoundsFromFields(3, QStringLiteral("  ")), 3.0);  // an emptied field is no ounces
  for (const char *t : {"x", "1 1/2 lb", "2..5"})
    EXPECT_THROW(PoundsFromFields(0, QString::fromLatin1(t)), EConvertError) << t;
}

TEST(KitchenMeasures, FieldTexts) {
  const QStringList &oz = OunceTexts();
  // 288 texts means 18 per whole ounce, from "0" up to "15 15/16", including thirds such as 1/3 at
  // index 6.
  ASSERT_EQ(oz.size(), 288);
  EXPECT_EQ(oz.first(), "0");
  EXPECT_EQ(oz[1], "1/16");
  EXPECT_EQ(oz[6], "1/3");
  EXPECT_EQ(oz[17], "15/16");
  EXPECT_EQ(oz[18], "1");
  EXPECT_EQ(oz[19], "1 1/16");
  EXPECT_EQ(oz.last(), "15 15/16");
  const QStringList &tsp = TeaspoonTexts();
  // The teaspoon list is the first 54 ounce texts, three whole numbers' worth.
  ASSERT_EQ(tsp.size(), 54);
  EXPECT_EQ(tsp.last(), "2 15/16");
  EXPECT_EQ(tsp, oz.mid(0, 54));
  // Every listed text reads back, each one more than the one before it.
  double lastLb = -1, lastGal = -1;
  for (const QString &t : oz) {
    const double lb = ReadPoundFields(0, t);
    EXPECT_GT(lb, lastLb) << t.toStdString();
    lastLb = lb;
  }
  // The largest ounce text still reads below one pound.
  EXPECT_LT(lastLb, 1.0);
  for (const QString &t : tsp) {
    const double gal = ReadGallonFields(0, 0, 0, 0, 0, t);
    EXPECT_GT(gal, lastGal) << t.toStdString();
    lastGal = gal;
  }
}

// The field readers refuse a fraction the lists do not hold, which the plain
// conversions would count as nothing; anything else reads as they read it.
template <class F>
std::optional<double> Reads(F &&aRead) {
  // Turns a refusal into nullopt, so a refused read and a plain conversion can be compared as
  // values.
  try {
    return aRead();
  } catch (const EConvertError &) {
    return std::nullopt;
  }
}

// A refused text is one the plain conversion would accept with a fraction outside the lists. Every
// other text, including one both reject such as "x", must give the same result in both.
TEST(KitchenMeasures, FieldReadersRefuseUnlistedFractions) {
  const struct {
    const char *text;
    bool refused;
  } ounces[] = {{"3 5/9", true},  {"3-5/9", true},  {"5/9 oz", true}, {"5/9", true},         {"3 1/3", false},
                {"3-1/2", false}, {"1/2 oz", false}, {"", false},      {"1 lb 5/9 oz", false}, {"x", false}};
  for (const auto &c : ounces) {
    const QString t = QString::fromLatin1(c.text);
    const auto plain = Reads([&] { return PoundsFromFields(1, t); });
    EXPECT_EQ(Reads([&] { return ReadPoundFields(1, t); }), c.refused ? std::nullopt : plain) << c.text;
  }
  const struct {
    const char *text;
    bool refused;
  } teaspoons[] = {{"2 5/9", true}, {"5/9", true}, {"2 1/2", false}, {"1/3", false}, {"", false}, {"x", false}};
  for (const auto &c : teaspoons) {
    const QString t = QString::fromLatin1(c.text);
    const auto plain = Reads([&] { return GallonsFromFields(1, 0, 0, 0, 0, t); });
    EXPECT_EQ(Reads([&] { return ReadGallonFields(1, 0, 0, 0, 0, t); }), c.refused ? std::nullopt : plain) << c.text;
  }
}

} // namespace
