#pragma once
// A folder nobody may write for the length of a test: a read-only tmpfs over
// it (we may run as root, which ignores permissions), else its permissions.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/mount.h>
#include <unistd.h>

namespace tolvtest {

class TReadOnlyFolder {
public:
  explicit TReadOnlyFolder(const QString &aFolder) : fPath(QFile::encodeName(aFolder)) {
    if (::geteuid() != 0) {
      fChmod = QFile::setPermissions(aFolder, QFile::ReadOwner | QFile::ExeOwner);
      return;
    }
    fMounted = ::mount("tmpfs", fPath.constData(), "tmpfs", MS_RDONLY, "size=64k") == 0;
  }
  ~TReadOnlyFolder() {
    if (fMounted)
      ::umount2(fPath.constData(), MNT_DETACH);
    if (fChmod)
      QFile::setPermissions(QFile::decodeName(fPath), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  TReadOnlyFolder(const TReadOnlyFolder &) = delete;
  TReadOnlyFolder &operator=(const TReadOnlyFolder &) = delete;
  // False when no read-only folder can be made here (skip the test).
  bool Ready() const { return fMounted || fChmod; }

private:
  QByteArray fPath;
  bool fMounted = false;
  bool fChmod = false;
};

} // namespace tolvtest
