// The exchange file format: writer output, reader rules and defaults, the
// limits against hostile files, decimal separators and proposed file names.
#include "model/unitStrUtils.h"
#include "exchange/exchangeFormat.h"
#include "exchangeTestUtil.h"
#include "exchange/xmlExchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace vlk;
using namespace exchangetest;

namespace {

TXmlElement Parse(const QByteArray &aBytes) {
  TXmlElement root;
  QString error;
  EXPECT_TRUE(ParseExchangeXml(aBytes, root, error)) << error.toStdString();
  return root;
}

// Reads a recipe file's bytes back into a fresh object.
void ReadBack(const QByteArray &aBytes, TTolvaneRecipe &aOut) {
  QString error;
  ASSERT_TRUE(ReadRecipeBody(aOut, Parse(aBytes), error)) << error.toStdString();
}

QByteArray RecipeFile(const QString &aBody, const QString &aRoot = "recipe") {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<%1 cid=\"vlk\" version=\"1.0.0\">%2</%1>")
      .arg(aRoot, aBody)
      .toUtf8();
}

// The locale of a test, put back afterwards.
class TLocaleScope {
public:
  explicit TLocaleScope(const QLocale &aLocale) : fOld(QLocale()) { QLocale::setDefault(aLocale); }
  ~TLocaleScope() { QLocale::setDefault(fOld); }

private:
  QLocale fOld;
};

} // namespace

TEST(XmlWriter, DocumentHasDeclarationRootAttributesOrderAndIndentation) {
  TTolvaneRecipe r;
  r.SetRecipeType(rtDocument);
  r.SetTitle("Kitchen rules");
  r.SetYield(2.5);
  r.SetMethod({"<p>Wash</p>", "hands"});
  r.Ingredients().Add(Line("Soap", 0, 0));
  const QByteArray expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<document cid=\"vlk\" version=\"1.0.0\">\n"
      "  <tolv_id></tolv_id>\n"
      "  <title>Kitchen rules</title>\n"
      "  <type>2</type>\n"
      "  <desc></desc>\n"
      "  <yield>2.5</yield>\n"
      "  <portion_amt>0</portion_amt>\n"
      "  <portion_isliquid>0</portion_isliquid>\n"
      "  <portion_type></portion_type>\n"
      "  <calcium>0</calcium>\n"
      "  <calories>0</calories>\n"
      "  <carbs>0</carbs>\n"
      "  <cholesterol>0</cholesterol>\n"
      "  <fat>0</fat>\n"
      "  <protein>0</protein>\n"
      "  <sodium>0</sodium>\n"
      "  <prep_time_override></prep_time_override>\n"
      "  <meal_special_instr></meal_special_instr>\n"
      "  <method>&lt;p&gt;Wash&lt;/p&gt;\r\nhands\r\n</method>\n"
      "  <notes></notes>\n"
      "  <ingredient_list>\n"
      "    <ingredient_item>\n"
      "      <ingr_name>Soap</ingr_name>\n"
      "      <ingr_isliquid>0</ingr_isliquid>\n"
      "      <ingr_wt>0</ingr_wt>\n"
      "      <ingr_msr>0</ingr_msr>\n"
      "      <ingr_msr_type>MSR</ingr_msr_type>\n"
      "      <ingr_issue></ingr_issue>\n"
      "      <ingr_process></ingr_process>\n"
      "      <ingr_desc></ingr_desc>\n"
      "      <ingr_notes></ingr_notes>\n"
      "    </ingredient_item>\n"
      "  </ingredient_list>\n"
      "</document>\n";
  EXPECT_EQ(RecipeToXml(r).toStdString(), expected.toStdString());
}

TEST(XmlWriter, OnlyRecipesAndDocumentsHaveAFile) {
  TTolvaneRecipe r;
  r.SetRecipeType(rtCategory);
  QString error;
  EXPECT_TRUE(RecipeToXml(r, &error).isEmpty());
  EXPECT_FALSE(error.isEmpty());
  r.SetRecipeType(rtRecipe);
  EXPECT_TRUE(RecipeToXml(r).contains("<recipe cid=\"vlk\" version=\"1.0.0\">"));
}

