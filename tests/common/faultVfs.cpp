/*
 * A SQLite VFS that wraps the default one so tests can fail a chosen call or simulate a power cut.
 * Every read, write, truncate and sync is counted and checked with Allow, and Allow's answer
 * decides whether the call reaches the real VFS. In power-cut mode, each durable file keeps three
 * things: the content known to be synced, the writes and truncates since that sync, and whether a
 * change to its folder entry is still pending. ApplyPowerCut then rewrites those files on disk as
 * a crash could have left them, using a seeded generator. Install must run before any database
 * opens, because the file functions dereference gState unchecked.
 */
#include "faultVfs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

namespace tolvtest {

namespace {

// gReal is the VFS that was the default when Install ran; every forwarded call ends there, and its
// being non-null marks the VFS as installed.
sqlite3_vfs *gReal = nullptr;
sqlite3_vfs gVfs;
TFaultVfs *gState = nullptr;

// SQLite allocates szOsFile bytes for each open file; this header sits at the front, and the real
// VFS's file object follows at offset kHead.
struct TFaultFile {
  sqlite3_file Base;
  sqlite3_file *Real;
  // Owned here and freed in FileClose.
  std::string *Path; // null for files whose durability does not matter (temporary ones)
  // Set for a journal opened with create, and cleared after its first sync, so only that first
  // sync also makes its folder entry durable.
  bool SyncFolderOnSync;
};
// Rounded up to a multiple of 8 so the real file object is aligned; a 25-byte header would give
// 32.
constexpr int kHead = int((sizeof(TFaultFile) + 7) / 8 * 8);

TFaultFile *Of(sqlite3_file *aFile) { return reinterpret_cast<TFaultFile *>(aFile); }

// A real file whose pMethods is null was never opened, so it is not closed.
int FileClose(sqlite3_file *aFile) {
  TFaultFile *f = Of(aFile);
  const int rc = f->Real->pMethods ? f->Real->pMethods->xClose(f->Real) : SQLITE_OK;
  delete f->Path;
  f->Path = nullptr;
  return rc;
}

// Reads count towards the trigger too, so a cut point numbers all four counted call kinds
// together.
int FileRead(sqlite3_file *aFile, void *aBuf, int aAmt, sqlite3_int64 aOfs) {
  if (!gState->Allow(TFaultVfs::TCall::Read))
    return SQLITE_IOERR_READ;
  return Of(aFile)->Real->pMethods->xRead(Of(aFile)->Real, aBuf, aAmt, aOfs);
}

// Only successful writes to durable files are recorded, and they stay pending until a sync.
int FileWrite(sqlite3_file *aFile, const void *aBuf, int aAmt, sqlite3_int64 aOfs) {
  if (!gState->Allow(TFaultVfs::TCall::Write))
    return SQLITE_IOERR_WRITE;
  TFaultFile *f = Of(aFile);
  const int rc = f->Real->pMethods->xWrite(f->Real, aBuf, aAmt, aOfs);
  if (rc == SQLITE_OK && f->Path && gState->Tracking())
    gState->Written(*f->Path, aOfs, aBuf, aAmt);
  return rc;
}

int FileTruncate(sqlite3_file *aFile, sqlite3_int64 aSize) {
  if (!gState->Allow(TFaultVfs::TCall::Truncate))
    return SQLITE_IOERR_TRUNCATE;
  TFaultFile *f = Of(aFile);
  const int rc = f->Real->pMethods->xTruncate(f->Real, aSize);
  if (rc == SQLITE_OK && f->Path && gState->Tracking())
    gState->Truncated(*f->Path, aSize);
  return rc;
}

// While armed, the real fsync is skipped; the sync only moves pending operations into the synced
// content.
int FileSync(sqlite3_file *aFile, int aFlags) {
  if (!gState->Allow(TFaultVfs::TCall::Sync))
    return SQLITE_IOERR_FSYNC;
  TFaultFile *f = Of(aFile);
  if (gState->Armed()) {
    // Simulated (or beside the point): the real sync would only cost time.
    if (f->Path && gState->Tracking())
      gState->Synced(*f->Path, f->SyncFolderOnSync);
    f->SyncFolderOnSync = false;
    return SQLITE_OK;
  }
  return f->Real->pMethods->xSync(f->Real, aFlags);
}

// Not counted by Allow: a size query fails only once the VFS is dead.
int FileSize(sqlite3_file *aFile, sqlite3_int64 *aSize) {
  if (gState->Dead())
    return SQLITE_IOERR_FSTAT;
  return Of(aFile)->Real->pMethods->xFileSize(Of(aFile)->Real, aSize);
}

// Locking, file control and device queries pass straight through without being counted.
int FileLock(sqlite3_file *aFile, int aLock) { return Of(aFile)->Real->pMethods->xLock(Of(aFile)->Real, aLock); }
int FileUnlock(sqlite3_file *aFile, int aLock) {
  return Of(aFile)->Real->pMethods->xUnlock(Of(aFile)->Real, aLock);
}
int FileCheckReserved(sqlite3_file *aFile, int *aOut) {
  return Of(aFile)->Real->pMethods->xCheckReservedLock(Of(aFile)->Real, aOut);
}
int FileControl(sqlite3_file *aFile, int aOp, void *aArg) {
  return Of(aFile)->Real->pMethods->xFileControl(Of(aFile)->Real, aOp, aArg);
}
int FileSectorSize(sqlite3_file *aFile) { return Of(aFile)->Real->pMethods->xSectorSize(Of(aFile)->Real); }
int FileDevice(sqlite3_file *aFile) { return Of(aFile)->Real->pMethods->xDeviceCharacteristics(Of(aFile)->Real); }

// Version 1: no shared memory (no WAL) and no memory mapping, so every page
// goes through xRead and xWrite.
const sqlite3_io_methods gMethods = {1,        FileClose,         FileRead,    FileWrite,         FileTruncate,
                                     FileSync, FileSize,          FileLock,    FileUnlock,        FileCheckReserved,
                                     FileControl, FileSectorSize, FileDevice, nullptr, nullptr,
                                     nullptr,  nullptr,           nullptr,     nullptr};

// The fields are cleared before anything can fail, so the failure path and FileClose see null
// pointers rather than garbage.
int VfsOpen(sqlite3_vfs *, const char *aName, sqlite3_file *aFile, int aFlags, int *aOutFlags) {
  TFaultFile *f = Of(aFile);
  f->Base.pMethods = nullptr;
  f->Real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(aFile) + kHead);
  f->Real->pMethods = nullptr;
  f->Path = nullptr;
  f->SyncFolderOnSync = false;
  if (gState->Dead())
    return SQLITE_CANTOPEN;
  // Masks out the open-type bits; only named main databases, journals and WAL files are durable,
  // so temporary files are never tracked.
  const int type = aFlags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_MASTER_JOURNAL |
                             SQLITE_OPEN_WAL | SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL |
                             SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL);
  const bool durable = aName && (type == SQLITE_OPEN_MAIN_DB || type == SQLITE_OPEN_MAIN_JOURNAL ||
                                 type == SQLITE_OPEN_MASTER_JOURNAL || type == SQLITE_OPEN_WAL);
  // Checked before the real open, which creates the file; a new file is then recorded with its
  // folder entry pending.
  const bool existed = durable && ::access(aName, F_OK) == 0;
  const int rc = gReal->xOpen(gReal, aName, f->Real, aFlags, aOutFlags);
  // On failure Base.pMethods stays null, so SQLite will not call FileClose on this file.
  if (rc != SQLITE_OK) {
    if (f->Real->pMethods)
      f->Real->pMethods->xClose(f->Real);
    return rc;
  }
  f->Base.pMethods = &gMethods;
  if (durable) {
    f->Path = new std::string(aName);
    // As the unix VFS does: a journal opened for creation syncs its folder
    // on its first sync.
    f->SyncFolderOnSync = (aFlags & SQLITE_OPEN_CREATE) && type != SQLITE_OPEN_MAIN_DB;
    if (!existed && gState->Tracking())
      gState->Created(*f->Path);
  }
  return SQLITE_OK;
}

