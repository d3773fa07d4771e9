#include "storage/datamoduleTolvRecipesSQLite.h"

#include "model/unitVLKMessages.h"
#include "storage/datamoduleTolvRecipesInternal.h"
#include "storage/mealStore.h"
#include "storage/messageCollector.h"
#include "storage/recipeStore.h"
#include "storage/recipeTreeStore.h"
#include "storage/taskStore.h"

#include <algorithm>
#include <sqlcipher/sqlite3.h>

namespace vlk {

using namespace tolvrec;

using tolvrecimpl::FoldAscii;

TdmTolvRec::TdmTolvRec(QObject *aParent)
    : TdmUniSQLiteBase(aParent),
      fMasterRecipeList(std::make_unique<TdmDataSet>(*this, kViewMasterRecipeList, kTblRecipe, kMasterFilter)),
      fCategoryOnly(std::make_unique<TdmDataSet>(*this, kViewCategoryOnly, kTblRecipe, kCategoryFilter)),
      fIngrViewer(std::make_unique<TdmDataSet>(*this, kViewIngrViewer, kTblIngredients)),
      fRecipeViewer(std::make_unique<TdmDataSet>(*this, kViewRecipeViewer, kTblRecipe, kRecipeViewerFilter)),
      fStaffViewer(std::make_unique<TdmDataSet>(*this, kViewStaffViewer, kTblStaff)),
      fTasks(std::make_unique<TdmDataSet>(*this, kViewTasks, kTblTasks)),
      fTreeStore(std::make_unique<TRecipeTreeStore>(*this)), fRecipeStore(std::make_unique<TRecipeStore>(*this)),
      fMealStore(std::make_unique<TMealStore>(*this)), fTaskStore(std::make_unique<TTaskStore>(*this)) {
  SetAutoOpenTables(false);
  SetAutoVacuum(false);
  SetLayoutTables({kTblRecipe});
}

TdmTolvRec::~TdmTolvRec() {
  // Close here so the close-time work of this class still runs.
  if (Connected())
    CloseDatabase();
}

int TdmTolvRec::OpenDatabase() {
  const int rc = TdmUniSQLiteBase::OpenDatabase();
  if (rc != errNone)
    return rc;
  // Statement errors of the schema work are told once, with the file's name.
  QStringList errors;
  bool ok = false;
  {
    TMessageCollector collected(*this);
    ok = ReadOnly() ? CheckCurrentLayout() : CreateOrUpgrade();
    errors = collected.Errors;
  }
  const QString where = FileAndFolder(DatabaseFile());
  if (!ok) {
    AbortConnection();
    fMenusID = fMenuEventsID = 0;
    ErrorMsg(QStringLiteral("The recipe database %1 could not be %2; it was left unchanged.%3")
                 .arg(where, ReadOnly() ? QStringLiteral("read (it is read-only and of an older layout, or damaged)")
                                        : QStringLiteral("created or brought up to date"),
                      errors.isEmpty() ? QString() : QStringLiteral("\n\n") + errors.join(QLatin1Char('\n'))));
    return errLoading;
  }
  if (!errors.isEmpty())
    ErrorMsg(QStringLiteral("While opening the recipe database %1:\n\n%2").arg(where, errors.join(QLatin1Char('\n'))));
  if (!ReadOnly())
    EnsureExtraIndexes();
  return errNone;
}

// The recipe table of ours: an older layout lacks only upgrade columns.
bool TdmTolvRec::IsOwnLayout(sqlite3 *aDb) {
  if (!TdmUniSQLiteBase::IsOwnLayout(aDb))
    return false;
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(aDb, "PRAGMA table_info(recipe)", -1, &st, nullptr) != SQLITE_OK)
    return false;
  QStringList columns;
  while (sqlite3_step(st) == SQLITE_ROW)
    columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
  sqlite3_finalize(st);
  if (columns.isEmpty()) // no recipe table yet: a new file
    return true;
  for (const char *c : {"recipe_id", "recipe_parent_id", "recipe_title", "recipe_type"})
    if (!columns.contains(QLatin1String(c), Qt::CaseInsensitive))
      return false;
  return true;
}

