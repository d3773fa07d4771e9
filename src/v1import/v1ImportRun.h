#pragma once
// The conversion run: every version-1 recipe with its category and its
// ingredient lines into a new recipe database, in one transaction. The new
// database is written under a temporary name beside the destination and
// renamed over it only once it is complete, so the previous destination
// stays where it is until then (a crash leaves it in place); it is kept as
// a time-stamped backup. A run with failed recipes is a failed run (the
// previous destination untouched) unless the caller's decision keeps the
// recipes converted. Nothing here asks or shows anything: progress and the
// decision go to callbacks and the outcome to the result.
#include "v1import/datamoduleTolvRecParadox.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace vlk {

class TdmTolvRec;
class TRecipeBulkWriter;

enum class TV1ImportStatus {
  NothingToImport, // the version-1 recipes table is empty
  Completed,       // every recipe imported
  Incomplete,      // some recipes could not be imported; the others were kept as asked
  Cancelled,       // the previous destination is untouched
  Failed,          // the previous destination is untouched
};

struct TV1ImportResult {
  TV1ImportStatus Status = TV1ImportStatus::Failed;
  int Total = 0;
  int Imported = 0;
  int FailedCount = 0;
  QStringList FailedRecipes; // the first few, "title: reason"
  QString Error;             // why the run failed
  qint64 ElapsedMs = 0;
  QString BackupFile;        // where the previous destination now is ("" when there was none)

  // 0 complete (or nothing to import), 1 cancelled, 2 failed or incomplete.
  int ExitCode() const;
  // The text the user is shown at the end ("" after a cancel).
  QString Message() const;
  // "N of M recipes could not be imported:" and the first failures.
  QString FailureList() const;
};

// The elapsed time as "hh:nn:ss".
QString FormatElapsed(qint64 aMs);

// The backup name of aDestination at aWhen: "dbv2_backup_YYYYMMDD_HHNNSS.db"
// in its folder, with "_2", "_3"... when that name is taken.
QString V1BackupFileName(const QString &aDestination, const QDateTime &aWhen);

class TV1ImportRun {
public:
  // Called after each recipe with the count so far and the total; returns
  // false to stop the run as cancelled.
  using TStep = std::function<bool(int aCount, int aTotal)>;
  // Asked when recipes failed: true keeps the converted ones in place of
  // the previous destination.
  using TKeepPartial = std::function<bool(const TV1ImportResult &aSoFar)>;
  static constexpr int kFailuresListed = 5;

  TV1ImportRun(TdmTolvRec_v1 &aSource, TdmTolvRec &aDestination);

  // aDestination's database file, password and options are set by the caller.
  TV1ImportResult Run(const TStep &aStep, const TKeepPartial &aKeepPartial = {});

private:
  bool PrepareDestination(TV1ImportResult &aResult);
  // Removes the new database; the previous destination was never touched.
  void Discard();
  // Puts the complete new database in place, the previous one kept as a backup.
  bool SwapIn(TV1ImportResult &aResult);
  QString TakeMessages();
  // The recipe's category (found or made below its cookbook); nullopt on a
  // database error.
  std::optional<qint64> ProcessCategory(TRecipeBulkWriter &aWriter, const TV1Recipe &aRecipe);
  // The recipe with its lines, whole or not at all. False on a database
  // error that ends the run; a recipe that was not imported only sets
  // aFailure.
  bool ProcessRecipe(TRecipeBulkWriter &aWriter, const TV1Recipe &aRecipe, QString &aFailure);
  // One line; a blank name is skipped and uses no position.
  bool ProcessIngredient(TRecipeBulkWriter &aWriter, qint64 aRecipeID, const TV1Ingredient &aLine, int &aPosition);

  TdmTolvRec_v1 &fSource;
  TdmTolvRec &fDest;
  QString fFile;     // the destination
  QString fBuilding; // the new database until it is complete
  QStringList fMessages; // what the destination module reported meanwhile
  QVector<TV1Ingredient> fLines;
};

} // namespace vlk
