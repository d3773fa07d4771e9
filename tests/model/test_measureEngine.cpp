/*
 * Pins the exact text of the kitchen-measure formatters for volumes in US gallons and weights in
 * pounds, in compact and fixed-column form, and checks that weight texts parse back to their
 * amounts. Each test runs a table of inputs through FormatVolume, FormatWeight, FormatQuantity or
 * the fraction helpers and compares whole strings. Several tables feed values that carry
 * floating-point noise from scaling, to show that near-whole amounts land on the whole unit. The
 * fixture pins US English because the display functions read the default QLocale, and only the
 * locale test switches away from it.
 */
#include "model/classRecipeUtils.h"
#include "model/kitchenMeasures.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vlk;

namespace {

// The display functions follow QLocale(); these tests pin a full-stop locale
// and restore the previous default afterwards.
class MeasureEngine : public ::testing::Test {
protected:
  // SetUp runs after the fixture object is built, so fSaved already holds the earlier default
  // before this line replaces it.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void TearDown() override { QLocale::setDefault(fSaved); }
  // Default-constructed, so it copies the default locale in effect when the fixture was created;
  // TearDown puts it back even after the locale test switches to German.
  QLocale fSaved;
};

// One compact-volume expectation: the unit system, whether a metric volume uses the liquid gallon,
// the amount in US gallons and the exact text.
struct VolumeCase {
  bool metric, liquid;
  double gallons;
  const char *text;
};

TEST_F(MeasureEngine, FormatVolumeCompact) {
  const VolumeCase cases[] = {
      {false, false, 1.3, "1 Gal 1 Qts 12 Tbsp 2 3/8 tsp"},
      {false, false, 0.1, "1 Cup 9 Tbsp 1 13/16 tsp"},
      {false, false, 0.25, "1 Qts"},
      {false, false, 0.005, "1 Tbsp 13/16 tsp"},
      {false, false, 1.0 / 768.0, "1 tsp"},
      {false, false, 0.001302083, "1 tsp"},       // remainder above 0.98 counts as a teaspoon
      {false, false, 0.0, ""},
      {false, false, -1.5, ""},
      {false, false, 0.01 / 768.0, ""},            // only a remainder below 0.03 tsp: no unit word alone
      {false, false, 2.0 + 0.02 / 768.0, "2 Gal"},  // nor after another unit
      {false, false, 0.5 / 768.0, "1/2 tsp"},
      {false, false, 1.0 + 1.0 / 16.0 + 2.0 / 768.0, "1 Gal 1 Cup 2 tsp"},
      {true, true, 1.0, "3 L 785 mL"},
      {true, false, 1.0, "4 L 404 mL"},
      {true, true, 0.25, "946 mL"},
      {true, true, 0.0, ""},
      // Metric parts that are whole up to rounding error count as whole.
      {true, true, 2.3 / 3.785411784, "2 L 300 mL"},
      {true, true, 1.2 / 3.785411784, "1 L 200 mL"},
      {true, true, 2.0 / 3.785411784, "2 L"},
      {true, false, 4.1 / 4.40488377086, "4 L 100 mL"},
  };
  // Each mismatch prints its inputs so a failing row can be told apart from the rest of the table.
  for (const auto &c : cases)
    EXPECT_EQ(FormatVolume(c.metric, c.liquid, false, c.gallons).toStdString(), c.text)
        << "metric " << c.metric << " liquid " << c.liquid << " gallons " << c.gallons;
}

// With formatting on, each US part gets a fixed-width column and absent parts become blanks.
// Amounts that fit are therefore 46 characters wide: "   1 Gal" is followed by 38 blanks for the
// empty Qts, Cup, Tbsp and tsp columns. Metric text is 14 wide, and an empty litre column is
// blanked, as in "        946 mL".
TEST_F(MeasureEngine, FormatVolumeFormattedHasFixedColumns) {
  const QString one = FormatVolume(false, false, true, 1.0);
  EXPECT_EQ(one, QStringLiteral("   1 Gal") + QString(38, QLatin1Char(' ')));
  EXPECT_EQ(one.size(), 46);
  const QString full = FormatVolume(false, false, true, 1.3);
  EXPECT_EQ(full, QStringLiteral("   1 Gal 1 Qts             12 Tbsp 2   3/8 tsp"));
  EXPECT_EQ(FormatVolume(false, false, true, 0.1).size(), 46);
  EXPECT_EQ(FormatVolume(true, true, true, 1.0), QStringLiteral("    3 L 785 mL"));
  EXPECT_EQ(FormatVolume(true, true, true, 0.25), QStringLiteral("        946 mL"));
}

// One compact-weight expectation, with the amount in pounds.
struct WeightCase {
  bool metric, liquid;
  double pounds;
  const char *text;
};

// Pounds come first, then ounces with a sixteenths fraction: 2.3 lb leaves 0.3 lb = 4.8 oz, shown
// as 4 13/16. Metric dry weight uses 0.45359237 kg per pound and cuts the grams, so 2.5 lb is
// 1.13398 kg, shown as "1 Kg 133 gr". Metric liquid weight turns into millilitres: 1 lb shows 473
// mL.
TEST_F(MeasureEngine, FormatWeightCompact) {
  const WeightCase cases[] = {
      {false, false, 2.5, "2 lb 8 oz"},
      {false, false, 2.3, "2 lb 4 13/16 oz"},
      {false, false, 0.03125, "1/2 oz"},
      {false, false, 1.0, "1 lb"},
      {false, false, 2.0 + 0.5 / 16.0, "2 lb  1/2 oz"},  // empty ounce number leaves two blanks
      {false, false, 0.0, ""},
      {false, false, -0.5, ""},
      {false, true, 2.5, "2 lb 8 oz"},                   // liquid alone changes nothing
      {true, false, 2.5, "1 Kg 133 gr"},
      {true, false, 1.0, "453 gr"},
      {true, false, 2.3 / 0.45359237, "2 Kg 300 gr"},    // whole up to rounding error
      {true, true, 1.0, "473 mL"},
      {true, true, 0.001, ""},                           // too small for an ounce fraction: no unreadable " oz"
      {true, true, 2.001, "946 mL"},
      // A remainder that rounds to a whole ounce is carried, not dropped.
      {false, false, 4.996 / 16.0, "5 oz"},
      {false, false, 2.0 + 15.996 / 16.0, "3 lb"},
      {false, false, 1.0 + 7.9999 / 16.0, "1 lb 8 oz"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatWeight(c.metric, c.liquid, false, c.pounds).toStdString(), c.text)
        << "metric " << c.metric << " liquid " << c.liquid << " pounds " << c.pounds;
}

// Weights that fit are 19 wide: four places for the pound number, then a three-wide whole-ounce
// column, the fraction and the unit. So 1 lb pads 12 blanks where the ounces would stand. Metric
// is 14 wide.
TEST_F(MeasureEngine, FormatWeightFormatted) {
  EXPECT_EQ(FormatWeight(false, false, true, 2.3), QStringLiteral("   2 lb  4 13/16 oz"));
  EXPECT_EQ(FormatWeight(false, false, true, 1.0), QStringLiteral("   1 lb") + QString(9 + 3, QLatin1Char(' ')));
  EXPECT_EQ(FormatWeight(true, false, true, 2.5), QStringLiteral("   1 Kg 133 gr"));
}

// Quantities after scaling carry floating-point noise; the kitchen split
// must read them as the amounts they stand for.
TEST_F(MeasureEngine, KitchenSplitOfScaledValues) {
  // A cup is 1/16 gallon. Each value below is scaled by one factor and back by its inverse, which
  // leaves rounding error in its last bits.
  const double cup = 1.0 / 16.0;
  const double there = 9.0 / 100.0, back = 100.0 / 9.0;
  const struct {
    const char *what;
    double gallons;
    const char *volume;
  } volumes[] = {
      {"1 Cup 100 -> 9 -> 100", cup * there * back, "1 Cup"},
      {"1 Cup 100 -> 7 -> 100", cup * (7.0 / 100.0) * (100.0 / 7.0), "1 Cup"},
      {"1 Gal 1 Cup 100 -> 3 -> 100", (1.0 + cup) * (3.0 / 100.0) * (100.0 / 3.0), "1 Gal 1 Cup"},
      {"11 Tbsp 100 -> 9 -> 100", 11.0 / 256.0 * there * back, "11 Tbsp"},
      {"1 tsp 100 -> 9 -> 100", 1.0 / 768.0 * there * back, "1 tsp"},
      {"5 Gal 100 -> 37 -> 100", 5.0 * 0.37 / 0.37, "5 Gal"},
      {"11 Tbsp and a speck", 11.0 / 256.0 + 1e-7, "11 Tbsp"},
      {"1 Cup and a speck", cup + 1e-7, "1 Cup"},
      {"a speck only", 1e-7, ""},
      {"just below one cup", cup * (1 - 1e-12), "1 Cup"},
  };
  for (const auto &c : volumes) {
    EXPECT_EQ(FormatVolume(false, false, false, c.gallons).toStdString(), c.volume) << c.what;
    const QString wide = FormatVolume(false, false, true, c.gallons);
    // A teaspoon column may appear in the formatted text only where the compact expectation has
    // one, so noise must not open a stray tsp part there either.
    EXPECT_FALSE(wide.contains(QStringLiteral("tsp")) && !QString::fromLatin1(c.volume).contains("tsp")) << c.what;
  }

  const struct {
    const char *what;
    double pounds;
    const char *weight;
  } weights[] = {
      {"1 lb 100 -> 9 -> 100", 1.0 * there * back, "1 lb"},
      {"1 lb 8 oz 100 -> 7 -> 100", 1.5 * (7.0 / 100.0) * (100.0 / 7.0), "1 lb 8 oz"},
      {"1 lb and a speck", 1.0 + 1e-9, "1 lb"},
      {"1 lb less a speck", 1.0 - 1e-12, "1 lb"},
      {"3 oz and a speck", 3.0 / 16.0 + 1e-8, "3 oz"},
      {"a speck only", 1e-9, ""},
  };
  // The weight cases also check that the shown text reads back near the amount it came from.
  for (const auto &c : weights) {
    const QString text = FormatWeight(false, false, false, c.pounds);
    EXPECT_EQ(text.toStdString(), c.weight) << c.what;
    // What is shown can be read back.
    EXPECT_NO_THROW(ParseWeight(text)) << c.what;
    // The tolerance is a tenth of an ounce, 1/160 lb, which is wider than one sixteenth-ounce step
    // of the shown fraction.
    EXPECT_NEAR(ParseWeight(text), c.pounds, 1.0 / 16.0 / 10.0) << c.what;
  }
}

// Amounts typed into the kitchen fields and then scaled: the teaspoon field's
// stored factor lies 2.6e-7 (relative) below a true teaspoon, so 2 tsp x3 falls
// just short of 2 Tbsp. The page and the fields must both show the ladder's
// unit, not "1 Tbsp 3 tsp".
TEST_F(MeasureEngine, FieldAmountsScaledLandOnTheNextUnit) {
  const struct {
    const char *field;  // teaspoon or ounce field text
    bool weight;
    double factor;
    const char *text;
    // The expected gallon-side fields of the split; by these cases the fourth counts cups and the
    // fifth tablespoons, while teaspoons go to small.
    TGallonFields fields;  // volumes only
    const char *small;     // teaspoon or ounce field after scaling
    int lb;                // weights only
  } cases[] = {
      {"2", false, 3.0, "2 Tbsp", {0, 0, 0, 0, 2}, "0", 0},
      {"1", false, 3.0, "1 Tbsp", {0, 0, 0, 0, 1}, "0", 0},
      {"1 1/2", false, 2.0, "1 Tbsp", {0, 0, 0, 0, 1}, "0", 0},
      {"2", false, 24.0, "1 Cup", {0, 0, 0, 1, 0}, "0", 0},
      {"2 1/2", false, 1.2, "1 Tbsp", {0, 0, 0, 0, 1}, "0", 0},
      {"1 1/2", false, 3.0, "1 Tbsp 1 1/2 tsp", {0, 0, 0, 0, 1}, "1 1/2", 0},
      {"8", true, 2.0, "1 lb", {}, "0", 1},
      {"4", true, 4.0, "1 lb", {}, "0", 1},
      {"12", true, 4.0 / 3.0, "1 lb", {}, "0", 1},
      {"2 1/2", true, 6.4, "1 lb", {}, "0", 1},
      {"10", true, 3.0, "1 lb 14 oz", {}, "14", 1},
  };
  // Each field text is read as typed and multiplied by the factor, and the result must reach the
  // next unit in every view: compact text, FormatQuantity's MSR text, the field split and the
  // small-unit field. Worked: 2 tsp x 3 is 6 tsp, which must show as 2 Tbsp with a teaspoon field
  // of 0; 10 oz x 3 is 30 oz, which is 1 lb 14 oz.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.field) + (c.weight ? " oz x" : " tsp x") + std::to_string(c.factor));
    if (c.weight) {
      // The pound field is 0, so only the ounce text carries the amount.
      const double pounds = ReadPoundFields(0, QString::fromLatin1(c.field)) * c.factor;
      EXPECT_EQ(FormatWeight(false, false, false, pounds).toStdString(), c.text);
      EXPECT_EQ(WholePounds(pounds), c.lb);
      EXPECT_EQ(OunceText(pounds).toStdString(), c.small);
    } else {
      // The five gallon-side fields are 0, so only the teaspoon text carries the amount.
      const double gallons = ReadGallonFields(0, 0, 0, 0, 0, QString::fromLatin1(c.field)) * c.factor;
      EXPECT_EQ(FormatVolume(false, false, false, gallons).toStdString(), c.text);
      EXPECT_EQ(FormatQuantity(QStringLiteral("MSR"), false, false, gallons).toStdString(), c.text);
      EXPECT_EQ(SplitGallons(gallons), c.fields);
      EXPECT_EQ(TeaspoonText(gallons).toStdString(), c.small);
    }
  }
  // A half teaspoon on a large amount is no rounding error and stays.
  EXPECT_EQ(FormatVolume(false, false, false, 1000.0 + 0.5 / 768.0).toStdString(), "1000 Gal 1/2 tsp");
  // Relative to 10000 lb the half ounce is about 3e-6, far above the 1e-9 speck on 1 lb that the
  // split drops.
  EXPECT_EQ(FormatWeight(false, false, false, 10000.0 + 0.5 / 16.0).toStdString(), "10000 lb  1/2 oz");
}

TEST_F(MeasureEngine, WeightTextsReadBack) {
  // These amounts hit the empty text (0.001 lb), a lone fraction, noise just above a whole pound,
  // a half-ounce remainder and large values.
  for (double p : {0.001, 0.03125, 0.3, 1.0, 1.0 + 1e-10, 2.0 + 0.5 / 16.0, 2.3, 15.999, 123.456, 12345.5}) {
    const QString text = FormatWeight(false, false, false, p);
    SCOPED_TRACE(text.toStdString());
    EXPECT_NO_THROW(ParseWeight(text));
    // Worked: 0.001 lb shows "" and reads back as 0. That is off by 0.001 lb, inside the 0.00625
    // lb allowed.
    EXPECT_NEAR(ParseWeight(text), p, 1.0 / 16.0 * 0.1 + 1e-9);
  }
}

// A part wider than its column widens the line; no digit is dropped.
TEST_F(MeasureEngine, FormattedColumnsWidenForLargeAmounts) {
  // 12345 needs five digits where the pound column holds four, so the column grows and no digit is
  // cut; simplified() collapses the padding so only the parts are compared.
  const QString weight = FormatWeight(false, false, true, 12345.5);
  EXPECT_TRUE(weight.contains(QStringLiteral("12345 lb"))) << weight.toStdString();
  EXPECT_EQ(weight.simplified(), QStringLiteral("12345 lb 8 oz"));
  // This is 12345 kg given in pounds; converting back lands within rounding of a whole kilogram,
  // so no gram part is shown.
  EXPECT_EQ(FormatWeight(true, false, true, 12345.0 / 0.45359237).simplified(), QStringLiteral("12345 Kg"));
  EXPECT_EQ(FormatVolume(false, false, true, 1234567.25).simplified(), QStringLiteral("1234567 Gal 1 Qts"));
  EXPECT_EQ(FormatVolume(true, true, true, 1000000.0 / 3.785411784).simplified(), QStringLiteral("1000000 L"));
  // Amounts that fit keep the fixed width.
  EXPECT_EQ(FormatWeight(false, false, true, 2.3).size(), 19);
  EXPECT_EQ(FormatVolume(false, false, true, 0.1).size(), 46);
}

// FractionHundredths maps each of the seventeen known texts, sixteenths plus 1/3 and 2/3, to the
// hundredths in the table and ignores surrounding blanks. FractionText maps those hundredths back,
// so each text round-trips.
TEST_F(MeasureEngine, FractionTablesRoundTripAndRanges) {
  const struct {
    const char *text;
    int hundredths;
  } table[] = {{"1/16", 6},  {"1/8", 13},  {"3/16", 19},  {"1/4", 25},  {"5/16", 31},  {"1/3", 33},
               {"3/8", 38},  {"7/16", 44}, {"1/2", 50},   {"9/16", 56}, {"5/8", 63},   {"2/3", 66},
               {"11/16", 69}, {"3/4", 75}, {"13/16", 81}, {"7/8", 88},  {"15/16", 94}};
  for (const auto &e : table) {
    EXPECT_EQ(FractionHundredths(QString::fromLatin1(e.text)), e.hundredths) << e.text;
    EXPECT_EQ(FractionHundredths(QStringLiteral("  %1 ").arg(QLatin1String(e.text))), e.hundredths) << e.text;
    EXPECT_EQ(FractionText(FractionHundredths(QString::fromLatin1(e.text))).toStdString(), e.text);
  }
  // Any other text gives 0: an empty text, an unlisted fraction such as 1/5, an unreduced 2/4, a
  // word, or a blank inside the fraction.
  for (const char *t : {"", "1/5", "2/4", "half", "1 /2"})
    EXPECT_EQ(FractionHundredths(QString::fromLatin1(t)), 0) << t;

  // Range borders.
  const struct {
    int h;
    const char *text;
  } ranges[] = {{2, ""},      {3, "1/16"},  {9, "1/16"},  {10, "1/8"},   {16, "1/8"},   {17, "3/16"},
                {21, "3/16"}, {22, "1/4"},  {28, "1/4"},  {29, "5/16"},  {32, "5/16"},  {33, "1/3"},
                {35, "1/3"},  {36, "3/8"},  {40, "3/8"},  {41, "7/16"},  {46, "7/16"},  {47, "1/2"},
                {53, "1/2"},  {54, "9/16"}, {58, "9/16"}, {59, "5/8"},   {64, "5/8"},   {65, "2/3"},
                {67, "2/3"},  {68, "11/16"}, {71, "11/16"}, {72, "3/4"}, {77, "3/4"},   {78, "13/16"},
                {84, "13/16"}, {85, "7/8"}, {91, "7/8"},  {92, "15/16"}, {99, "15/16"}, {100, ""},
                {0, ""},      {-5, ""},     {1000, ""}};
  // Each fraction owns a band of hundredths around its value, and the bands meet without gaps from
  // 3 to 99; 1/3 and 2/3 get narrow bands, 33 to 35 and 65 to 67. Below 3, from 100 up, and for
  // negatives the text is empty.
  for (const auto &r : ranges)
    EXPECT_EQ(FractionText(r.h).toStdString(), r.text) << r.h;
}

TEST_F(MeasureEngine, FractionOfRoundsInDoubles) {
  const struct {
    double r;
    int hundredths;
    const char *text;
  } cases[] = {{0.4, 40, "3/8"},   {0.8, 80, "13/16"}, {0.02, 2, ""},    {0.29, 28, "1/4"},
               {0.125, 12, "1/8"}, {0.994, 99, "15/16"}, {0.995, 100, ""}, {0.0, 0, ""}};
  for (const auto &c : cases) {
    EXPECT_EQ(FractionHundredthsOf(c.r), c.hundredths) << c.r;
    EXPECT_EQ(FractionOf(c.r).toStdString(), c.text) << c.r;
  }
  // NaN and a value as large as 1e300 give an empty string, not a fraction.
  EXPECT_EQ(FractionOf(std::numeric_limits<double>::quiet_NaN()), QString());
  EXPECT_EQ(FractionOf(1e300), QString());
}

// FormatQuantity picks the text by measure type. Exactly "MSR" means gallons shown as a volume,
// using the dry gallon in metric; "WT" after trimming means pounds shown as a weight; a blank type
// gives nothing; any other type prints the number and then the type as given. Worked: 0.25 dry
// gallon is 1.101 L, shown as "1 L 101 mL".
TEST_F(MeasureEngine, FormatQuantityByType) {
  const struct {
    const char *type;
    bool metric;
    double amount;
    const char *text;
  } cases[] = {{"each", false, 12, "12 each"},
               {"", false, 12, ""},
               {"   ", false, 12, ""},
               {"MSR", false, 0.25, "1 Qts"},
               {"MSR", true, 0.25, "1 L 101 mL"},   // not liquid: dry gallon
               {" MSR", false, 0.25, "0.25  MSR"},  // "MSR" is compared exactly
               {" WT ", false, 2.5, "2 lb 8 oz"},   // "WT" is compared trimmed
               {"wt", false, 2.5, "2.5 wt"},
               {"can", false, 1.5, "1.5 can"}};
  for (const auto &c : cases)
    EXPECT_EQ(FormatQuantity(QString::fromLatin1(c.type), c.metric, false, c.amount).toStdString(), c.text)
        << c.type;
}

// Display calls follow the default locale unless they are given TFormatSettings::Stored(), which
// uses a full stop both for writing and for ParseWeight.
TEST_F(MeasureEngine, DisplayedNumbersFollowTheUserLocaleStoredOnesDoNot) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(FormatQuantity(QStringLiteral("each"), false, false, 1.5), QStringLiteral("1,5 each"));
  EXPECT_EQ(FormatQuantity(QStringLiteral("each"), false, false, 1.5, TFormatSettings::Stored()),
            QStringLiteral("1.5 each"));
  EXPECT_DOUBLE_EQ(ParseWeight(QStringLiteral("1,5 lb")), 1.5);
  EXPECT_DOUBLE_EQ(ParseWeight(QStringLiteral("1.5 lb"), TFormatSettings::Stored()), 1.5);
  // Under German a full stop is not the decimal mark, so the default parse rejects the text with
  // EConvertError instead of misreading it.
  EXPECT_THROW(ParseWeight(QStringLiteral("1.5 lb")), EConvertError);
}