TEST(XmlRoundTrip, RecipeKeepsEveryCarriedField) {
  TTolvaneRecipe r;
  FillRecipe(r, "Beef Stew \"<&>\"");
  TTolvaneRecipe back;
  ReadBack(RecipeToXml(r), back);
  EXPECT_EQ(back.Tolv_ID(), r.Tolv_ID());
  EXPECT_EQ(back.Title(), r.Title());
  EXPECT_EQ(back.Desc(), r.Desc());
  EXPECT_EQ(back.RecipeType(), rtRecipe);
  for (auto [a, b] : {std::pair{back.Yield(), r.Yield()}, {back.PortionAmt(), r.PortionAmt()},
                      {back.Calcium(), r.Calcium()}, {back.Calories(), r.Calories()},
                      {back.Cholesterol(), r.Cholesterol()}, {back.Fat(), r.Fat()},
                      {back.Protein(), r.Protein()}, {back.Sodium(), r.Sodium()}})
    EXPECT_DOUBLE_EQ(a, b);
  EXPECT_TRUE(back.PortionIsLiquid());
  EXPECT_EQ(back.PortionType(), "MSR");
  EXPECT_EQ(back.PrepTime(), r.PrepTime());
  EXPECT_EQ(back.SpecialInstr(), r.SpecialInstr());
  EXPECT_EQ(back.Method(), r.Method());
  EXPECT_EQ(back.Notes(), r.Notes());
  ASSERT_EQ(back.Ingredients().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const TIngredient &x = *back.Ingredients()[i], &y = *r.Ingredients()[i];
    EXPECT_EQ(x.Ingr_Name(), y.Ingr_Name());
    EXPECT_EQ(x.Ingr_IsLiquid, y.Ingr_IsLiquid);
    EXPECT_DOUBLE_EQ(x.Ingr_WT, y.Ingr_WT);
    EXPECT_DOUBLE_EQ(x.Ingr_Msr, y.Ingr_Msr);
    EXPECT_EQ(x.Ingr_MsrType, y.Ingr_MsrType);
    EXPECT_EQ(x.Ingr_Issue, y.Ingr_Issue);
    EXPECT_EQ(x.Ingr_Process, y.Ingr_Process);
    EXPECT_EQ(x.Ingr_Desc(), y.Ingr_Desc());
    EXPECT_EQ(x.Ingr_Notes(), y.Ingr_Notes());
    EXPECT_EQ(x.Ingr_Position(), i + 1);
  }
}

TEST(XmlFormat, PrepTimeOnTheZeroDateAndEmptyWhenUnset) {
  TTolvaneRecipe r;
  r.SetPrepTime(vlk::PlainDateTime(QDate(1899, 12, 30), QTime(1, 30)));
  const QByteArray withTime = RecipeToXml(r);
  EXPECT_TRUE(withTime.contains("<prep_time_override>1899-12-30 01:30:00</prep_time_override>"));
  TTolvaneRecipe back;
  ReadBack(withTime, back);
  EXPECT_EQ(back.PrepTime().time(), QTime(1, 30));

  r.SetPrepTime(QDateTime());
  const QByteArray without = RecipeToXml(r);
  EXPECT_TRUE(without.contains("<prep_time_override></prep_time_override>"));
  TTolvaneRecipe fresh;
  ReadBack(without, fresh);
  EXPECT_FALSE(fresh.PrepTime().isValid());
}

TEST(XmlFormat, MealTypeLettersBothWays) {
  TTolvaneRecipeMenu meal;
  meal.Title = "Day one";
  meal.Yield = 150;
  meal.MealTypeBreakfast = meal.MealTypeBoxLunch = true;
  const QByteArray bytes = MealToXml(meal);
  EXPECT_TRUE(bytes.contains("<mealtype>YNNNNNNY</mealtype>"));
  EXPECT_TRUE(bytes.contains("<yield>150</yield>"));
  EXPECT_TRUE(bytes.contains("<prepare_for_date>1899-12-30 00:00:00</prepare_for_date>"));

  TTolvaneRecipeMenu back;
  QString error;
  QStringList warnings;
  ASSERT_TRUE(ReadMealElement(back, Parse("<meal><mealtype> yn</mealtype></meal>"), error, warnings));
  EXPECT_TRUE(back.MealTypeBreakfast);
  EXPECT_EQ(back.MealTypeToStr(), "YNNNNNNN");
  ASSERT_TRUE(ReadMealElement(back, Parse(bytes), error, warnings));
  EXPECT_EQ(back.MealTypeToStr(), "YNNNNNNY");
  EXPECT_EQ(back.Yield, 150);
  EXPECT_FALSE(back.PrepareForDate.isValid()); // the zero date is no date
}