// Untracked deletes pass through, dropping the folder sync while armed. Tracked ones first capture
// the on-disk content through Deleting, delete without a real folder sync, and record the folder
// sync only as simulated.
int VfsDelete(sqlite3_vfs *, const char *aPath, int aSyncDir) {
  if (gState->Dead())
    return SQLITE_IOERR_DELETE;
  if (!gState->Tracking())
    return gReal->xDelete(gReal, aPath, gState->Armed() ? 0 : aSyncDir);
  const std::string path(aPath);
  gState->Deleting(path);
  const int rc = gReal->xDelete(gReal, aPath, 0);
  if (rc == SQLITE_OK)
    gState->Deleted(path, aSyncDir != 0);
  return rc;
}

int VfsAccess(sqlite3_vfs *, const char *aPath, int aFlags, int *aOut) {
  return gReal->xAccess(gReal, aPath, aFlags, aOut);
}
int VfsFullPathname(sqlite3_vfs *, const char *aPath, int aOut, char *aBuf) {
  return gReal->xFullPathname(gReal, aPath, aOut, aBuf);
}
void *VfsDlOpen(sqlite3_vfs *, const char *aPath) { return gReal->xDlOpen(gReal, aPath); }
void VfsDlError(sqlite3_vfs *, int aN, char *aMsg) { gReal->xDlError(gReal, aN, aMsg); }
void (*VfsDlSym(sqlite3_vfs *, void *aH, const char *aSym))(void) { return gReal->xDlSym(gReal, aH, aSym); }
void VfsDlClose(sqlite3_vfs *, void *aH) { gReal->xDlClose(gReal, aH); }
int VfsRandomness(sqlite3_vfs *, int aN, char *aOut) { return gReal->xRandomness(gReal, aN, aOut); }
int VfsSleep(sqlite3_vfs *, int aMicro) { return gReal->xSleep(gReal, aMicro); }
int VfsCurrentTime(sqlite3_vfs *, double *aOut) { return gReal->xCurrentTime(gReal, aOut); }
int VfsLastError(sqlite3_vfs *, int aN, char *aOut) { return gReal->xGetLastError(gReal, aN, aOut); }
int VfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *aOut) { return gReal->xCurrentTimeInt64(gReal, aOut); }

