#include "model/kitchenMeasures.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <limits>

using namespace vlk;

namespace {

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
  EXPECT_EQ(SplitGallons(1e30).Gal, std::numeric_limits<int>::max());
}

// The fields of scaled amounts: noise next to a whole teaspoon or ounce must
// not show as "15 Tbsp 2 15/16" or as "15 15/16" oz with a pound too few.
TEST(KitchenMeasures, FieldsOfScaledValues) {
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
  EXPECT_DOUBLE_EQ(GallonsFromFields(0, 3, 1, 1, 2, QStringLiteral("0")), 0.75 + 0.125 + 0.0625 + 0.0078125);
  for (const char *t : {"1.5", "x", "a 1/2", "1 tsp", "99999999999"})
    EXPECT_THROW(GallonsFromFields(0, 0, 0, 0, 0, QString::fromLatin1(t)), EConvertError) << t;
}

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

} // namespace