TEST(XmlReader, MissingAndEmptyElementsGiveTheDefaults) {
  TTolvaneRecipe r;
  FillRecipe(r, "Old values");
  r.SetPrepTime(vlk::PlainDateTime(QDate(1899, 12, 30), QTime(2, 0)));
  QString error;
  ASSERT_TRUE(ReadRecipeBody(r, Parse(RecipeFile("<title/><yield></yield>")), error));
  EXPECT_EQ(r.Title(), "");
  EXPECT_EQ(r.Tolv_ID(), "");
  EXPECT_EQ(r.RecipeType(), rtRecipe);
  EXPECT_EQ(r.Yield(), 0);
  EXPECT_EQ(r.Calories(), 0);
  EXPECT_FALSE(r.PortionIsLiquid());
  EXPECT_TRUE(r.Method().isEmpty());
  EXPECT_EQ(r.Ingredients().Count(), 0);
  // Not reset by the reader: the meal-only fields keep their value.
  EXPECT_EQ(r.PrepTime().time(), QTime(2, 0));
  EXPECT_EQ(r.SpecialInstr(), "Keep <hot>");
}

TEST(XmlReader, EveryChildOfTheIngredientListIsALine) {
  TTolvaneRecipe r;
  QString error;
  ASSERT_TRUE(ReadRecipeBody(
      r,
      Parse(RecipeFile("<ingredient_list><ingredient_item><ingr_name>Salt</ingr_name></ingredient_item>"
                       "<line><ingr_name>Pepper</ingr_name><ingr_isliquid>yes</ingr_isliquid></line>"
                       "<x/></ingredient_list>")),
      error));
  ASSERT_EQ(r.Ingredients().Count(), 3);
  EXPECT_EQ(r.Ingredients()[1]->Ingr_Name(), "Pepper");
  EXPECT_FALSE(r.Ingredients()[1]->Ingr_IsLiquid); // only the integer 1 is true
  EXPECT_EQ(r.Ingredients()[2]->Ingr_Position(), 3);
  EXPECT_EQ(r.Ingredients()[2]->Ingr_MsrType, "MSR");
}

TEST(XmlReader, AValueThatDoesNotConvertStopsWithTheFieldsBeforeIt) {
  TTolvaneRecipe r;
  QString error;
  EXPECT_FALSE(ReadRecipeBody(
      r, Parse(RecipeFile("<title>Soup</title><yield>abc</yield><calories>5</calories>")), error));
  EXPECT_EQ(r.Title(), "Soup");
  EXPECT_EQ(r.Calories(), 0);
  EXPECT_TRUE(error.contains("abc")) << error.toStdString();
  EXPECT_TRUE(error.contains("yield")) << error.toStdString();
}

// Values no kitchen can have are refused, naming the recipe and the field:
// negative or infinite anywhere, quantities and yields above a billion;
// 0 and the bound itself still read.
TEST(XmlReader, ImpossibleQuantitiesAreRefusedNamingRecipeAndField) {
  struct TCase {
    const char *Field;
    const char *Value;
    bool Refused;
  } cases[] = {
      {"yield", "-1", true},        {"yield", "1e300", true},      {"yield", "nan", true},
      {"yield", "inf", true},       {"portion_amt", "-0.5", true}, {"calories", "-3", true},
      {"sodium", "1e300", false},   {"yield", "0", false},         {"yield", "1000000000", false},
      {"ingr_wt", "-2", true},      {"ingr_msr", "1e300", true},   {"ingr_wt", "1000000000", false},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(std::string(c.Field) + " = " + c.Value);
    const QString field = QLatin1String(c.Field);
    const QString value = QStringLiteral("<%1>%2</%1>").arg(field, QLatin1String(c.Value));
    const QString body = field.startsWith("ingr_")
                             ? QStringLiteral("<title>Soup</title><ingredient_list><item><ingr_name>Salt</ingr_name>%1"
                                              "</item></ingredient_list>").arg(value)
                             : QStringLiteral("<title>Soup</title>%1").arg(value);
    TTolvaneRecipe r;
    QString error;
    EXPECT_EQ(ReadRecipeBody(r, Parse(RecipeFile(body)), error), !c.Refused) << error.toStdString();
    if (c.Refused) {
      EXPECT_TRUE(error.contains("\"Soup\"")) << error.toStdString();
      EXPECT_TRUE(error.contains(c.Field) || error.contains("item 1")) << error.toStdString();
    }
  }
}

