#include "v1import/paradoxCrypt.h"

// Exported by libpx but not declared in its public header.
extern "C" {
void px_decrypt_db_block(unsigned char *src, unsigned char *dest, unsigned long encryption, unsigned long blocksize,
                         unsigned long blockno);
void px_decrypt_mb_block(unsigned char *src, unsigned char *dest, unsigned long encryption,
                         unsigned long blocksize);
}

namespace vlk {

void DecryptParadoxDbBlock(uchar *aData, qint64 aSize, quint32 aKey, quint32 aBlockNo) {
  Q_ASSERT(aSize % kParadoxCryptChunk == 0);
  if (aSize > 0)
    px_decrypt_db_block(aData, aData, aKey, static_cast<unsigned long>(aSize), aBlockNo);
}

void DecryptParadoxMbChunks(uchar *aData, qint64 aSize, quint32 aKey) {
  Q_ASSERT(aSize % kParadoxCryptChunk == 0);
  if (aSize > 0)
    px_decrypt_mb_block(aData, aData, aKey, static_cast<unsigned long>(aSize));
}

} // namespace vlk