// A read-only file cannot be upgraded: it opens only when it needs nothing.
bool TdmTolvRec::CheckCurrentLayout() {
  for (const QString &t : {kTblRecipe, kTblIngredients, kTblRecIngr, kTblMeal, kTblTasks, kTblStaff})
    if (!TableExists(t))
      return false;
  const auto hasAll = [this](const QString &aTable, const auto &aColumns) {
    for (const TUpgradeColumn &c : aColumns)
      if (!FieldExists(aTable, QString::fromLatin1(c.Name)))
        return false;
    return true;
  };
  if (!hasAll(kTblRecipe, kRecipeUpgradeColumns) || !hasAll(kTblIngredients, kIngredientsUpgradeColumns) ||
      !hasAll(kTblMeal, kMealUpgradeColumns) || !hasAll(kTblTasks, kTasksUpgradeColumns))
    return false;
  const auto menus = LookupCategory(kRootMeals, 0);
  const auto events = LookupCategory(kRootEventMeals, 0);
  fMenusID = menus.value_or(0);
  fMenuEventsID = events.value_or(0);
  return fMenusID > 0 && fMenuEventsID > 0;
}

// Creates missing tables and upgrades older ones, all in one transaction so a
// failing step leaves the file as it was.
bool TdmTolvRec::CreateOrUpgrade() {
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  bool created = false;
  bool ok = true;

  if (!TableExists(kTblRecipe)) {
    ok = CreateTableRecipe();
    created = true;
  } else {
    ok = AddMissingColumns(kTblRecipe, kRecipeUpgradeColumns);
  }

  if (ok) {
    const auto menus = EnsureRootCategory(kRootMeals, rtCategory);
    const auto events = menus ? EnsureRootCategory(kRootEventMeals, rtEventMeal) : std::nullopt;
    ok = menus && events && *menus > 0 && *events > 0;
    fMenusID = menus.value_or(0);
    fMenuEventsID = events.value_or(0);
  }

  if (ok) {
    if (!TableExists(kTblIngredients)) {
      ok = CreateTableIngredients();
      created = true;
    } else {
      ok = AddMissingColumns(kTblIngredients, kIngredientsUpgradeColumns);
      // A clash with an existing full name is reported and the open goes on.
      RepairIngredientNames();
    }
  }
  if (ok && !TableExists(kTblRecIngr)) {
    ok = CreateTableRecipe_Ingr();
    created = true;
  }
  if (ok) {
    if (!TableExists(kTblMeal)) {
      ok = CreateTableMeal();
      created = true;
    } else {
      ok = AddMissingColumns(kTblMeal, kMealUpgradeColumns);
    }
  }
  if (ok) {
    if (!TableExists(kTblTasks)) {
      ok = CreateTableTasks();
      created = true;
    } else {
      ok = AddMissingColumns(kTblTasks, kTasksUpgradeColumns);
    }
  }
  if (ok && !TableExists(kTblStaff)) {
    ok = CreateTableStaff();
    created = true;
  }

  if (!ok) {
    trans.Rollback();
    fMenusID = fMenuEventsID = 0;
    return false;
  }
  if (!trans.Commit()) {
    fMenusID = fMenuEventsID = 0;
    return false;
  }
  if (created)
    AfterConnect();
  return true;
}

bool TdmTolvRec::AddMissingColumns(const QString &aTable, const auto &aColumns) {
  for (const TUpgradeColumn &c : aColumns) {
    if (FieldExists(aTable, QString::fromLatin1(c.Name)))
      continue;
    if (!AddField(aTable, QString::fromLatin1(c.Definition)))
      return false;
  }
  return true;
}

