/*
 * Converts every version-1 recipe into a new version-2 database built under a hidden temporary
 * name beside the destination, then puts it in place of the destination with one rename and keeps
 * the previous file as a dated backup. Run drives the steps: PrepareDestination closes the
 * destination and opens the building file, one transaction covers all recipes written through the
 * bulk writer, and SwapIn syncs, backs up and renames. Every failure or cancel goes through
 * Discard, which deletes the building files and points the module back at the destination. During
 * Run the module's messages are collected and appended to error texts.
 */
#include "v1import/v1ImportRun.h"

#include "v1import/datamoduleTolvRecParadox.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/recipeBulkWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vlk {

namespace {

// Version-1 recipe 185 was shipped with broken directions.
constexpr qint64 kFixedDirectionsRecipe = 185;
// Used exactly as it stands, so the degree-sign fix in RecipeRecord is not applied to it.
const QString kFixedDirections = QStringLiteral(
    "1 Sift together flour, oat bran, baking powder, and baking soda. Set aside for use in step 5.\r"
    "2 Combine yogurt, brown sugar, and oil in mixer bowl. Beat at medium speed about 1 minute or until well "
    "blended.\r"
    "3 Add egg whites; mix at low speed about 30 seconds.\r"
    "4 Add pineapple and carrots; mix at low speed for 30 seconds.\r"
    "5 Add flour mixture; mix at low speed about 15 seconds, scrape down sides and bottom of mixer bowl. Mix about "
    "15 seconds or until ingredients are moistened. Do not overmix.\r"
    "6 Lightly spray each muffin cup with non-stick cooking spray. Fill each muffin cup 2/3 full.\r"
    "7 Bake 25 to 30 minutes at 400\u00B0F. or until lightly browned, or using a 350\u00B0F. convection oven, bake "
    "for 18 to 20 minutes or until lightly browned with open vent, low fan.");
// And one carrot line of the recipe that becomes id 1423 had a wrong weight.
constexpr qint64 kFixedWeightRecipe = 1423;
const QString kFixedWeightIngredient = QStringLiteral("CARROTS, FROZEN, SLICED");
// Applied in ProcessIngredient only when that line's ingredient was newly inserted by the writer
// at that point.
constexpr double kFixedWeight = 10.75;

// Suffixes of files SQLite may keep beside a database; each follows its database through removal,
// backup and restore.
const QStringList kSideFiles{QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

// The database file and the files SQLite keeps beside it.
bool RemoveDatabaseFiles(const QString &aFile) {
  // ok starts true when there is nothing to remove. Putting remove before && means every side file
  // is still tried after an earlier failure.
  bool ok = !QFileInfo::exists(aFile) || QFile::remove(aFile);
  for (const QString &s : kSideFiles)
    if (QFileInfo::exists(aFile + s))
      ok = QFile::remove(aFile + s) && ok;
  return ok;
}

// E.g. "recipes.db" gives ".recipes.db.converting-"; the leading dot hides the file on Unix.
QString BuildingPrefix(const QString &aFile) { return QStringLiteral(".%1.converting-").arg(QFileInfo(aFile).fileName()); }

// What a converter killed earlier left beside aFile.
void RemoveStaleBuildings(const QString &aFile) {
  const QDir dir = QFileInfo(aFile).absoluteDir();
  // Hidden and System are needed because the names begin with a dot.
  const QStringList stale =
      dir.entryList({BuildingPrefix(aFile) + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
  for (const QString &name : stale)
    QFile::remove(dir.filePath(name));
}

// A name beside aFile that nothing uses yet.
QString BuildingName(const QString &aFile) {
  const QFileInfo fi(aFile);
  QString name;
  // E.g. ".recipes.db.converting-0a3f91c2": a random 32-bit value as 8 zero-padded hex digits,
  // drawn again while that name or its journal exists.
  do
    name = fi.absoluteDir().filePath(QStringLiteral("%1%2")
                                         .arg(BuildingPrefix(aFile))
                                         .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
  while (QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-journal")));
  return name;
}

bool SyncPath(const QString &aPath, bool aFolder) {
  // A folder is opened with O_DIRECTORY so that fsync persists its entries, such as a rename.
  const int fd = ::open(QFile::encodeName(aPath).constData(), aFolder ? O_RDONLY | O_DIRECTORY : O_RDONLY);
  if (fd < 0)
    return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The previous destination under aBackup too: a second name for the same
// bytes where the file system allows, else a copy.
bool KeepBackup(const QString &aFile, const QString &aBackup) {
  // With a hard link, the later rename replaces only the destination's name, so the backup keeps
  // the old bytes. Otherwise a copy is made and synced, and a failed copy is removed so no partial
  // backup remains.
  if (::link(QFile::encodeName(aFile).constData(), QFile::encodeName(aBackup).constData()) == 0)
    return true;
  if (QFile::copy(aFile, aBackup) && SyncPath(aBackup, false))
    return true;
  QFile::remove(aBackup);
  return false;
}

// While alive, what the database module would show is collected instead.
class TSinkScope {
public:
  // Saves the previous sink and restores it on destruction, including every early return from Run.
  // The lambda holds aMessages by reference, so the scope must not outlive that list.
  TSinkScope(TdmTolvRec &aDb, QStringList &aMessages) : fDb(aDb), fPrevious(aDb.MessageSink()) {
    fDb.SetMessageSink([&aMessages](TMessageKind, const QString &aMsg) { aMessages << aMsg; });
  }
  ~TSinkScope() { fDb.SetMessageSink(std::move(fPrevious)); }
  TSinkScope(const TSinkScope &) = delete;
  TSinkScope &operator=(const TSinkScope &) = delete;

private:
  TdmTolvRec &fDb;
  TMessageSink fPrevious;
};

QString WithDetail(const QString &aText, const QString &aDetail) {
  // An empty detail adds no trailing newline.
  return aDetail.isEmpty() ? aText : aText + QLatin1Char('\n') + aDetail;
}

// A document has zero yield, portion amount and nutrients but some directions; all zeros with
// blank directions stays a recipe.
bool IsDocument(const TV1Recipe &r) {
  return r.Yield == 0 && r.Portion_Amt == 0 && r.Calories == 0 && r.Calcium == 0 && r.Carbs == 0 &&
         r.Cholesterol == 0 && r.Fat == 0 && r.Protein == 0 && r.Sodium == 0 && !r.Directions.trimmed().isEmpty();
}

TDM_Tolvane_Recipe_Rec RecipeRecord(const TV1Recipe &r, qint64 aParent) {
  TDM_Tolvane_Recipe_Rec rec;
  rec.recipe_parent_id = aParent;
  rec.recipe_type = IsDocument(r) ? rtDocument : rtRecipe;
  rec.recipe_tolv_id = r.Tolv_ID;
  rec.recipe_title = r.Title;
  rec.recipe_yield = r.Yield;
  rec.recipe_portion = r.Portion;
  rec.recipe_portion_amt = r.Portion_Amt;
  rec.recipe_portion_type = r.Portion_Type;
  rec.recipe_calories = r.Calories;
  rec.recipe_calcium = r.Calcium;
  rec.recipe_carbs = r.Carbs;
  rec.recipe_cholesterol = r.Cholesterol;
  rec.recipe_fat = r.Fat;
  rec.recipe_protein = r.Protein;
  rec.recipe_sodium = r.Sodium;
  if (r.Recipe_ID == kFixedDirectionsRecipe) {
    rec.recipe_method = kFixedDirections;
  } else {
    rec.recipe_method = r.Directions;
    // Every lowercase "°f" becomes "°F", e.g. "350°f" gives "350°F".
    rec.recipe_method.replace(QStringLiteral("\u00B0f"), QStringLiteral("\u00B0F"));
  }
  rec.recipe_notes = r.Notes;
  return rec;
}

} // namespace

int TV1ImportResult::ExitCode() const {
  switch (Status) {
  case TV1ImportStatus::NothingToImport:
  case TV1ImportStatus::Completed:
    return 0;
  case TV1ImportStatus::Cancelled:
    return 1;
  case TV1ImportStatus::Incomplete:
  case TV1ImportStatus::Failed:
    return 2;
  }
  // Reached only for a value outside the enumeration.
  return 2;
}

QString TV1ImportResult::Message() const {
  switch (Status) {
  case TV1ImportStatus::NothingToImport:
    return QStringLiteral("The version-1 recipes table is empty: there is nothing to import.");
  case TV1ImportStatus::Completed:
    return QStringLiteral("Import Completed in %1").arg(FormatElapsed(ElapsedMs));
  case TV1ImportStatus::Incomplete:
    return QStringLiteral("Import finished in %1, but %2\nThe %3 converted recipes were kept as asked.")
        .arg(FormatElapsed(ElapsedMs), FailureList())
        .arg(Imported);
  case TV1ImportStatus::Cancelled:
    return {};
  case TV1ImportStatus::Failed:
    return Error;
  }
  return Error;
}

QString TV1ImportResult::FailureList() const {
  // E.g. 5 failures of 200 with 3 names kept gives the header, three "- name: reason" lines and "-
  // and 2 more".
  QString s = QStringLiteral("%1 of %2 recipes could not be imported:").arg(FailedCount).arg(Total);
  for (const QString &f : FailedRecipes)
    s += QStringLiteral("\n- ") + f;
  if (FailedCount > FailedRecipes.size())
    s += QStringLiteral("\n- and %1 more").arg(FailedCount - FailedRecipes.size());
  return s;
}

QString FormatElapsed(qint64 aMs) {
  // E.g. 3725400 ms gives 3725 s, "01:02:05"; hours are not wrapped and grow past two digits after
  // 99.
  const qint64 s = aMs / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600, 2, 10, QLatin1Char('0'))
      .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString V1BackupFileName(const QString &aDestination, const QDateTime &aWhen) {
  const QDir dir = QFileInfo(aDestination).absoluteDir();
  const QString base = QStringLiteral("dbv2_backup_") + aWhen.toString(QStringLiteral("yyyyMMdd_HHmmss"));
  QString name = dir.filePath(base + QStringLiteral(".db"));
  // If the name is taken, "_2", then "_3" and so on, goes before ".db" until a free name is found.
  for (int n = 2; QFileInfo::exists(name); ++n)
    name = dir.filePath(base + QStringLiteral("_%1.db").arg(n));
  return name;
}

TV1ImportRun::TV1ImportRun(TdmTolvRec_v1 &aSource, TdmTolvRec &aDestination)
    : fSource(aSource), fDest(aDestination) {}

QString TV1ImportRun::TakeMessages() {
  // Clearing means each collected message is reported only once.
  const QString s = fMessages.join(QLatin1Char('\n'));
  fMessages.clear();
  return s;
}

bool TV1ImportRun::PrepareDestination(TV1ImportResult &aResult) {
  // A close failure aborts before anything on disk has changed.
  if (!fDest.CloseDatabase()) {
    aResult.Error = WithDetail(QStringLiteral("Unable to close the destination database."), TakeMessages());
    return false;
  }
  // The new database is built beside the destination, which stays as it is.
  RemoveStaleBuildings(fFile);
  fBuilding = BuildingName(fFile);
  fDest.SetDatabaseFile(fBuilding);
  if (fDest.OpenDatabase() != 0) {
    aResult.Error = WithDetail(QStringLiteral("Unable to open the destination database."), TakeMessages());
    // Removes whatever the failed open left and points the module back at the destination.
    Discard();
    return false;
  }
  return true;
}

void TV1ImportRun::Discard() {
  fDest.CloseDatabase();
  // With no building name it only closes and repoints.
  if (!fBuilding.isEmpty())
    RemoveDatabaseFiles(fBuilding);
  fBuilding.clear();
  fDest.SetDatabaseFile(fFile);
}

bool TV1ImportRun::SwapIn(TV1ImportResult &aResult) {
  const QString folder = QFileInfo(fFile).absolutePath();
  // The new file's contents must be on disk before it can replace the destination.
  if (!SyncPath(fBuilding, false)) {
    aResult.Error = QStringLiteral("The new database could not be written to the disk.");
    Discard();
    return false;
  }
  // Without a previous destination there is no backup, and BackupFile stays empty.
  if (QFileInfo::exists(fFile)) {
    const QString backup = V1BackupFileName(fFile, QDateTime::currentDateTime());
    if (!KeepBackup(fFile, backup)) {
      aResult.Error = QStringLiteral("Unable to reset the destination database: the backup \"%1\" could not be made.")
                          .arg(QDir::toNativeSeparators(backup));
      Discard();
      return false;
    }
    // What SQLite kept beside the previous file belongs to the backup now.
    for (const QString &s : kSideFiles)
      if (QFileInfo::exists(fFile + s))
        QFile::rename(fFile + s, backup + s);
    aResult.BackupFile = backup;
  }
  // One step: the previous file or the new one, never a part of either.
  if (std::rename(QFile::encodeName(fBuilding).constData(), QFile::encodeName(fFile).constData()) != 0) {
    // The destination is still in place here: side files moved to the backup are moved back and
    // the backup name is removed, which with a hard link drops only the second name.
    aResult.Error = QStringLiteral("Unable to put the new database in place of \"%1\".")
                        .arg(QDir::toNativeSeparators(fFile));
    if (!aResult.BackupFile.isEmpty()) {
      for (const QString &s : kSideFiles)
        if (QFileInfo::exists(aResult.BackupFile + s))
          QFile::rename(aResult.BackupFile + s, fFile + s);
      QFile::remove(aResult.BackupFile);
      aResult.BackupFile.clear();
    }
    Discard();
    return false;
  }
  // Persists the rename itself; its result is ignored because the new file is already in place.
  SyncPath(folder, true);
  fBuilding.clear();
  // The module points at the real file again but stays closed, having been closed in Run before
  // the swap.
  fDest.SetDatabaseFile(fFile);
  return true;
}

std::optional<qint64> TV1ImportRun::ProcessCategory(TRecipeBulkWriter &aWriter, const TV1Recipe &aRecipe) {
  // The cookbook goes under the root (0) and the source's current category under that cookbook; a
  // failure of either writer call gives nullopt.
  const auto cookbook = aWriter.Category(aRecipe.Cookbook, 0);
  if (!cookbook)
    return std::nullopt;
  const auto category = aWriter.Category(fSource.Category(), *cookbook);
  if (!category)
    return std::nullopt;
  // A blank category keeps the recipe in its cookbook; both blank: the root.
  return *category > 0 ? *category : *cookbook;
}

// EndRecipe's result is returned, not ok: a recipe that failed but was taken back returns true
// with aFailure set and counts as failed, while false ends the whole import. aFailure takes the
// source's error first, else the writer's.
bool TV1ImportRun::ProcessRecipe(TRecipeBulkWriter &aWriter, const TV1Recipe &aRecipe, QString &aFailure) {
  const auto parent = ProcessCategory(aWriter, aRecipe);
  if (!parent || !aWriter.BeginRecipe())
    return false;
  TDM_Tolvane_Recipe_Rec rec = RecipeRecord(aRecipe, *parent);
  bool ok = aWriter.InsertRecipe(rec);
  // fLines is a member buffer refilled for each recipe.
  if (ok && !fSource.ReadIngredients(fLines)) {
    ok = false;
    aFailure = fSource.ErrorText();
  }
  int position = 0;
  // Stops at the first line that fails.
  for (int i = 0; ok && i < fLines.size(); ++i)
    ok = ProcessIngredient(aWriter, rec.recipe_id, fLines[i], position);
  if (!ok && aFailure.isEmpty())
    aFailure = aWriter.ErrorText();
  return aWriter.EndRecipe(ok);
}

bool TV1ImportRun::ProcessIngredient(TRecipeBulkWriter &aWriter, qint64 aRecipeID, const TV1Ingredient &aLine,
                                     int &aPosition) {
  const QString name = aLine.Name.trimmed();
  // E.g. lines "A", "" and "B" get positions 1 and 2, with no gap.
  if (name.isEmpty())
    return true; // uses no position
  bool inserted = false;
  const auto ingr = aWriter.Ingredient(name, &inserted);
  if (!ingr)
    return false;
  TDM_Tolvane_Recipe_Ingr_Rec link;
  link.recipe_id = aRecipeID;
  link.ingr_id = *ingr;
  link.rec_ingr_position = ++aPosition;
  link.rec_ingr_wt = aLine.Weight;
  // The name is compared in upper case, and only a newly inserted ingredient gets the fixed
  // weight.
  if (aRecipeID == kFixedWeightRecipe && inserted && name.toUpper() == kFixedWeightIngredient)
    link.rec_ingr_wt = kFixedWeight;
  link.rec_ingr_msr = aLine.Measure;
  link.rec_ingr_msr_type = aLine.Measure_Type;
  link.rec_ingr_issue = aLine.Issue;
  return aWriter.InsertLink(link);
}

TV1ImportResult TV1ImportRun::Run(const TStep &aStep, const TKeepPartial &aKeepPartial) {
  TV1ImportResult result;
  // Without open source tables nothing is touched and the result keeps its default status.
  if (!fSource.Connected()) {
    result.Error = QStringLiteral("The version-1 tables are not open.");
    return result;
  }
  result.Total = fSource.RecipeCount();
  // An empty source leaves the destination untouched.
  if (result.Total == 0) {
    result.Status = TV1ImportStatus::NothingToImport;
    return result;
  }
  // Saved before PrepareDestination points the module at the building file.
  fFile = fDest.DatabaseFile();
  fMessages.clear();
  const TSinkScope sink(fDest, fMessages);
  QElapsedTimer timer;
  timer.start();
  if (!PrepareDestination(result))
    return result;

  bool cancelled = false;
  QString fatal;
  {
    // This block ends the transaction and the writer before the database is closed below.
    TSqlTransaction trans(fDest);
    TRecipeBulkWriter writer(fDest);
    if (!trans.Active())
      fatal = WithDetail(QStringLiteral("The import could not start a transaction."), TakeMessages());
    else if (!writer.Start())
      fatal = writer.ErrorText();
    int count = 0;
    // The loop ends at the source's end or at the first fatal error; a failed Start means no
    // recipe is read.
    for (bool more = fatal.isEmpty() && fSource.First(); more && fatal.isEmpty(); more = fSource.Next()) {
      ++count;
      TV1Recipe v1;
      QString failure;
      // An unreadable recipe counts as failed, but the import goes on.
      if (!fSource.ReadRecipe(v1))
        failure = fSource.ErrorText();
      else if (!ProcessRecipe(writer, v1, failure))
        // A recipe that could not be taken back: its own reason comes first.
        fatal = failure.isEmpty() ? writer.ErrorText() : WithDetail(failure, writer.ErrorText());
      if (!fatal.isEmpty())
        break;
      if (failure.isEmpty()) {
        ++result.Imported;
      } else {
        ++result.FailedCount;
        // Only the first kFailuresListed names are kept while the count goes on; an untitled
        // recipe is named by its position, RecNo() + 1.
        if (result.FailedRecipes.size() < kFailuresListed)
          result.FailedRecipes << QStringLiteral("%1: %2")
                                      .arg(v1.Title.trimmed().isEmpty()
                                               ? QStringLiteral("recipe %1").arg(fSource.RecNo() + 1)
                                               : v1.Title.trimmed(),
                                           failure);
      }
      // Called after every recipe, failed ones included; false means cancelled.
      if (aStep && !aStep(count, result.Total)) {
        cancelled = true;
        break;
      }
    }
    // Cancel or a fatal error rolls back; a failed commit becomes fatal.
    if (cancelled || !fatal.isEmpty())
      trans.Rollback();
    else if (!trans.Commit())
      fatal = WithDetail(QStringLiteral("The imported data could not be committed."), TakeMessages());
  }
  // Leaves the source at its first record.
  fSource.First();
  // The building file is closed before the question and the swap.
  if (fatal.isEmpty() && !cancelled && !fDest.CloseDatabase())
    fatal = WithDetail(QStringLiteral("The new database could not be closed."), TakeMessages());
  if (fatal.isEmpty() && !cancelled && result.FailedCount > 0) {
    result.ElapsedMs = timer.elapsed();
    // With no callback, or with No, the run ends as Failed and the building file is discarded, so
    // the previous database is never touched.
    if (!aKeepPartial || !aKeepPartial(result)) {
      result.Status = TV1ImportStatus::Failed;
      result.Error = QStringLiteral("The import failed: %1\nThe previous database was left as it was.")
                         .arg(result.FailureList());
      Discard();
      return result;
    }
  }
  if (cancelled || !fatal.isEmpty()) {
    result.Status = cancelled ? TV1ImportStatus::Cancelled : TV1ImportStatus::Failed;
    result.Error = fatal;
    Discard();
    result.ElapsedMs = timer.elapsed();
    return result;
  }
  // SwapIn has already set Error and discarded the building file.
  if (!SwapIn(result)) {
    result.Status = TV1ImportStatus::Failed;
    result.ElapsedMs = timer.elapsed();
    return result;
  }
  result.ElapsedMs = timer.elapsed();
  // Incomplete means some recipes failed and the user chose to keep the rest.
  result.Status = result.FailedCount == 0 ? TV1ImportStatus::Completed : TV1ImportStatus::Incomplete;
  return result;
}

} // namespace vlk
