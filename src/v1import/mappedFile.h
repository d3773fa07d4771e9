#pragma once

#include <QByteArray>
#include <QFile>

namespace vlk {

// The bytes of an open version-1 file: mapped when the system allows it,
// otherwise read whole into aBuffer. aMapped says which, for the unmap.
inline void MapOrRead(QFile &aFile, QByteArray &aBuffer, const uchar *&aData, qint64 &aSize, bool &aMapped) {
  aSize = aFile.size();
  aData = aSize > 0 ? aFile.map(0, aSize) : nullptr;
  aMapped = aData != nullptr;
  if (!aData) {
    aBuffer = aFile.readAll();
    aSize = aBuffer.size();
    aData = reinterpret_cast<const uchar *>(aBuffer.constData());
  }
}

} // namespace vlk
