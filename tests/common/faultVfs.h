#pragma once
// A VFS for durability tests, wrapping the default unix VFS (so SQLCipher's
// codec works as in the program) and registered as the default VFS of the
// test process: every connection opened without a VFS name goes through it.
//
// Modes:
// - pass-through (after Install and Reset): nothing changes;
// - power cut: every file is also kept as of its last sync; writes and
//   truncations since then are kept, dropped or torn per the seed, and
//   creations and deletions are durable only once the folder was synced.
//   At the cut call (or at ApplyPowerCut) the power goes: that call and all
//   later ones fail, and ApplyPowerCut rewrites the files as a disk would
//   hold them afterwards;
// - I/O error: the Nth read, write, sync or truncate fails, once, without
//   doing anything.
// Reads, writes, syncs and truncates are counted in every mode; while armed,
// no real sync is made (the disk's durability is simulated or not tested).
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

struct sqlite3_vfs;

namespace tolvtest {

class TFaultVfs {
public:
  // Registers the VFS as the default once; later calls return it.
  static TFaultVfs &Install();

  // Pass-through; forgets all tracked files and counts.
  void Reset();
  // aCutAt: the counted call at which the power goes (0: only at
  // ApplyPowerCut).
  void ArmPowerCut(std::uint64_t aSeed, std::int64_t aCutAt);
  void ArmIoError(std::int64_t aFailAt);

  std::int64_t Calls() const { return fCalls; }
  bool PowerLost() const { return fDead; }
  bool ErrorFired() const { return fErrorFired; }

  // Cuts the power now (unless already cut) and writes every tracked file
  // as it would be found after the cut. All connections must be closed.
  // Leaves the VFS in pass-through mode.
  void ApplyPowerCut();

  // --- used by the VFS methods
  enum class TCall { Read, Write, Sync, Truncate };
  // Whether the call may proceed; counts it and fires the armed fault.
  bool Allow(TCall aCall);
  bool Dead() const { return fDead; }
  bool Armed() const { return fMode != TMode::PassThrough; } // real syncs are skipped
  bool Tracking() const { return fMode == TMode::PowerCut && !fDead; }
  void Created(const std::string &aPath);
  void Written(const std::string &aPath, std::int64_t aOffset, const void *aData, int aSize);
  void Truncated(const std::string &aPath, std::int64_t aSize);
  void Synced(const std::string &aPath, bool aSyncFolder);
  void Deleting(const std::string &aPath);
  void Deleted(const std::string &aPath, bool aSyncFolder);

private:
  TFaultVfs() = default;
  enum class TMode { PassThrough, PowerCut, IoError };
  struct TOp {
    bool Truncate = false;
    std::int64_t Offset = 0; // or the new size
    std::string Data;
  };
  struct TFile {
    bool EntryPending = false;  // created or deleted since the folder's last sync
    bool DurableExists = false; // as of that sync
    std::string DurableContent; // the content found then, when the change is lost
    bool Exists = false;
    std::string Synced; // the current file as of its last sync
    std::vector<TOp> Pending;
  };
  TFile &Track(const std::string &aPath);
  std::string Resolve(const std::string &aBase, const std::vector<TOp> &aOps); // per the seed
  void SyncFolder(const std::string &aPath);

  TMode fMode = TMode::PassThrough;
  std::int64_t fCalls = 0;
  std::int64_t fTrigger = 0;
  bool fDead = false;
  bool fErrorFired = false;
  std::mt19937_64 fRng;
  std::map<std::string, TFile> fFiles;
  sqlite3_vfs *fVfs = nullptr;
};

} // namespace tolvtest
