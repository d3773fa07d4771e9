// Fuzz target of the version-1 table reader: a Paradox table and its memo
// file from any bytes must open or be refused with a reason, and every
// record of a table that opens must read (or be refused field by field)
// without a crash, a hang or a read outside the input; numbers read are
// finite. Input: a little-endian 32-bit length, that many bytes of the .DB,
// the rest the .MB (no .MB when the input ends with the table).
// Seeds: fuzz/v1tables_seeds (the damaged tables of the converter's tests).
#include "v1import/paradoxTable.h"

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace vlk;

namespace {

void Check(bool aOk) {
  if (!aOk)
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QByteArray table, memo;
  if (size < 4) {
    table = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
  } else {
    quint32 n;
    std::memcpy(&n, data, 4);
    const size_t tableSize = qMin<size_t>(n, size - 4);
    table = QByteArray(reinterpret_cast<const char *>(data + 4), qsizetype(tableSize));
    if (4 + tableSize < size)
      memo = QByteArray(reinterpret_cast<const char *>(data + 4 + tableSize), qsizetype(size - 4 - tableSize));
  }
  TParadoxTable t;
  if (!t.Open(QStringLiteral("FUZZ.DB"), table, memo)) {
    Check(!t.ErrorText().isEmpty());
    return 0;
  }
  Check(t.RecordCount() >= 0 && qint64(t.RecordCount()) <= qint64(table.size()));
  // Every field as each kind it can be read as.
  struct TRead {
    int Field;
    TParadoxTable::TKind Kind;
  };
  QVector<TRead> reads;
  // Fields are found by name: those the converter asks for.
  static const char *const kNames[] = {"Recipe_ID", "Cookbook", "Cat_ID", "Tolv_ID", "Title", "Yield",
                                       "Portion", "Portion_Amt", "Portion_Type", "Calories", "Directions",
                                       "Notes", "Category", "Name", "Weight", "Measure", "Measure_Type", "Issue"};
  for (const char *name : kNames)
    for (const auto kind : {TParadoxTable::TKind::Text, TParadoxTable::TKind::Integer, TParadoxTable::TKind::Number}) {
      const int f = t.Require(QLatin1String(name), kind);
      if (f >= 0)
        reads.append({f, kind});
    }
  const auto readAll = [&] {
    for (const TRead &r : reads) {
      switch (r.Kind) {
      case TParadoxTable::TKind::Text: {
        QString s;
        std::string_view raw;
        (void)t.Text(r.Field, s);
        (void)t.RawText(r.Field, raw);
        break;
      }
      case TParadoxTable::TKind::Integer: {
        qint64 v = 0;
        (void)t.Integer(r.Field, v);
        break;
      }
      case TParadoxTable::TKind::Number: {
        double v = 0;
        if (t.Number(r.Field, v))
          Check(std::isfinite(v));
        break;
      }
      }
    }
  };
  int visited = 0;
  Check(t.Scan([&](int aRecNo) {
    Check(aRecNo == visited++);
    readAll();
    return true;
  }));
  Check(visited == t.RecordCount());
  for (const int rec : {0, t.RecordCount() / 2, t.RecordCount() - 1, t.RecordCount()})
    if (t.ReadRecord(rec))
      readAll();
    else
      Check(rec < 0 || rec >= t.RecordCount());
  return 0;
}
