// The memo file reader against files built byte by byte from the format
// (not by pxlib), and against memo files pxlib writes.
#include "v1import/paradoxMemoFile.h"
#include "v1TestUtil.h"

#include <QTemporaryDir>

using namespace vlk;
using namespace tolvtest;

namespace {

// Writes the low aSize bytes of aValue, lowest byte first. For example, 0x0102 with size 2 at
// offset 1 puts 0x02 at 1 and 0x01 at 2.
void PutLe(QByteArray &aBytes, qsizetype aAt, quint32 aValue, int aSize) {
  for (int i = 0; i < aSize; ++i)
    aBytes[aAt + i] = char((aValue >> (8 * i)) & 0xFF);
}

// Builds the 10-byte memo pointer that Read takes: a 4-byte block offset with the entry index OR'd
// into its low byte, a 4-byte length and a 2-byte modification number. For example,
// Pointer(kShared, 5, 32) gives 05 30 00 00, 20 00 00 00, 01 00. The cases below use index 0xFF
// for a block of its own.
QByteArray Pointer(quint32 aBlock, int aIndex, quint32 aLength, quint16 aMod = 1) {
  QByteArray p(10, '\0');
  PutLe(p, 0, aBlock | quint32(aIndex), 4);
  PutLe(p, 4, aLength, 4);
  PutLe(p, 8, aMod, 2);
  return p;
}

// 17 bytes repeated 300 times gives 5100 bytes.
const QByteArray kLong = QByteArray("Braise the beef. ").repeated(300);  // 5100 bytes: a block of its own
const QByteArray kSmall = "Serve hot.";                              // 10 bytes
const QByteArray kSixteens = "0123456789abcdef0123456789ABCDEF";     // 32 bytes: a whole number of units
// Both offsets are multiples of 0x1000. The case at 0x1800 shows that an offset between blocks is
// refused.
constexpr quint32 kSingle = 0x1000, kShared = 0x3000;

// Header block, a type-2 block holding kLong (two chunks), a type-3 block
// holding kSmall in entry 0 and kSixteens in entry 5; entry 1 unused.
QByteArray HandMadeMemoFile() {
  // Four 0x1000 blocks: the header, the type-2 block, an unused block and the type-3 block.
  QByteArray f(0x4000, '\0');
  f[0] = 0; // header
  PutLe(f, 1, 1, 2);
  // Type byte, then a 2-byte count of 2, since 9 header bytes plus 5100 data bytes make 5109, more
  // than one 4096-byte chunk. Next come the 4-byte length and a 2-byte field. The data starts at
  // offset 9.
  f[kSingle] = 2;
  PutLe(f, kSingle + 1, 2, 2);
  PutLe(f, kSingle + 3, quint32(kLong.size()), 4);
  PutLe(f, kSingle + 7, 4, 2);
  f.replace(kSingle + 9, kLong.size(), kLong);
  f[kShared] = 3;
  PutLe(f, kShared + 1, 1, 2);
  // Entries are 5 bytes each, starting 12 bytes into the block. Byte 0 is the data offset in
  // 16-byte units. Byte 1 is the size rounded up to units. Bytes 2-3 hold 7. Byte 4 is the size
  // modulo 16. For kSmall this gives 0x150/16=21, (10+15)/16=1 and 10. For kSixteens it gives 2
  // units and 0, the whole-units case.
  auto entry = [&](int aIndex, quint32 aOffset, const QByteArray &aData) {
    const qsizetype e = kShared + 12 + aIndex * 5;
    f[e] = char(aOffset / 16);
    f[e + 1] = char((aData.size() + 15) / 16);
    PutLe(f, e + 2, 7, 2);
    f[e + 4] = char(aData.size() % 16);
    f.replace(kShared + aOffset, aData.size(), aData);
  };
  // kSmall ends at 0x15A, so kSixteens starts at the next unit boundary, 0x160, and fills it to
  // 0x17F.
  entry(0, 0x150, kSmall);
  entry(5, 0x160, kSixteens);
  return f;
}

} // namespace