// The weight text is parsed and shown as a metric liquid: 1 lb becomes 473 mL and 8 oz becomes 236
// mL. Blank input gives an empty string, and unreadable text throws just as ParseWeight does.
TEST_F(MeasureEngine, LiquidWeightToMetricVolume) {
  EXPECT_EQ(LiquidWeightToMetricVolume(QStringLiteral("1 lb"), true), QStringLiteral("473 mL"));
  EXPECT_EQ(LiquidWeightToMetricVolume(QStringLiteral("8 oz"), true), QStringLiteral("236 mL"));
  EXPECT_EQ(LiquidWeightToMetricVolume(QStringLiteral("  "), true), QString());
  EXPECT_THROW(LiquidWeightToMetricVolume(QStringLiteral("lb 3 oz"), true), EConvertError);
}

// ParseWeight accepts lb, lbs, lb. and oz in any case, with or without blanks, a blank or hyphen
// before a fraction, and decimals. A number without a unit after it is ignored, and an unknown
// fraction reads 0. Worked: "2 lb. 4 1/2 oz" is 2 + 4.5/16 = 2.28125, and "1/3 lb" reads 0.33, the
// hundredths stored for 1/3.
TEST_F(MeasureEngine, ParseWeightSpellings) {
  const struct {
    const char *text;
    double pounds;
  } cases[] = {{"2 lbs 8 oz", 2.5},
               {"1 1/2 lb", 1.5},
               {"1-1/2 lb", 1.5},
               {"3/4 lb", 0.75},
               {"8 oz", 0.5},
               {"2 lb. 4 1/2 oz", 2.28125},
               {"12 OZ", 0.75},
               {"1/3 lb", 0.33},
               {"2 lbs. 8 oz", 2.5},
               {"2lb8oz", 2.5},
               {"  2.25 LB  ", 2.25},
               {"", 0.0},
               {"   ", 0.0},
               {"5", 0.0},          // neither unit: nothing is read
               {"2 lb 3", 2.0},     // a number without "oz" is not read
               {"1 5/9 lb", 1.0}};  // unknown fraction counts as 0
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(ParseWeight(QString::fromLatin1(c.text)), c.pounds) << c.text;
}

// Each of these throws EConvertError: an unreadable number before a unit, a unit with no number, a
// negative, an overflowing or non-finite value, or a comma under the US locale.
TEST_F(MeasureEngine, ParseWeightRejectsUnreadableNumbers) {
  for (const char *t : {"lb 3 oz", "oz", "abc lb", "2 lb x oz", "-2 lb", "1e999 lb", "nan lb", "inf oz", "1,5 lb"})
    EXPECT_THROW(ParseWeight(QString::fromLatin1(t)), EConvertError) << t;
  // Results stay finite even where the sum would overflow.
  EXPECT_THROW(ParseWeight(QStringLiteral("1.7e308 lb 1.7e308 oz")), EConvertError);
}

} // namespace