std::string ReadWhole(const std::string &aPath, bool &aExists) {
  std::ifstream in(aPath, std::ios::binary);
  aExists = bool(in);
  return aExists ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}

// A bare name gives an empty folder, so all bare names share one folder for SyncFolder.
std::string FolderOf(const std::string &aPath) {
  const auto slash = aPath.rfind('/');
  return slash == std::string::npos ? std::string() : aPath.substr(0, slash);
}

// Grows the content with zero bytes as needed. For example, 10 bytes of content with 4 bytes
// written at offset 8 become 12 bytes, with bytes 8 to 11 replaced.
void Apply(std::string &aContent, const std::string &aData, std::int64_t aOffset, std::int64_t aFrom,
           std::int64_t aTo) {
  // Writes aData[aFrom, aTo) at aOffset + aFrom.
  const auto end = std::size_t(aOffset + aTo);
  if (aContent.size() < end)
    aContent.resize(end, '\0');
  std::memcpy(aContent.data() + aOffset + aFrom, aData.data() + aFrom, std::size_t(aTo - aFrom));
}

} // namespace

// Only the first call registers the VFS, making it the process default through the second argument
// 1; later calls just return the shared state.
TFaultVfs &TFaultVfs::Install() {
  static TFaultVfs state;
  if (!gReal) {
    gState = &state;
    gReal = sqlite3_vfs_find(nullptr);
    gVfs = sqlite3_vfs{};
    // Version 2 goes up to xCurrentTimeInt64; the system-call hooks of version 3 are left out.
    gVfs.iVersion = 2;
    // Room for the header and the real VFS's file object behind it.
    gVfs.szOsFile = kHead + gReal->szOsFile;
    gVfs.mxPathname = gReal->mxPathname;
    gVfs.zName = "tolv_fault";
    gVfs.xOpen = VfsOpen;
    gVfs.xDelete = VfsDelete;
    gVfs.xAccess = VfsAccess;
    gVfs.xFullPathname = VfsFullPathname;
    gVfs.xDlOpen = VfsDlOpen;
    gVfs.xDlError = VfsDlError;
    gVfs.xDlSym = VfsDlSym;
    gVfs.xDlClose = VfsDlClose;
    gVfs.xRandomness = VfsRandomness;
    gVfs.xSleep = VfsSleep;
    gVfs.xCurrentTime = VfsCurrentTime;
    gVfs.xGetLastError = VfsLastError;
    gVfs.xCurrentTimeInt64 = VfsCurrentTimeInt64;
    sqlite3_vfs_register(&gVfs, 1);
    state.fVfs = &gVfs;
  }
  return state;
}