// What the writer writes, the reader takes back: a text over the reader's
// limit is refused at export, naming the item and the element.
TEST(XmlWriter, ATextTheReaderWouldRefuseIsNotExported) {
  TTolvaneRecipe doc;
  doc.SetRecipeType(rtDocument);
  doc.SetTitle("Manual");
  // One line and its line end fill the element to the limit.
  doc.SetMethod({QString(kMaxExchangeTextChars - 2, QLatin1Char('x'))});
  QString error;
  const QByteArray atLimit = RecipeToXml(doc, &error);
  ASSERT_FALSE(atLimit.isEmpty()) << error.toStdString();
  TTolvaneRecipe back;
  ReadBack(atLimit, back);
  EXPECT_EQ(back.Method(), doc.Method());

  doc.SetMethod({QString(kMaxExchangeTextChars - 1, QLatin1Char('x'))});
  EXPECT_TRUE(RecipeToXml(doc, &error).isEmpty());
  EXPECT_TRUE(error.contains("\"Manual\"") && error.contains("<method>")) << error.toStdString();
  TTolvaneRecipeMenu meal;
  meal.Title = "Week";
  meal.Notes = doc.Method();
  EXPECT_TRUE(MealToXml(meal, &error).isEmpty());
  EXPECT_TRUE(error.contains("\"Week\"") && error.contains("<notes>")) << error.toStdString();
}

TEST(XmlReader, MealKeepsTheRecipesReadBeforeAFailingBody) {
  const QByteArray file =
      "<meal><title>Lunch</title><yield>80</yield><recipe_list>"
      "<recipe><title>One</title><yield>80</yield></recipe>"
      "<recipe><title>Two</title><yield>abc</yield></recipe>"
      "<recipe><title>Three</title></recipe>"
      "</recipe_list></meal>";
  TTolvaneRecipeMenu meal;
  meal.CategoryID = 7;
  meal.CategoryName = "Imports";
  QString error;
  QStringList warnings;
  ASSERT_TRUE(ReadMealElement(meal, Parse(file), error, warnings));
  ASSERT_EQ(meal.Recipes().Count(), 2);
  EXPECT_EQ(meal.Recipes()[1]->Title(), "Two");
  EXPECT_EQ(meal.Recipes()[1]->CategoryID(), 7);
  EXPECT_EQ(meal.Recipes()[1]->CategoryName(), "Imports");
  ASSERT_EQ(warnings.size(), 2);
  EXPECT_TRUE(warnings.first().contains("abc"));
  EXPECT_EQ(warnings.last(), "Left out of the meal \"Lunch\" after that: \"Three\".");
}

TEST(XmlReader, DecimalsWithTheLocaleSeparatorStillRead) {
  const TLocaleScope german(QLocale(QLocale::German, QLocale::Germany));
  TTolvaneRecipe r;
  QString error;
  ASSERT_TRUE(ReadRecipeBody(r, Parse(RecipeFile("<yield>12,5</yield><calories>7.25</calories>")), error))
      << error.toStdString();
  EXPECT_DOUBLE_EQ(r.Yield(), 12.5);
  EXPECT_DOUBLE_EQ(r.Calories(), 7.25);
  // Written always with ".", whatever the locale.
  r.SetFat(0.75);
  EXPECT_TRUE(RecipeToXml(r).contains("<fat>0.75</fat>"));
  EXPECT_TRUE(RecipeToXml(r).contains("<yield>12.5</yield>"));
}

TEST(XmlReader, ControlCharactersAreNotWrittenSoTheFileReadsBack) {
  TTolvaneRecipe r;
  r.SetTitle(QStringLiteral("Bad\x01Title\x1F"));
  TTolvaneRecipe back;
  ReadBack(RecipeToXml(r), back);
  EXPECT_EQ(back.Title(), "BadTitle");
}

