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
#include <QString>
#include <QStringList>

struct sqlite3;

namespace vlk::textmatch {

// aTextIsUtf8: the database stores its texts as UTF-8 (read without a copy).
bool Register(sqlite3 *aDb, bool aTextIsUtf8);

// The bitmap for tolv_bit, grown as ids are added; negative ids are skipped.
class TBitmap {
public:
  void Add(qint64 aId);
  bool Contains(qint64 aId) const;
  const QByteArray &Bytes() const { return fBytes; }

private:
  QByteArray fBytes;
};

} // namespace vlk::textmatch