void TFaultVfs::Reset() {
  fMode = TMode::PassThrough;
  fCalls = 0;
  fTrigger = 0;
  fDead = false;
  fErrorFired = false;
  fFiles.clear();
}

void TFaultVfs::ArmPowerCut(std::uint64_t aSeed, std::int64_t aCutAt) {
  Reset();
  fMode = TMode::PowerCut;
  fTrigger = aCutAt;
  fRng.seed(aSeed);
}

void TFaultVfs::ArmIoError(std::int64_t aFailAt) {
  Reset();
  fMode = TMode::IoError;
  fTrigger = aFailAt;
}

// fCalls rises on every counted call, even after death. In PowerCut mode, every call from the
// trigger on fails, and a trigger of 0 never cuts. In IoError mode, only the call numbered by the
// trigger fails: with ArmIoError(3), calls 1 and 2 pass, call 3 fails, and call 4 passes.
bool TFaultVfs::Allow(TCall) {
  ++fCalls;
  if (fDead)
    return false;
  if (fMode == TMode::PowerCut && fTrigger > 0 && fCalls >= fTrigger) {
    fDead = true;
    return false;
  }
  if (fMode == TMode::IoError && !fErrorFired && fCalls == fTrigger) {
    fErrorFired = true;
    return false;
  }
  return true;
}

// Snapshots the disk on first sight, so a file untouched since arming counts as fully synced.
TFaultVfs::TFile &TFaultVfs::Track(const std::string &aPath) {
  auto it = fFiles.find(aPath);
  if (it != fFiles.end())
    return it->second;
  // First seen since arming: what is on disk now counts as durable.
  TFile f;
  f.Synced = ReadWhole(aPath, f.Exists);
  f.DurableExists = f.Exists;
  return fFiles.emplace(aPath, std::move(f)).first->second;
}

// If a pending entry change is already recorded, its durable state (for example a deleted file's
// snapshot) is kept; otherwise the durable state becomes "no file".
void TFaultVfs::Created(const std::string &aPath) {
  auto it = fFiles.find(aPath);
  if (it == fFiles.end()) {
    TFile f;
    f.EntryPending = true;
    f.DurableExists = false;
    f.Exists = true;
    fFiles.emplace(aPath, std::move(f));
    return;
  }
  TFile &f = it->second;
  if (!f.EntryPending) { // its deletion reached the disk: before, there was no file
    f.DurableExists = false;
    f.DurableContent.clear();
  }
  f.EntryPending = true;
  f.Exists = true;
  f.Synced.clear();
  f.Pending.clear();
}

void TFaultVfs::Written(const std::string &aPath, std::int64_t aOffset, const void *aData, int aSize) {
  TFile &f = Track(aPath);
  f.Pending.push_back({false, aOffset, std::string(static_cast<const char *>(aData), std::size_t(aSize))});
}

