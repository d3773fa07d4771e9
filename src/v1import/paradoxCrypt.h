#pragma once
// The block ciphers of password-protected Paradox tables. A protected table
// keeps its key (a checksum of the password) in its header; the data blocks
// of the .DB are encrypted in 256-byte chunks mixed with their block
// number, the memo file in 256-byte chunks alone. pxlib's routines do the
// work (they touch nothing but the buffer given); the sizes passed here
// are always whole chunks.
#include <QtGlobal>

namespace vlk {

constexpr qint64 kParadoxCryptChunk = 256;

// Decrypts aSize bytes (a multiple of 256) from the start of data block
// aBlockNo (1-based) in place.
void DecryptParadoxDbBlock(uchar *aData, qint64 aSize, quint32 aKey, quint32 aBlockNo);
// Decrypts aSize bytes (a multiple of 256) of a memo file in place.
void DecryptParadoxMbChunks(uchar *aData, qint64 aSize, quint32 aKey);

} // namespace vlk
