/*
 * Wraps a QLockFile at Data/tolvane.lock in the data folder so that one process at a time may
 * write the kitchen. TryLock takes the lock and sorts a failure into Held or Failed. Holder and
 * HeldByParent read the holder's process id, host and program from the lock file, and Unlock
 * releases it.
 */
#include "storage/dataFolderLock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <unistd.h>

namespace vlk {

QString TDataFolderLock::FileIn(const QString &aDataDir) {
  return QDir(aDataDir).filePath(QStringLiteral("Data/tolvane.lock"));
}

TDataFolderLock::TDataFolderLock(const QString &aDataDir)
    : fFile(FileIn(aDataDir)), fLock(std::make_unique<QLockFile>(fFile)) {
  // Never stale by age: a long import or a program left open for days keeps it.
  fLock->setStaleLockTime(std::chrono::milliseconds::zero());
}

TDataFolderLock::~TDataFolderLock() = default;

TDataFolderLock::TResult TDataFolderLock::TryLock(int aWaitMs, bool aMakeFolder) {
  fError.clear();
  // When this object already holds the lock, taking it again succeeds without touching the file.
  if (fLock->isLocked())
    return TResult::Taken;
  const QString folder = QFileInfo(fFile).absolutePath();
  if (aMakeFolder)
    QDir().mkpath(folder);
  // A negative wait is clamped to 0, which means a single try with no waiting.
  if (fLock->tryLock(std::chrono::milliseconds(qMax(0, aWaitMs))))
    return TResult::Taken;
  switch (fLock->error()) {
  case QLockFile::LockFailedError:
    return TResult::Held;
  case QLockFile::PermissionError:
    fError = QStringLiteral("The lock file %1 cannot be made: the folder cannot be written.")
                 .arg(QDir::toNativeSeparators(fFile));
    break;
  default:
    fError = QStringLiteral("The lock file %1 cannot be made.").arg(QDir::toNativeSeparators(fFile));
    break;
  }
  return TResult::Failed;
}

void TDataFolderLock::Unlock() { fLock->unlock(); }

bool TDataFolderLock::IsLocked() const { return fLock->isLocked(); }

// Empty both when this object itself holds the lock and when the holder cannot be read. The host
// is added only when it differs from this machine's, e.g. "tolv, process 123".
QString TDataFolderLock::Holder() const {
  if (fLock->isLocked())
    return {};
  qint64 pid = 0;
  QString host;
  QString program;
  if (!fLock->getLockInfo(&pid, &host, &program))
    return {};
  QString who = program.isEmpty() ? QStringLiteral("a program") : program;
  who += QStringLiteral(", process ") + QString::number(pid);
  if (!host.isEmpty() && host != QSysInfo::machineHostName())
    who += QStringLiteral(" on ") + host;
  return who;
}

bool TDataFolderLock::HeldByParent() const {
  qint64 pid = 0;
  QString host;
  QString program;
  if (fLock->isLocked() || !fLock->getLockInfo(&pid, &host, &program))
    return false;
  // An empty host counts as this machine.
  return pid == qint64(::getppid()) && (host.isEmpty() || host == QSysInfo::machineHostName());
}

} // namespace vlk