std::optional<qint64> TdmTolvRec::LookupCategory(const QString &aTitle, qint64 aParent) {
  const QString t = aTitle.trimmed();
  if (t.isEmpty())
    return 0;
  TSqlQuery q(*this,
              QStringLiteral("SELECT recipe_id FROM recipe WHERE (UPPER(recipe_title) = ?) AND (recipe_parent_id = ?) "
                             "LIMIT 1"),
              {FoldAscii(t), aParent});
  if (q.Next())
    return q.Int(0);
  if (q.Failed()) {
    ErrorMsg(q.ErrorText());
    return std::nullopt;
  }
  return 0;
}

qint64 TdmTolvRec::CategoryIDByName(const QString &aTitle, qint64 aParent) {
  return LookupCategory(aTitle, aParent).value_or(0);
}

std::optional<qint64> TdmTolvRec::EnsureRootCategory(const QString &aTitle, int aType) {
  auto id = LookupCategory(aTitle, 0);
  if (!id || *id > 0)
    return id;
  TDM_Tolvane_Recipe_Rec rec;
  rec.recipe_title = aTitle;
  rec.recipe_type = aType;
  rec.recipe_parent_id = 0;
  rec.can_delete = 0;
  rec.can_move = 0;
  if (!InsertCategory(rec))
    return std::nullopt;
  return LookupCategory(aTitle, 0);
}

bool TdmTolvRec::InsertCategory(TDM_Tolvane_Recipe_Rec &aRec) {
  if (aRec.recipe_parent_id < 0 || aRec.recipe_title.trimmed().isEmpty())
    return false;
  const bool ok =
      ExecQuery(QStringLiteral("INSERT INTO [recipe] ([recipe_parent_id], [recipe_title], [recipe_desc], "
                               "[recipe_type], [can_delete], [can_move], [restore_to]) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {aRec.recipe_parent_id, aRec.recipe_title, aRec.recipe_desc, aRec.recipe_type, aRec.can_delete,
                 aRec.can_move, aRec.restore_to});
  if (ok)
    aRec.recipe_id = FetchLastID(kTblRecipe, QStringLiteral("recipe_id"));
  return ok;
}

void TdmTolvRec::AfterCommit() {
  // Taken out first: a listener may write again and start a new batch.
  const TChangeBatch b = std::exchange(fPending, TChangeBatch{});
  using TIDs = void (TdmTolvRec::*)(const QList<qint64> &);
  using TMoves = void (TdmTolvRec::*)(const QList<TNodeMove> &);
  const auto ids = [this](TIDs aSignal, const QList<qint64> &aIDs) {
    if (!aIDs.isEmpty())
      emit(this->*aSignal)(aIDs);
  };
  const auto moves = [this](TMoves aSignal, const QList<TNodeMove> &aNodes) {
    if (!aNodes.isEmpty())
      emit(this->*aSignal)(aNodes);
  };
  ids(&TdmTolvRec::nodesCreated, b.Created);
  if (!b.Renamed.isEmpty())
    emit nodesRenamed(b.Renamed);
  moves(&TdmTolvRec::nodesMoved, b.Moved);
  moves(&TdmTolvRec::nodesTrashed, b.Trashed);
  moves(&TdmTolvRec::nodesRestored, b.Restored);
  ids(&TdmTolvRec::nodesDeleted, b.Deleted);
  ids(&TdmTolvRec::recipesSaved, b.RecipesSaved);
  ids(&TdmTolvRec::mealsSaved, b.MealsSaved);
  if (b.TasksChanged)
    emit tasksChanged();
  if (b.CatalogueChanged)
    emit catalogueChanged();
  if (b.StaffChanged)
    emit staffChanged();
  if (b.TreeChanged())
    emit treeChanged();
}

void TdmTolvRec::AfterRollback() { fPending = TChangeBatch{}; }

bool TdmTolvRec::CreateTable(const QString &aTable, std::initializer_list<QString> aStatements) {
  if (!DropTable(aTable))
    return false;
  for (const QString &s : aStatements)
    if (!ExecQuery(s))
      return false;
  return true;
}

