#pragma once
// SQL functions every connection gets, for finding words in texts faster
// than LIKE while finding exactly what "LIKE '%word%'" finds: ASCII letters
// compared without case, every other character as it is, nothing a
// wildcard. The text is folded once per row however many words are asked.
//   tolv_contains(text, needle)      the needle occurs
//   tolv_contains_all(text, words)   every space-separated word occurs
//   tolv_contains_any(text, words)   at least one of them occurs
//   tolv_bit(n, bitmap)              bit n of a blob is set (bit 0 is the
//                                    low bit of the first byte)
// A NULL text gives NULL, as LIKE does; the text ends at a NUL, as for LIKE.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace vlk::textmatch {

// aTextIsUtf8: the database stores its texts as UTF-8 (read without a copy).
bool Register(sqlite3 *aDb, bool aTextIsUtf8);

// A set of ids as a bitmap for tolv_bit, grown as ids are added. Ids below
// zero or beyond kDenseIds (a damaged file) are kept aside, so a stray id
// never makes the bitmap huge; the bitmap alone then does not hold the set.
class TBitmap {
public:
  static constexpr qint64 kDenseIds = qint64(1) << 27; // a 16 MiB bitmap at most

  void Add(qint64 aId);
  bool Contains(qint64 aId) const;
  const QByteArray &Bytes() const { return fBytes; }
  bool HasIdsAside() const { return !fAside.isEmpty(); }

private:
  QByteArray fBytes;
  QSet<qint64> fAside;
};

} // namespace vlk::textmatch