// Malformed and hostile input: every case refused with a message, never a crash.
TEST(XmlReader, RefusesMalformedAndHostileFiles) {
  const QByteArray laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]><recipe><title>&lol2;</title></recipe>";
  const QByteArray external =
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><recipe><title>&x;</title></recipe>";
  QByteArray binary;
  for (int i = 0; i < 4096; ++i)
    binary += char((i * 37) & 0xFF);
  QByteArray deep;
  for (int i = 0; i < 100; ++i)
    deep += "<a>";
  const struct {
    const char *Name;
    QByteArray Bytes;
    const char *Says;
  } cases[] = {
      {"empty", "", "line"},
      {"truncated", RecipeFile("<title>Soup</title>").left(60), "line"},
      {"entity expansion", laughs, "document type declaration"},
      {"external entity", external, "document type declaration"},
      {"undeclared entity", "<recipe><title>&nbsp;</title></recipe>", "line"},
      {"binary", binary, "line"},
      {"two roots", "<recipe/><recipe/>", "line"},
      {"deep nesting", deep, "nested"},
      {"huge text", "<recipe><title>" + QByteArray(1100 * 1024, 'x') + "</title></recipe>", "longer than"},
      {"over 32 MB", QByteArray(33 * 1024 * 1024, ' '), "32 MB"},
      {"lone surrogate by reference", "<recipe><title>Soup &#xD800;</title></recipe>", "line"},
      {"lone surrogate encoded", "<recipe><title>Soup \xED\xA0\x80</title></recipe>", "line"},
  };
  for (const auto &c : cases) {
    TXmlElement root;
    QString error;
    EXPECT_FALSE(ParseExchangeXml(c.Bytes, root, error)) << c.Name;
    EXPECT_TRUE(error.contains(QLatin1String(c.Says))) << c.Name << ": " << error.toStdString();
    EXPECT_TRUE(root.Name.isEmpty()) << c.Name;
  }
}

TEST(XmlReader, RefusesAFileOverTheLimitBeforeReadingIt) {
  QTemporaryDir dir;
  const QString name = dir.filePath("big.xml");
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_TRUE(f.resize(100LL * 1024 * 1024)); // sparse: 100 MB
  f.close();
  TXmlElement root;
  QString error;
  EXPECT_FALSE(ParseExchangeFile(name, root, error));
  EXPECT_TRUE(error.contains("32 MB")) << error.toStdString();
}

TEST(ExchangeFiles, AFailedWriteKeepsTheFileItWouldReplace) {
  for (const TWriteMode mode : {TWriteMode::Durable, TWriteMode::NewFileInBatch}) {
    SCOPED_TRACE(int(mode));
    QTemporaryDir dir;
    const QString name = dir.filePath("stew.xml");
    QString error;
    ASSERT_TRUE(WriteFileSafely(name, "old", error, mode));
    // Files may not grow past 1 KB for a moment: the write fails half-way.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteFileSafely(name, QByteArray(64 * 1024, 'x'), error, mode);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    // No stray temporary file, hidden or not.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"stew.xml"});
    ASSERT_TRUE(WriteFileSafely(name, "new", error, mode));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "new");
    EXPECT_TRUE(QFileInfo(name).permissions().testFlag(QFileDevice::ReadOther)) << "others read exported files";
  }
}

TEST(ExchangeFiles, ProposedFileNames) {
  const struct {
    QString TolvID, Title, Expected;
  } cases[] = {
      {"A-12", "Beef Stew", "A-12-BeefStew"},
      {"  ", " Beef  Stew ", "BeefStew"},
      {"", "Soup/Stock\\Base", "SoupStockBase"},
      {"", QStringLiteral("Tab\tNew\nLine\x01\x7F"), "TabNewLine"},
      {"", QString("Nul") + QChar(0) + "Byte", "NulByte"},
      {"", "..hidden", "hidden"},
      {"", "-rf *", "rf"},
      {"", "Stew \"<&>\" a:b|c?", "Stew&abc"},
      {".-", "x", "x"},
      {"", "/ . -", "recipe"},
      {"", "", "recipe"},
      {"", "Crème brûlée", "Crèmebrûlée"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ProposedFileName(c.TolvID, c.Title), c.Expected) << c.Title.toStdString();
  EXPECT_EQ(ProposedFileName("", "/", "meal"), "meal");
  // Long titles are cut to a length every file system takes.
  EXPECT_LE(ProposedFileName("", QString(300, QChar(0x00E9))).toUtf8().size(), 200);
}