TEST(ParadoxMemoFile, ReadsHandMadeBlocksAndRefusesDamagedOnes) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("HAND.MB"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(HandMadeMemoFile());
  }
  TParadoxMemoFile mb;
  ASSERT_TRUE(mb.Open(file)) << mb.ErrorText().toStdString();

  struct TCase {
    const char *Name;
    QByteArray Pointer;
    // Because an empty Expected marks a failure case, an empty memo cannot be tested through this
    // table.
    QByteArray Expected; // empty: an error containing Fault
    const char *Fault;
  };
  const TCase cases[] = {
      {"block of its own", Pointer(kSingle, 0xFF, quint32(kLong.size())), kLong, ""},
      {"shared block, first entry", Pointer(kShared, 0, quint32(kSmall.size())), kSmall, ""},
      {"shared block, whole units", Pointer(kShared, 5, quint32(kSixteens.size())), kSixteens, ""},
      {"own-block pointer at a shared block", Pointer(kShared, 0xFF, 10), {}, "not a memo block"},
      {"entry pointer at an own block", Pointer(kSingle, 0, 10), {}, "not a shared memo block"},
      {"unused entry", Pointer(kShared, 1, 10), {}, "does not hold"},
      {"entry shorter than the record says", Pointer(kShared, 0, 40), {}, "does not hold"},
      {"length differs from the block's", Pointer(kSingle, 0xFF, 12), {}, "holds"},
      {"block past the end", Pointer(0x9000, 0xFF, 10), {}, "outside"},
      {"offset not on a block", Pointer(0x1800, 0xFF, 10), {}, "outside"},
      {"entry beyond 64", Pointer(kShared, 70, 10), {}, "does not exist"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // Read takes the raw pointer bytes. After a failure, ErrorText explains it and names the file.
    const auto got = mb.Read(c.Pointer.constData());
    if (!c.Expected.isEmpty()) {
      ASSERT_TRUE(got.has_value()) << mb.ErrorText().toStdString();
      EXPECT_EQ(*got, c.Expected);
    } else {
      EXPECT_FALSE(got.has_value());
      EXPECT_TRUE(mb.ErrorText().contains(QLatin1String(c.Fault))) << mb.ErrorText().toStdString();
      EXPECT_TRUE(mb.ErrorText().contains(QLatin1String("HAND.MB"))) << "names the file";
    }
  }
}

TEST(ParadoxMemoFile, TruncatedFileAndForeignFileAreRefused) {
  QTemporaryDir dir;
  const QString cut = dir.filePath(QStringLiteral("CUT.MB"));
  {
    QFile f(cut);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The cut keeps the block header but leaves only 91 bytes of the 5100-byte memo.
    f.write(HandMadeMemoFile().left(kSingle + 100)); // the long memo loses its end
  }
  TParadoxMemoFile mb;
  ASSERT_TRUE(mb.Open(cut));
  EXPECT_FALSE(mb.Read(Pointer(kSingle, 0xFF, quint32(kLong.size())).constData()).has_value());
  EXPECT_TRUE(mb.ErrorText().contains(QLatin1String("past the end"))) << mb.ErrorText().toStdString();

  const QString foreign = dir.filePath(QStringLiteral("NOT.MB"));
  {
    QFile f(foreign);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given explicitly because the literal holds a NUL. 15 + 1 + 9 = 25 bytes.
    f.write("SQLite format 3\0 and more", 25);
  }
  // The same reader is reused. Opening a file that lacks the memo header must fail.
  EXPECT_FALSE(mb.Open(foreign));
  EXPECT_TRUE(mb.ErrorText().contains(QLatin1String("not a Paradox memo file")));
}

