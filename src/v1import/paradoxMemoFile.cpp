#include "v1import/paradoxMemoFile.h"
#include "v1import/mappedFile.h"

#include "v1import/paradoxCrypt.h"

namespace vlk {

namespace {
constexpr qint64 kChunk = 4096;
constexpr int kSubEntriesStart = 12;
constexpr int kSubEntrySize = 5;
constexpr int kSubEntryCount = 64;
constexpr int kSingleDataStart = 9;

quint32 Le32(const uchar *p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
} // namespace

TParadoxMemoFile::~TParadoxMemoFile() { Close(); }

quint32 TParadoxMemoFile::PointerOffset(const char *aPointer) {
  return Le32(reinterpret_cast<const uchar *>(aPointer));
}

quint32 TParadoxMemoFile::PointerLength(const char *aPointer) {
  return Le32(reinterpret_cast<const uchar *>(aPointer) + 4);
}

bool TParadoxMemoFile::Fail(const QString &aText) {
  fError = QStringLiteral("%1: %2").arg(fFileName, aText);
  return false;
}

bool TParadoxMemoFile::Open(const QString &aFileName, quint32 aKey) {
  Close();
  fFileName = aFileName;
  fError.clear();
  fFile.setFileName(aFileName);
  if (!fFile.open(QIODevice::ReadOnly))
    return Fail(fFile.errorString());
  MapOrRead(fFile, fBuffer, fData, fSize, fMapped);
  return Start(aKey);
}

bool TParadoxMemoFile::Open(const QString &aFileName, const QByteArray &aBytes, quint32 aKey) {
  Close();
  fFileName = aFileName;
  fError.clear();
  fBuffer = aBytes;
  fSize = fBuffer.size();
  fData = reinterpret_cast<const uchar *>(fBuffer.constData());
  return Start(aKey);
}

bool TParadoxMemoFile::Start(quint32 aKey) {
  const QString name = fFileName;
  if (aKey != 0) {
    // One pass over the file; a cut-off last chunk stays out.
    const qint64 whole = fSize / kParadoxCryptChunk * kParadoxCryptChunk;
    fDecrypted = QByteArray(reinterpret_cast<const char *>(fData), qsizetype(whole));
    DecryptParadoxMbChunks(reinterpret_cast<uchar *>(fDecrypted.data()), whole, aKey);
  }
  // The header block: type 0.
  const bool header = fSize >= kSingleDataStart && fData[0] == 0;
  const bool decryptedHeader = fDecrypted.size() >= kSingleDataStart && fDecrypted[0] == 0;
  if (!header && !decryptedHeader) {
    Close();
    fFileName = name;
    return Fail(QStringLiteral("not a Paradox memo file"));
  }
  return true;
}

void TParadoxMemoFile::Close() {
  if (fMapped)
    fFile.unmap(const_cast<uchar *>(fData));
  fMapped = false;
  fData = nullptr;
  fBuffer.clear();
  fDecrypted.clear();
  fSize = 0;
  fFile.close();
}

std::optional<QByteArray> TParadoxMemoFile::Read(const char *aPointer) {
  if (!fData) {
    Fail(QStringLiteral("the memo file is not open"));
    return std::nullopt;
  }
  if (fDecrypted.isEmpty())
    return ReadFrom(fData, fSize, aPointer);
  auto memo = ReadFrom(reinterpret_cast<const uchar *>(fDecrypted.constData()), fDecrypted.size(), aPointer);
  if (memo)
    return memo;
  const QString error = fError;
  memo = ReadFrom(fData, fSize, aPointer);
  if (!memo)
    fError = error; // the decrypted form's reason
  return memo;
}

std::optional<QByteArray> TParadoxMemoFile::ReadFrom(const uchar *aData, qint64 aSize, const char *aPointer) {
  const quint32 offsetAndIndex = PointerOffset(aPointer);
  const quint32 length = PointerLength(aPointer);
  const qint64 block = offsetAndIndex & 0xFFFFFF00u;
  const int index = int(offsetAndIndex & 0xFFu);
  const QString where = QStringLiteral("memo at offset %1").arg(block);
  if (block == 0 || block % kChunk != 0 || block + kSingleDataStart > aSize) {
    Fail(where + QStringLiteral(" lies outside the file"));
    return std::nullopt;
  }
  const uchar *b = aData + block;
  qint64 start = 0;
  if (index == 0xFF) {
    if (b[0] != 2) {
      Fail(where + QStringLiteral(" is not a memo block (type %1)").arg(b[0]));
      return std::nullopt;
    }
    if (Le32(b + 3) != length) {
      Fail(where + QStringLiteral(" holds %1 bytes, the record says %2").arg(Le32(b + 3)).arg(length));
      return std::nullopt;
    }
    start = block + kSingleDataStart;
  } else {
    if (b[0] != 3) {
      Fail(where + QStringLiteral(" is not a shared memo block (type %1)").arg(b[0]));
      return std::nullopt;
    }
    if (index >= kSubEntryCount || block + kSubEntriesStart + (index + 1) * kSubEntrySize > aSize) {
      Fail(where + QStringLiteral(": entry %1 does not exist").arg(index));
      return std::nullopt;
    }
    const uchar *e = b + kSubEntriesStart + index * kSubEntrySize;
    const qint64 units = e[1];
    if (e[0] == 0 || units == 0 || length > units * 16 || (length + 15) / 16 != units) {
      Fail(where + QStringLiteral(": entry %1 does not hold %2 bytes").arg(index).arg(length));
      return std::nullopt;
    }
    start = block + qint64(e[0]) * 16;
  }
  if (start + qint64(length) > aSize) {
    Fail(where + QStringLiteral(" runs past the end of the file"));
    return std::nullopt;
  }
  return QByteArray(reinterpret_cast<const char *>(aData + start), qsizetype(length));
}

} // namespace vlk
