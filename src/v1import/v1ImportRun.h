#pragma once
// The conversion run: every version-1 recipe with its category and its
// ingredient lines into a new recipe database, in one transaction. The
// previous destination is moved to a time-stamped backup first and moved
// back when the run is cancelled or fails. Nothing here asks or shows
// anything: progress goes to a callback and the outcome to the result.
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
  Incomplete,      // committed, but some recipes could not be imported
  Cancelled,       // the previous destination is back in place
  Failed,          // the previous destination is back in place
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
  static constexpr int kFailuresListed = 5;

  TV1ImportRun(TdmTolvRec_v1 &aSource, TdmTolvRec &aDestination);

  // aDestination's database file, password and options are set by the caller.
  TV1ImportResult Run(const TStep &aStep);

private:
  bool PrepareDestination(TV1ImportResult &aResult);
  void RestorePrevious(TV1ImportResult &aResult);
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
  QString fFile;
  QStringList fMessages; // what the destination module reported meanwhile
  QVector<TV1Ingredient> fLines;
};

} // namespace vlk