bool TdmTolvRec::CreateTableRecipe() {
  if (!CreateTable(kTblRecipe, {kCreateRecipe, kCreateIdxRecipeTolvID, kCreateIdxRecipeTitle}))
    return false;
  for (const TRootCategory &c : kRootCategories) {
    TDM_Tolvane_Recipe_Rec rec;
    rec.recipe_title = QString::fromLatin1(c.Title);
    rec.recipe_type = c.Type;
    rec.recipe_parent_id = 0;
    rec.can_delete = 0;
    rec.can_move = 0;
    if (!InsertCategory(rec))
      return false;
  }
  return true;
}

bool TdmTolvRec::CreateTableIngredients() {
  return CreateTable(kTblIngredients, {kCreateIngredients, kCreateIdxIngrName});
}

bool TdmTolvRec::CreateTableRecipe_Ingr() { return CreateTable(kTblRecIngr, {kCreateRecIngr}); }

bool TdmTolvRec::CreateTableMeal() { return CreateTable(kTblMeal, {kCreateMeal}); }

bool TdmTolvRec::CreateTableTasks() { return CreateTable(kTblTasks, {kCreateTasks}); }

bool TdmTolvRec::CreateTableStaff() { return CreateTable(kTblStaff, {kCreateStaff, kCreateIdxStaffLast}); }

bool TdmTolvRec::CreateTableAvailableIDs() { return CreateTable(kTblAvailableIDs, {kCreateAvailableIDs}); }

void TdmTolvRec::RepairIngredientNames() {
  for (const TIngredientNameRepair &r : kIngredientNameRepairs) {
    const QString idText = RecIDbyValue(kTblIngredients, QStringLiteral("ingr_id"), QStringLiteral("ingr_name"),
                                        QString::fromLatin1(r.CutOff));
    if (idText.isEmpty())
      continue;
    TDM_Tolvane_Ingr_Rec rec;
    if (FetchIngredient(rec, idText.toLongLong()) && rec.ingr_id > 0) {
      rec.ingr_name = QString::fromLatin1(r.Full);
      UpdateIngredient(rec);
    }
  }
}

// ---------------------------------------------------------------- freed ids

bool TdmTolvRec::AddAvailableID(int aIDType, qint64 aID) {
  if (aID <= 0)
    return true;
  return EnsureAvailableIDsTable() &&
         ExecQuery(QStringLiteral("INSERT INTO [available_ids] ([id_type], [recipe_id]) VALUES (?, ?)"),
                   {aIDType, aID});
}

std::optional<qint64> TdmTolvRec::NextAvailableID(int aIDType) {
  bool ok = false;
  if (!TableExists(kTblAvailableIDs, &ok))
    return ok ? std::optional<qint64>(0) : std::nullopt;
  // Only an id that is really free, and for recipes never one a meal or a
  // calendar event still names (it would silently take over whatever new
  // item gets the id).
  const QString sql =
      aIDType == AVAILABLE_ID_RECIPE
          ? QStringLiteral("SELECT a.[recipe_id] FROM [available_ids] a WHERE a.[id_type] = ? AND a.[recipe_id] > 0 "
                           "AND NOT EXISTS (SELECT 1 FROM [recipe] r WHERE r.[recipe_id] = a.[recipe_id]) AND NOT "
                           "EXISTS (SELECT 1 FROM [meal] m WHERE m.[recipe_id] = a.[recipe_id]) AND NOT EXISTS "
                           "(SELECT 1 FROM [tasks] t WHERE t.[task_taskmealid] = a.[recipe_id]) AND NOT EXISTS "
                           "(SELECT 1 FROM [tasks] t WHERE t.[task_taskmeallink] = a.[recipe_id]) ORDER BY "
                           "a.[recipe_id] LIMIT 1")
          : QStringLiteral("SELECT a.[recipe_id] FROM [available_ids] a WHERE a.[id_type] = ? AND a.[recipe_id] > 0 "
                           "AND NOT EXISTS (SELECT 1 FROM [ingredients] i WHERE i.[ingr_id] = a.[recipe_id]) ORDER "
                           "BY a.[recipe_id] LIMIT 1");
  // An error is no "no freed id": the insert would go on without it.
  TSqlQuery q(*this, sql, {aIDType}, TSqlQuery::Cached);
  if (q.Next())
    return q.Int(0);
  if (q.Failed()) {
    ErrorMsg(q.ErrorText());
    return std::nullopt;
  }
  return 0;
}

