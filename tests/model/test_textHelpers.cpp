/*
 * Checks the text and number helpers: padding, splitting, doubling quotes for SQL, parsing
 * ISO-style date-time text, adding minutes, formatting and parsing floats and ints, and finding
 * unpaired UTF-16 surrogates. Most tests run through a table of cases and tag each failure with
 * its input. Refused input is expected to throw EConvertError.
 */
#include "model/unitStrUtils.h"
#include "model/unitUtilities.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <limits>

using namespace vlk;

namespace {

TEST(TextHelpers, PadLeftPadRightSpaces) {
  const struct {
    const char *text;
    int width;
    const char *left, *right;
  } cases[] = {{"ab", 5, "...ab", "ab..."}, {"abcdef", 3, "abcdef", "abcdef"}, {"", 2, "..", ".."},
               {"ab", 0, "ab", "ab"},       {"ab", -1, "ab", "ab"},          {"abc", 3, "abc", "abc"}};
  // A width at or below the text's length, zero or negative, returns the text unchanged; only a
  // longer width adds fill characters.
  for (const auto &c : cases) {
    EXPECT_EQ(PadLeft(QString::fromLatin1(c.text), c.width, QLatin1Char('.')).toStdString(), c.left);
    EXPECT_EQ(PadRight(QString::fromLatin1(c.text), c.width, QLatin1Char('.')).toStdString(), c.right);
  }
  // The default fill character is a space.
  EXPECT_EQ(PadLeft(QStringLiteral("7"), 3), QStringLiteral("  7"));
  EXPECT_EQ(Spaces(3), QStringLiteral("   "));
  EXPECT_EQ(Spaces(0), QString());
  EXPECT_EQ(Spaces(-4), QString());
}

TEST(TextHelpers, SplitText) {
  const struct {
    const char *delim, *text;
    int max;
    QStringList want;
  } cases[] = {
      {",", "a,b,c", 0, {"a", "b", "c"}},
      {",", "a,,b,", 0, {"a", "", "b", ""}},
      {",", "a,b,c", 2, {"a", "b"}},
      {",", "a,b", 5, {"a", "b"}},
      {",", "abc", 0, {"abc"}},
      {", ", " a, b ,c", 0, {" a", "b ,c"}},   // not trimmed for the split
      {"X", "axbXc", 0, {"axb", "c"}},        // case-sensitive
      {",", "   ", 0, {}},
      {",", "a,b", -1, {}},
      {"", "a,b", 0, {"a,b"}},
  };
  // From the table: a max of 0 means no limit, and a positive max caps the number of pieces. A
  // negative max or whitespace-only text gives an empty list, and an empty delimiter returns the
  // whole text as one piece.
  for (const auto &c : cases)
    EXPECT_EQ(SplitText(QString::fromLatin1(c.delim), QString::fromLatin1(c.text), c.max), c.want)
        << c.delim << "|" << c.text << "|" << c.max;
}

TEST(TextHelpers, SqlQuote) {
  // Each single quote is doubled, and no surrounding quotes are added.
  EXPECT_EQ(SqlQuote(QStringLiteral("it's")), QStringLiteral("it''s"));
  EXPECT_EQ(SqlQuote(QStringLiteral("''")), QStringLiteral("''''"));
  EXPECT_EQ(SqlQuote(QString()), QString());
}

TEST(TextHelpers, IsoTextToDateTime) {
  EXPECT_EQ(IsoTextToDateTime(QStringLiteral("2024-03-05 14:07:09")), PlainDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
  EXPECT_EQ(IsoTextToDateTime(QStringLiteral("2024-03-05")), PlainDateTime(QDate(2024, 3, 5), QTime(0, 0)));
  // Single-digit fields and a 12-hour clock are accepted: 2:07 PM becomes 14:07.
  EXPECT_EQ(IsoTextToDateTime(QStringLiteral("2024-3-5 2:07 PM")), PlainDateTime(QDate(2024, 3, 5), QTime(14, 7)));
  // Surrounding spaces are ignored, and the fraction .5 becomes 500 ms.
  EXPECT_EQ(IsoTextToDateTime(QStringLiteral(" 1999-12-31 23:59:59.5 ")),
            PlainDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 500)));
  // Midnight of a day on which daylight saving starts at midnight (Sao Paulo,
  // 4 November 2018) has no local time; the text's fields must survive.
  const QDateTime gap = IsoTextToDateTime(QStringLiteral("2018-11-04 00:00:00"));
  ASSERT_TRUE(gap.isValid());
  EXPECT_EQ(gap.date(), QDate(2018, 11, 4));
  EXPECT_EQ(gap.time(), QTime(0, 0));
  // Refused inputs include other separators, impossible dates and hours, trailing junk, and PM
  // after an hour already past 12.
  for (const char *t : {"", "0", "05.03.2024", "2024-02-30", "2024-03-05 25:00", "2024-03-05 x", "2024/03/05",
                        "2024-03-05 13:00 PM"})
    EXPECT_THROW(IsoTextToDateTime(QString::fromLatin1(t)), EConvertError) << t;
}