TEST(ParadoxMemoFile, ReadsEveryMemoSizePxlibWrites) {
  // Empty, inside the record's leader, shared blocks (several per block), a
  // block of its own; with and without a password.
  const QStringList texts{{},
                          QStringLiteral("Short."),
                          QStringLiteral("A medium memo that is longer than the leader text."),
                          QString(300, QLatin1Char('m')),
                          QStringLiteral("Second medium memo in the same block."),
                          QStringLiteral("Line one\r\nLine two at 350\u00B0F\r\n") + QString(9000, QLatin1Char('x'))};
  for (const bool password : {false, true}) {
    SCOPED_TRACE(password ? "password" : "plain");
    TV1Scratch s;
    TV1Fixture fx;
    if (password) {
      fx.Password = QStringLiteral("0123456789ABC");
      fx.PlainMemoFile = true; // as pxlib leaves it
    }
    for (int i = 0; i < texts.size(); ++i) {
      // pxlib misplaces the shared-block entries of tables it encrypts; it
      // writes the rest right.
      const QString &notes = texts[texts.size() - 1 - i];
      // Skips any record where either memo has 11 to 2047 characters. With these six texts, only
      // records 0 and 5 remain when a password is set.
      if (password && ((texts[i].size() > 10 && texts[i].size() < 2048) || (notes.size() > 10 && notes.size() < 2048)))
        continue;
      TV1FixRecipe r = Recipe(i + 1, QStringLiteral("Book"), 1, QStringLiteral("R%1").arg(i));
      r.Directions = texts[i];
      r.Notes = notes;
      fx.Recipes << r;
    }
    ASSERT_TRUE(s.Write(fx));
    ASSERT_EQ(s.OpenV1(), 0) << s.Source().ErrorText().toStdString();
    int n = 0;
    // n follows the records in file order. This assumes the source returns them in the order the
    // fixture wrote them.
    for (bool more = s.Source().First(); more; more = s.Source().Next(), ++n) {
      TV1Recipe r;
      ASSERT_TRUE(s.Source().ReadRecipe(r)) << s.Source().ErrorText().toStdString();
      EXPECT_EQ(r.Directions, fx.Recipes[n].Directions) << n;
      EXPECT_EQ(r.Notes, fx.Recipes[n].Notes) << n;
    }
    // Checks that every record was read back and none was added.
    EXPECT_EQ(n, fx.Recipes.size());
  }
}

// A protected table keeps its memo file encrypted in 256-byte chunks: long
// directions and notes (blocks of their own) with accented letters of the
// table's code page convert whole.
TEST(ParadoxMemoFile, ProtectedTablesLongAccentedMemosConvertExactly) {
  struct TCase {
    int CodePage;
    QString Accented;
  } cases[] = {
      {1252, QStringLiteral("Cr\u00E8me br\u00FBl\u00E9e \u00E0 180\u00B0C \u2013 \u201Cr\u00E9server\u201D \u20AC ")},
      {850, QStringLiteral("P\u00E3o \u00E0 la cr\u00E8me, \u00C1gua, \u00D8l, p\u00F5e, Stra\u00DFe, 180\u00B0C, a\u00E7o. ")},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.CodePage);
    TV1Scratch s;
    TV1Fixture fx;
    fx.Password = QStringLiteral("0123456789ABC");
    fx.CodePage = c.CodePage;
    fx.Categories << TV1FixCategory{1, QStringLiteral("Desserts")};
    for (int i = 1; i <= 3; ++i) {
      TV1FixRecipe r = Recipe(i, QStringLiteral("Book"), 1, QStringLiteral("Dessert %1").arg(i));
      // 5000 characters, which is checked below. This spans many 256-byte encrypted chunks, so
      // chunk boundaries fall inside the accented text.
      r.Directions = (QStringLiteral("Step %1. ").arg(i) + c.Accented).repeated(200).left(5000);
      // 3600, 4200 and 4800 characters for recipes 1 to 3.
      r.Notes = c.Accented.repeated(200).left(600 * i + 3000); // blocks of their own too
      fx.Recipes << r;
    }
    ASSERT_EQ(fx.Recipes[0].Directions.size(), 5000);
    ASSERT_TRUE(s.Write(fx));
    QFile mb(s.V1() + QStringLiteral("/Recipes.MB"));
    ASSERT_TRUE(mb.open(QIODevice::ReadOnly));
    // Plain text found in the file would mean the memo file was not encrypted, and the test would
    // prove nothing.
    EXPECT_FALSE(mb.readAll().contains("Step 1. ")) << "the memo file really is encrypted";
    mb.close();

    // The comparison goes through the full import. Each recipe is looked up by title in the
    // destination database.
    const TV1ImportResult result = s.Import();
    ASSERT_EQ(result.Status, TV1ImportStatus::Completed) << result.Message().toStdString();
    TDestReader d(s);
    for (const TV1FixRecipe &r : fx.Recipes) {
      EXPECT_EQ(d.Scalar(QStringLiteral("SELECT recipe_method FROM recipe WHERE recipe_title = ?"), {r.Title}).toString(),
                r.Directions);
      EXPECT_EQ(d.Scalar(QStringLiteral("SELECT recipe_notes FROM recipe WHERE recipe_title = ?"), {r.Title}).toString(),
                r.Notes);
    }
  }
}
