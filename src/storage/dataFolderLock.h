#pragma once
// The kitchen's lock: a lock file beside the databases ("Data/tolvane.lock")
// held by every program while it may write the kitchen (the main program for
// its whole run, close included; `tolv` while a command writes; the version-1
// converter run on its own). It lives in the data folder, so every process
// that opens the same kitchen sees it whatever its environment (temporary
// folder, user, machine on a shared folder). The lock of a process that has
// ended on this machine is taken over; one held on another machine is not.
#include <QString>
#include <memory>

class QLockFile;

namespace vlk {

class TDataFolderLock {
public:
  // aDataDir: the program's data folder (ProgramDataDir()), trailing "/".
  explicit TDataFolderLock(const QString &aDataDir);
  ~TDataFolderLock();
  TDataFolderLock(const TDataFolderLock &) = delete;
  TDataFolderLock &operator=(const TDataFolderLock &) = delete;

  enum class TResult { Taken, Held, Failed };
  // Takes the lock, waiting at most aWaitMs. Held: another process holds it
  // (Holder() names it). Failed: the lock file cannot be made (ErrorText()).
  // With aMakeFolder the folder of the lock file is made first.
  TResult TryLock(int aWaitMs = 0, bool aMakeFolder = false);
  void Unlock();
  bool IsLocked() const;

  // The process that holds the lock, for a message: "tolv_recipes_v2,
  // process 123 on kitchen-pc"; empty when nobody holds it.
  QString Holder() const;
  // True when the holder is this process's parent on this machine: the main
  // program handing its kitchen to the converter it started.
  bool HeldByParent() const;
  QString ErrorText() const { return fError; }
  QString FileName() const { return fFile; }

  static QString FileIn(const QString &aDataDir);

private:
  QString fFile;
  QString fError;
  std::unique_ptr<QLockFile> fLock;
};

} // namespace vlk