void TFaultVfs::Truncated(const std::string &aPath, std::int64_t aSize) {
  TFile &f = Track(aPath);
  f.Pending.push_back({true, aSize, {}});
}

void TFaultVfs::Synced(const std::string &aPath, bool aSyncFolder) {
  TFile &f = Track(aPath);
  for (const TOp &op : f.Pending) {
    if (op.Truncate)
      f.Synced.resize(std::size_t(op.Offset), '\0');
    else
      Apply(f.Synced, op.Data, op.Offset, 0, std::int64_t(op.Data.size()));
  }
  f.Pending.clear();
  if (aSyncFolder)
    SyncFolder(aPath);
}

void TFaultVfs::Deleting(const std::string &aPath) { Track(aPath); }

// Only the first pending entry change stores the durable snapshot; a later delete of a file
// created since then keeps "no file" as durable.
void TFaultVfs::Deleted(const std::string &aPath, bool aSyncFolder) {
  TFile &f = Track(aPath);
  if (!f.EntryPending) {
    // Should the deletion not reach the disk, the file is found as the disk
    // held it.
    f.DurableExists = f.Exists;
    f.DurableContent = Resolve(f.Synced, f.Pending);
    f.EntryPending = true;
  }
  f.Exists = false;
  f.Synced.clear();
  f.Pending.clear();
  if (aSyncFolder)
    SyncFolder(aPath);
}

// Makes every pending entry change in the same folder durable; DurableContent is then dropped,
// since content comes from Synced and Pending again.
void TFaultVfs::SyncFolder(const std::string &aPath) {
  const std::string folder = FolderOf(aPath);
  for (auto &[path, f] : fFiles) {
    if (FolderOf(path) != folder || !f.EntryPending)
      continue;
    f.EntryPending = false;
    f.DurableExists = f.Exists;
    f.DurableContent.clear();
  }
}

// Each pending operation is kept, lost or torn with about equal odds. A truncate that is torn is
// applied whole. A torn write splits at 512-byte boundaries: 100 bytes at offset 1000 become bytes
// 1000 to 1023 and 1024 to 1099, each landing or not.
std::string TFaultVfs::Resolve(const std::string &aBase, const std::vector<TOp> &aOps) {
  std::string out = aBase;
  for (const TOp &op : aOps) {
    const auto choice = fRng() % 3; // 0 kept, 1 lost, 2 torn
    if (choice == 1)
      continue;
    if (op.Truncate) {
      out.resize(std::size_t(op.Offset), '\0');
      continue;
    }
    const auto size = std::int64_t(op.Data.size());
    if (choice == 0) {
      Apply(out, op.Data, op.Offset, 0, size);
      continue;
    }
    // Torn: each 512-byte sector of the write reached the disk or not.
    std::int64_t from = 0;
    while (from < size) {
      const std::int64_t to = std::min(size, (op.Offset + from) / 512 * 512 + 512 - op.Offset);
      if (fRng() % 2)
        Apply(out, op.Data, op.Offset, from, to);
      from = to;
    }
  }
  return out;
}

// Only PowerCut mode rewrites files. A pending entry change is lost with even odds, and then the
// file holds its durable state. Reset then clears the dead flag and the tracking, so later calls
// pass through.
void TFaultVfs::ApplyPowerCut() {
  const bool wasTracking = fMode == TMode::PowerCut;
  fDead = true;
  if (wasTracking) {
    for (const auto &[path, f] : fFiles) {
      const bool lostEntryChange = f.EntryPending && fRng() % 2 == 0;
      const bool exists = lostEntryChange ? f.DurableExists : f.Exists;
      std::string content;
      if (exists)
        content = lostEntryChange ? f.DurableContent : Resolve(f.Synced, f.Pending);
      if (!exists) {
        // A file the crash leaves absent is removed from disk.
        std::remove(path.c_str());
        continue;
      }
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(content.data(), std::streamsize(content.size()));
    }
  }
  Reset();
}

} // namespace tolvtest
