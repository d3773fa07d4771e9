// The word matching functions of every connection find exactly what
// LIKE '%needle%' (every character escaped) finds, and the bit test reads
// the bitmap it is given.
#include "qstringPrint.h"
#include "storage/datamoduleUniSQLiteBase.h"
#include "storage/textMatch.h"
#include "storageTestUtil.h"

using namespace vlk;
using namespace storagetest;

namespace {

class TextMatch : public TStorageTest {
protected:
  void SetUp() override {
    TStorageTest::SetUp();
    fDb.SetDatabaseFile(Path(QStringLiteral("match.db")));
    fDb.SetPassword(kTestKey);
    ASSERT_EQ(fDb.OpenDatabase(), 0);
  }
  // The first column of a one-row statement; "NULL" for NULL.
  QString Value(const QString &aSql, const QVariantList &aParams) {
    TSqlQuery q(fDb, aSql, aParams);
    EXPECT_TRUE(q.Next()) << q.ErrorText().toStdString();
    return q.IsNull(0) ? QStringLiteral("NULL") : q.Text(0);
  }
  static QString LikePattern(const QString &aText) {
    QString p = QStringLiteral("%");
    for (const QChar c : aText) {
      if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
        p += QLatin1Char('\\');
      p += c;
    }
    return p + QLatin1Char('%');
  }
  TdmUniSQLiteBase fDb;
};

TEST_F(TextMatch, FindsWhatAnEscapedLikeFinds) {
  const QVariant null;
  const QVariant texts[] = {QStringLiteral("Chicken Rice Soup"), QStringLiteral("Crème brûlée"),
                            QStringLiteral("ÉCLAIR au café"),   QStringLiteral("50% rye, a_b \\ mix"),
                            QStringLiteral("Straße 🍲 stew"),   QString(),
                            null,                               42};
  const QString needles[] = {QStringLiteral("chicken"), QStringLiteral("RICE s"),  QStringLiteral("kEn R"),
                             QStringLiteral("crème"),   QStringLiteral("CRÈME"),   QStringLiteral("éclair"),
                             QStringLiteral("Café"),    QStringLiteral("50%"),     QStringLiteral("a_b"),
                             QStringLiteral("%"),       QStringLiteral("_"),       QStringLiteral("\\ m"),
                             QStringLiteral("axb"),     QStringLiteral("STRASSE"), QStringLiteral("🍲"),
                             QStringLiteral("4"),       QStringLiteral(""),        QStringLiteral("Chicken Rice Soup!")};
  for (const QVariant &text : texts)
    for (const QString &needle : needles) {
      const QString like = Value(QStringLiteral("SELECT ? LIKE ? ESCAPE '\\'"), {text, LikePattern(needle)});
      const std::string desc = (text.toString() + QStringLiteral(" / ") + needle).toStdString();
      EXPECT_EQ(Value(QStringLiteral("SELECT tolv_contains(?, ?)"), {text, needle}), like) << desc;
      if (!needle.isEmpty() && !needle.contains(QLatin1Char(' '))) { // one word
        for (const char *fn : {"tolv_contains_all", "tolv_contains_any"})
          EXPECT_EQ(Value(QStringLiteral("SELECT %1(?, ?)").arg(QLatin1String(fn)), {text, needle}), like)
              << fn << ": " << desc;
      }
    }
}

// Stored texts that are not valid UTF-8 (a damaged file, an old import),
// and words with characters LIKE reads in its own way: LIKE reads such
// bytes as characters of their own, and so must the functions.
TEST_F(TextMatch, OddUtf8AsLikeReadsIt) {
  const char *texts[] = {
      "C3A9",       // é
      "C3A9A9",     // é with a stray continuation byte
      "C3A9A941",   // é, stray byte, A
      "E083A9",     // é spelled in three bytes
      "C080",       // NUL spelled in two bytes
      "EDA080",     // a lone surrogate
      "EFBFBF",     // U+FFFF
      "EFBFBD",     // U+FFFD
      "A9",         // a lone continuation byte
      "41C3",       // A, then a cut sequence
      "C341",       // a cut sequence, then A
      "F4908080",   // above U+10FFFF
      "61006263",   // a NUL inside
      "C3A9C3A9",   // éé
      "C3A9C3",     // é then a cut sequence
      "E282AC",     // €
      "E282ACAC",   // € with a stray byte
      "313830B043", // 180°C in Latin-1
      "41A9",       // A, then a lone continuation byte
  };
  const QString needles[] = {QStringLiteral("é"),  QStringLiteral("a"),  QStringLiteral("°C"),
                             QStringLiteral("©"),  QStringLiteral("€"),  QStringLiteral("éA"),
                             QStringLiteral("b"),  QStringLiteral("éé"), QString(QChar(0xFFFD)),
                             QString(QChar(0xFFFF))};
  for (const char *hex : texts)
    for (const QString &needle : needles) {
      const QString text = QStringLiteral("CAST(x'%1' AS TEXT)").arg(QLatin1String(hex));
      const QString like =
          Value(QStringLiteral("SELECT %1 LIKE ? ESCAPE '\\'").arg(text), {LikePattern(needle)});
      const std::string desc = (QLatin1String(hex) + QStringLiteral(" / ") + needle).toStdString();
      for (const char *fn : {"tolv_contains", "tolv_contains_all", "tolv_contains_any"})
        EXPECT_EQ(Value(QStringLiteral("SELECT %1(%2, ?)").arg(QLatin1String(fn), text), {needle}), like)
            << fn << ": " << desc;
    }
}

// Text and TextBytes give every kind of value as before, whether the file
// stores UTF-8 (read in place) or UTF-16 (converted); an empty text stays
// an empty, not a null, string.
TEST_F(TextMatch, TextsReadAsStoredInEitherEncoding) {
  TRawDb raw(Path(QStringLiteral("utf16.db")), kTestKey);
  raw.Exec(QStringLiteral("PRAGMA encoding = 'UTF-16le'"));
  raw.Exec(QStringLiteral("CREATE TABLE t (a TEXT)"));
  raw.Exec(QStringLiteral("INSERT INTO t VALUES ('Crème')"));
  TdmUniSQLiteBase utf16;
  utf16.SetDatabaseFile(Path(QStringLiteral("utf16.db")));
  utf16.SetPassword(kTestKey);
  ASSERT_EQ(utf16.OpenDatabase(), 0);
  ASSERT_TRUE(fDb.ExecQuery(QStringLiteral("CREATE TABLE t (a TEXT)")));
  ASSERT_TRUE(fDb.ExecQuery(QStringLiteral("INSERT INTO t VALUES ('Crème')")));
  const struct {
    const char *sql;
    QString text; // "NULL": a null string
  } cases[] = {
      {"'Crème brûlée'", QStringLiteral("Crème brûlée")},
      {"''", QStringLiteral("")},
      {"NULL", QStringLiteral("NULL")},
      {"42", QStringLiteral("42")},
      {"1.5", QStringLiteral("1.5")},
      {"x'41C3A9'", QStringLiteral("Aé")},
      {"CAST(x'610062' AS TEXT)", QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
  };
  for (TdmUniSQLiteBase *db : {&fDb, &utf16})
    for (const auto &c : cases) {
      TSqlQuery q(*db, QStringLiteral("SELECT %1, (SELECT a FROM t)").arg(QString::fromUtf8(c.sql)));
      ASSERT_TRUE(q.Next()) << q.ErrorText().toStdString();
      const QString text = q.Text(0);
      const std::string desc = std::string(c.sql) + (db == &fDb ? " in UTF-8" : " in UTF-16");
      if (db == &utf16 && QByteArray(c.sql).contains("x'"))
        continue; // bytes are read as UTF-16 there
      EXPECT_EQ(text.isNull() ? QStringLiteral("NULL") : text, c.text) << desc;
      EXPECT_EQ(QString::fromUtf8(q.TextBytes(0)), c.text == "NULL" ? QString() : c.text) << desc;
      EXPECT_EQ(q.Text(1), "Crème") << desc;
    }
}

TEST_F(TextMatch, WordListsAtSingleSpaces) {
  const QString text = QStringLiteral("Roasted chicken soup");
  const struct {
    QString words;
    QString all, any;
  } cases[] = {
      {QStringLiteral("soup ROASTED"), QStringLiteral("1"), QStringLiteral("1")},
      {QStringLiteral("soup stew"), QStringLiteral("0"), QStringLiteral("1")},
      {QStringLiteral("stew  pie "), QStringLiteral("0"), QStringLiteral("0")},
      {QStringLiteral(" chicken  soup "), QStringLiteral("1"), QStringLiteral("1")},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Value(QStringLiteral("SELECT tolv_contains_all(?, ?)"), {text, c.words}), c.all) << c.words.toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT tolv_contains_any(?, ?)"), {text, c.words}), c.any) << c.words.toStdString();
  }
  // The list is read once per statement: every row gets the same answer.
  ASSERT_TRUE(fDb.ExecQuery(QStringLiteral("CREATE TABLE t (name TEXT)")));
  for (const char *name : {"leek soup", "Soup of the day", "stew", "SOUPE"})
    ASSERT_TRUE(fDb.ExecQuery(QStringLiteral("INSERT INTO t VALUES (?)"), {QString::fromUtf8(name)}));
  TSqlQuery q(fDb, QStringLiteral("SELECT name FROM t WHERE tolv_contains_any(name, ?) ORDER BY rowid"),
              {QStringLiteral("soup")});
  QStringList names;
  while (q.Next())
    names << q.Text(0);
  EXPECT_EQ(names, (QStringList{"leek soup", "Soup of the day", "SOUPE"}));
}

TEST_F(TextMatch, BitOfABitmap) {
  textmatch::TBitmap bits;
  for (const qint64 id : {0, 7, 8, 1000})
    bits.Add(id);
  EXPECT_FALSE(bits.HasIdsAside());
  // Ids the bitmap does not hold stay in the set without growing it.
  const qint64 huge = qint64(1) << 40;
  bits.Add(-5);
  bits.Add(huge);
  EXPECT_TRUE(bits.HasIdsAside());
  EXPECT_TRUE(bits.Contains(-5));
  EXPECT_TRUE(bits.Contains(huge));
  EXPECT_FALSE(bits.Contains(huge + 1));
  EXPECT_LE(bits.Bytes().size(), 1000 / 8 + 1);
  const struct {
    QVariant n;
    QString set;
  } cases[] = {{0, "1"},    {1, "0"},    {7, "1"},       {8, "1"},        {9, "0"},       {999, "0"},
               {1000, "1"}, {1001, "0"}, {1 << 20, "0"}, {-5, "0"},       {QVariant(), "NULL"}};
  for (const auto &c : cases) {
    const std::string desc = c.n.toString().toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT tolv_bit(?, ?)"), {c.n, bits.Bytes()}), c.set) << desc;
    if (c.n.isValid() && c.n.toLongLong() >= 0) {
      EXPECT_EQ(bits.Contains(c.n.toLongLong()), c.set == "1") << desc;
    }
  }
  EXPECT_EQ(Value(QStringLiteral("SELECT tolv_bit(3, ?)"), {QByteArray()}), "0");
}

} // namespace