bool TdmTolvRec::DeleteAvailableID(int aIDType, qint64 aID) {
  TSqlQuery q(*this, QStringLiteral("DELETE FROM [available_ids] WHERE [id_type] = ? AND [recipe_id] = ?"),
              {aIDType, aID}, TSqlQuery::Cached);
  if (!q.Exec()) {
    ErrorMsg(q.ErrorText());
    return false;
  }
  return true;
}

bool TdmTolvRec::ResetAvailableIDs() {
  bool ok = false;
  if (!TableExists(kTblAvailableIDs, &ok))
    return ok;
  const bool counters = TableExists(QStringLiteral("sqlite_sequence"), &ok);
  if (!ok)
    return false;
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  // A counter that cannot be read is no counter of 0: that would drop every
  // recorded id.
  for (const auto &[type, table] : {std::pair{AVAILABLE_ID_RECIPE, kTblRecipe},
                                    std::pair{AVAILABLE_ID_INGREDIENT, kTblIngredients}}) {
    QVariant seq;
    ok = (!counters ||
          FetchScalarChecked(QStringLiteral("SELECT [seq] FROM [sqlite_sequence] WHERE [name] = ?"), {table}, seq)) &&
         ExecQuery(QStringLiteral("DELETE FROM [available_ids] WHERE ([id_type] = ?) AND ([recipe_id] > ?)"),
                   {type, seq.isValid() ? seq.toLongLong() : 0});
    if (!ok)
      break;
  }
  if (!ok) {
    trans.Rollback();
    return false;
  }
  return trans.Commit();
}

// ------------------------------------------------------- connection events

bool TdmTolvRec::AfterConnect() {
  if (!AutoOpenTables() || Restoring())
    return true;
  if (TableExists(kTblRecipe) && fMasterRecipeList->Open())
    PostTrashState();
  if (TableExists(kTblTasks))
    fTasks->Open();
  return true;
}

void TdmTolvRec::PostTrashState() {
  if (!Connected())
    return;
  // Runs after a change was committed: a read error here must not read as
  // if the change had failed.
  TSqlQuery q(*this, QStringLiteral("SELECT 1 FROM [recipe] WHERE [recipe_parent_id] = ? LIMIT 1"),
              {TRASH_CATEGORY_ID});
  const bool full = q.Next();
  if (q.Failed()) {
    ErrorMsg(QStringLiteral("The state of the Trash Can could not be read (%1). Changes already made are kept.")
                 .arg(q.ErrorText()));
    return;
  }
  SendMsgToReceivers(full ? UM_TRASH_FULL : UM_TRASH_EMPTY, 0, 0);
}

void TdmTolvRec::BeforeDisconnect() {
  fTasks->Close();
  fMasterRecipeList->Close();
  TdmUniSQLiteBase::BeforeDisconnect();
}

void TdmTolvRec::AfterSequenceReset() {
  // Meal member rows and calendar events keep naming deleted ids; a counter
  // reset below them would hand such an id to the next new recipe, and the
  // old meal or event would silently take it over.
  if (TableExists(kTblMeal) && TableExists(kTblTasks))
    ExecQuery(QStringLiteral("UPDATE [sqlite_sequence] SET [seq] = MAX([seq], (SELECT IFNULL(MAX([recipe_id]), 0) "
                             "FROM [meal]), (SELECT IFNULL(MAX([task_taskmealid]), 0) FROM [tasks]), (SELECT "
                             "IFNULL(MAX([task_taskmeallink]), 0) FROM [tasks])) WHERE [name] = ?"),
              {kTblRecipe});
  ResetAvailableIDs();
}