TEST(TextHelpers, AddMinutes) {
  const QDateTime t(QDate(2024, 1, 1), QTime(23, 30));
  // 23:30 plus 45 minutes crosses midnight to 00:15 on the next day.
  EXPECT_EQ(AddMinutes(45, t), QDateTime(QDate(2024, 1, 2), QTime(0, 15)));
  EXPECT_EQ(AddMinutes(-90, t), QDateTime(QDate(2024, 1, 1), QTime(22, 0)));
}

TEST(TextHelpers, FloatToStrGeneralFormat) {
  const struct {
    double v;
    const char *text;
  } cases[] = {{3, "3"},
               {785, "785"},
               {2.5, "2.5"},
               {-0.25, "-0.25"},
               {0.1 + 0.2, "0.3"},  // 15 significant digits
               {1.0 / 3.0, "0.333333333333333"},
               {0.00001, "0.00001"},
               {0.0000015, "1.5E-6"},
               {123456789012345.0, "123456789012345"},
               {1234567890123456.0, "1.23456789012346E15"},
               {1e20, "1E20"},
               {0.0, "0"},
               {-0.0, "0"},
               {100, "100"},
               {std::numeric_limits<double>::infinity(), "INF"},
               {std::numeric_limits<double>::quiet_NaN(), "NAN"}};
  // FloatToStoredStr keeps 15 significant digits, which is why 0.1 + 0.2 prints as 0.3. Very small
  // and very large values switch to E notation with no plus sign, and negative zero prints as 0.
  for (const auto &c : cases)
    EXPECT_EQ(FloatToStoredStr(c.v).toStdString(), c.text) << c.text;
  // FloatToStr takes its decimal separator from the settings passed in, with no grouping added.
  TFormatSettings comma;
  comma.DecimalSeparator = QLatin1Char(',');
  EXPECT_EQ(FloatToStr(1234.5, comma), QStringLiteral("1234,5"));
}

TEST(TextHelpers, StrToFloatAndStrToInt) {
  // Stored settings expect a dot and allow surrounding spaces and a missing leading zero.
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral(" 2.5 "), TFormatSettings::Stored()), 2.5);
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral(".5"), TFormatSettings::Stored()), 0.5);
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("-1E3"), TFormatSettings::Stored()), -1000);
  // Refused inputs include NaN and infinity text, a comma separator, hex, out-of-range exponents,
  // doubled signs and non-ASCII digits.
  for (const char *t : {"", ".", "1.2.3", "1e", "nan", "inf", "1,5", "0x10", "1e400", "+-1", "١٢"})
    EXPECT_THROW(StrToFloat(QString::fromUtf8(t), TFormatSettings::Stored()), EConvertError) << t;
  EXPECT_EQ(StrToInt(QStringLiteral(" +12 ")), 12);
  EXPECT_EQ(StrToInt(QStringLiteral("-3")), -3);
  for (const char *t : {"", "1.5", "99999999999", "+-1", "2 3", "x"})
    EXPECT_THROW(StrToInt(QString::fromLatin1(t)), EConvertError) << t;
}

} // namespace

// A lone surrogate becomes U+FFFD as UTF-8, so different titles would be
// stored as one; such text is refused at entry.
TEST(TextHelpers, UnpairedSurrogates) {
  const QString high = QStringLiteral("Stew ") + QChar(0xD800);
  const QString low = QStringLiteral("Stew ") + QChar(0xDC00);
  ASSERT_NE(high, low);
  EXPECT_EQ(high.toUtf8(), low.toUtf8()); // what storing them would do
  const struct {
    QString text;
    bool unpaired;
  } cases[] = {
      {QString(), false},
      {QStringLiteral("Crème brûlée"), false},
      {QStringLiteral("Chili \U0001F336 mild"), false}, // a proper pair
      {high, true},
      {low, true},
      {QString(QChar(0xDC00)) + QChar(0xD800), true}, // a pair in the wrong order
      {QStringLiteral("\U0001F336") + QChar(0xD83C), true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(HasUnpairedSurrogate(c.text), c.unpaired) << c.text.toStdString();
  // The message names the field passed in, so the user can see which entry was refused.
  EXPECT_TRUE(UnpairedSurrogateMessage("title").contains("title"));
}