// ------------------------------------------------------ helpers of the stores

// Indexes the operations need on large files; the specified ones are not
// touched. Safe on every open.
void TdmTolvRec::EnsureExtraIndexes() {
  // The page cache holds the working set (the tree index below, the indexes
  // and the rows being edited), not the file: 8 MiB at least, 48 MiB at most.
  const qint64 kib = std::clamp<qint64>(FileSize64(DatabaseFile()) / 1024 / 16, 8192, 49152);
  ExecQuery(QStringLiteral("PRAGMA cache_size = -%1").arg(kib));
  // The tree load reads these columns of every node: from this index it
  // decrypts a few percent of the pages a scan of the table would.
  ExecQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_recipe_tree] ON [recipe] ([recipe_type], "
                           "[recipe_parent_id], [recipe_title], [recipe_tolv_id], [can_delete], [can_move], "
                           "[restore_to])"));
  // The data viewer's recipe grid is read from here, not from the rows with
  // their long methods.
  ExecQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_recipe_viewer] ON [recipe] ([recipe_type], [recipe_id], "
                           "[recipe_tolv_id], [recipe_title], [recipe_yield], [recipe_calories], [recipe_calcium], "
                           "[recipe_carbs], [recipe_cholesterol], [recipe_fat], [recipe_protein], [recipe_sodium], "
                           "[recipe_portion_isliquid])"));
  ExecQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_recipe_parent_id] ON [recipe] ([recipe_parent_id])"));
  ExecQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_meal_meal_id] ON [meal] ([meal_id])"));
  ExecQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_meal_recipe_id] ON [meal] ([recipe_id])"));
  ExecQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_tasks_taskmealid] ON [tasks] ([task_taskmealid])"));
  // The search finds recipes by the ingredients whose names match, not by a
  // join over every ingredient line; the recipe ids are read from the index
  // alone. (It replaces the index of ingredient ids only.)
  if (ExecQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_rec_ingr_ingr_recipe] ON [rec_ingr] ([ingr_id], "
                               "[recipe_id])")))
    ExecQuery(QStringLiteral("DROP INDEX IF EXISTS [idx_rec_ingr_ingr_id]"));
  // Name look-ups ignoring case (imports ask once per ingredient line).
  ExecQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_ingr_name_upper] ON [ingredients] (UPPER([ingr_name]))"));
  if (TableExists(kTblAvailableIDs))
    ExecQuery(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS [idx_available_ids_type] ON [available_ids] ([id_type], [recipe_id])"));
}

bool TdmTolvRec::EnsureAvailableIDsTable() {
  // A failed look-up is no missing table: creating it would drop the ids
  // recorded so far.
  bool ok = false;
  if (TableExists(kTblAvailableIDs, &ok) || !ok)
    return ok;
  return CreateTableAvailableIDs() &&
         ExecQuery(QStringLiteral(
             "CREATE INDEX IF NOT EXISTS [idx_available_ids_type] ON [available_ids] ([id_type], [recipe_id])"));
}

bool TdmTolvRec::ExecChanging(const QString &aSql, const QVariantList &aParams, const QString &aWhat,
                              TSqlQuery::TReuse aReuse) {
  TSqlQuery q(*this, aSql, aParams, aReuse);
  if (!q.Exec()) {
    ErrorMsg(q.ErrorText());
    return false;
  }
  if (sqlite3_changes(Handle()) == 0) {
    ErrorMsg(QStringLiteral("%1 no longer exists in the database; nothing was changed.").arg(aWhat));
    return false;
  }
  return true;
}

bool TdmTolvRec::FinishTreeWrite(TSqlTransaction &aTrans, bool aOk) {
  if (!aOk) {
    aTrans.Rollback();
    return false;
  }
  const bool outermost = aTrans.Outermost();
  if (!aTrans.Commit())
    return false;
  if (outermost)
    PostTrashState();
  return true;
}

} // namespace vlk
