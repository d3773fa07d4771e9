#pragma once
// The recipe database module: owns tolv_rec_data.db, creates or upgrades its
// schema at every open, publishes the ids of the "Meals" and "Event Meals"
// roots, and holds the table views forms bind to. The tree, recipe, meal and
// task operations are the facade of one store per aggregate (Tree(),
// Recipes(), Meals(), Tasks()), which share this connection and its
// transactions.
#include "storage/changeNotices.h"
#include "storage/datamoduleTolvRecipesConst.h"
#include "storage/datamoduleUniSQLiteBase.h"

#include "model/classRecipe.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QTimeZone>
#include <QVector>
#include <functional>
#include <memory>

namespace vlk {

// One row of the recipe tree (kinds 0 to 3), as the tree view needs it.
struct TRecipeTreeNode {
  qint64 recipe_id = 0;
  qint64 recipe_parent_id = 0;
  QString recipe_title;
  QString recipe_tolv_id;
  int recipe_type = 0;
  QString recipe_desc;
  int can_delete = 1;
  int can_move = 1;
  qint64 restore_to = 0;
  // A category: its title, then " [n]" when n > 0 recipes, documents and
  // meals lie anywhere below it; other nodes: "tolv id - title" or the title.
  QString recipe_display;
  int content_count = 0; // n above (categories only)
};

// Row of a tree load by id: a plain array when the ids are dense enough, else
// a hash.
class TTreeRowIndex {
public:
  TTreeRowIndex() = default;
  explicit TTreeRowIndex(const QVector<TRecipeTreeNode> &aRows);
  int Row(qint64 aID) const {
    if (fDense)
      return aID >= 0 && aID < fArray.size() ? fArray[int(aID)] : -1;
    return fHash.value(aID, -1);
  }

private:
  bool fDense = true;
  QVector<int> fArray;
  QHash<qint64, int> fHash;
};

// What a tree load reads besides ids, parents, titles, tolv ids, kinds, flags
// and counts. Lean leaves descriptions and display texts empty: a view makes
// the texts of the rows it shows and reads a description when one is asked for.
enum class TTreeLoad { Full, Lean };

// One member of the kitchen staff.
struct TStaffMember {
  qint64 staff_id = 0;
  QString staff_last;
  QString staff_first;
  QString staff_title;
};

class TRecipeTreeStore;
class TRecipeStore;
class TMealStore;
class TTaskStore;

class TdmTolvRec : public TdmUniSQLiteBase {
  Q_OBJECT
public:
  explicit TdmTolvRec(QObject *aParent = nullptr);
  ~TdmTolvRec() override;

  // Opens, then creates or upgrades the schema in one transaction. 0 open,
  // 1 no file set, 3 the connection or the schema work failed (then closed).
  int OpenDatabase() override;

  qint64 MenusID() const { return fMenusID; }
  qint64 MenuEventsID() const { return fMenuEventsID; }

  bool InternalProcessing() const { return fInternalProcessing; }
  void SetInternalProcessing(bool aValue) { fInternalProcessing = aValue; }

  // --- schema
  bool CreateTableRecipe();
  bool CreateTableIngredients();
  bool CreateTableRecipe_Ingr();
  bool CreateTableMeal();
  bool CreateTableTasks();
  bool CreateTableStaff();
  bool CreateTableAvailableIDs();

  // --- categories
  // Id of the node titled aTitle (ASCII letters compared ignoring case)
  // directly below aParent; 0 when none or the title is empty.
  qint64 CategoryIDByName(const QString &aTitle, qint64 aParent);
  qint64 FindRootCategory(const QString &aTitle) { return CategoryIDByName(aTitle, 0); }
  // Inserts a category row; sets aRec.recipe_id. Categories never reuse ids.
  bool InsertCategory(TDM_Tolvane_Recipe_Rec &aRec);
  // A new user category (deletable, movable) in its own transaction; its
  // id, 0 on failure (reported).
  qint64 AddCategory(qint64 aParent, const QString &aTitle);
  // Whether any node lies directly below aCategory.
  bool HasContent(qint64 aCategory);

  // --- ingredient catalogue
  bool FetchIngredient(TDM_Tolvane_Ingr_Rec &aRec, qint64 aID);
  bool UpdateIngredient(const TDM_Tolvane_Ingr_Rec &aRec);

  // --- freed ids
  // False after an error (reported); an id <= 0 is ignored.
  bool AddAvailableID(int aIDType, qint64 aID);
  // The smallest freed id of the type, 0 when there is none; nullopt after
  // an error (reported), which must stop the insert that asked.
  std::optional<qint64> NextAvailableID(int aIDType);
  bool DeleteAvailableID(int aIDType, qint64 aID);
  bool ResetAvailableIDs(); // false after an error (reported; nothing dropped)

  // --- table views
  TdmDataSet &tblMasterRecipeList() { return *fMasterRecipeList; }
  TdmDataSet &tblCategoryOnly() { return *fCategoryOnly; }
  TdmDataSet &tblIngrViewer() { return *fIngrViewer; }
  TdmDataSet &tblRecipeViewer() { return *fRecipeViewer; }
  TdmDataSet &tblStaffViewer() { return *fStaffViewer; }
  TdmDataSet &tblTasks() { return *fTasks; }

  // ======================================================================
  // Tree, trash, recipes, catalogue, meals and tasks, handed to the stores
  // (recipeTreeStore, recipeStore, mealStore, taskStore).
  // Every write that touches more than one row runs in one transaction; an
  // operation called inside another's transaction joins it, and a failure
  // anywhere rolls the whole outermost transaction back. Failures are
  // reported through ErrorMsg (to the caller's sink) and returned as
  // false / 0 / empty.
  // ======================================================================

  // --- tree nodes
  // Title of node aParent; empty when aID <= 0 or not found.
  QString CategoryNameByID(qint64 aID, qint64 aParent);
  // Recipes, documents and meals anywhere below aCategory (cycles counted once).
  int CategoryChildrenCount(qint64 aCategory);
  bool RecipeIDExists(qint64 aID);
  // Exact (case-sensitive) title match, any node kind; 0 when none.
  qint64 RecipeIDbyName(const QString &aName);
  // aName, or aName + " 1", " 2"... whichever is not yet a title.
  QString UniqueRecipeName(const QString &aName);
  // The display text of one tree row (see TRecipeTreeNode::recipe_display).
  QString RecipeDisplay(qint64 aID);
  // The description of one node (a tooltip's text); empty when none.
  QString RecipeDescription(qint64 aID);
  // The whole tree (kinds 0 to 3; by id, a lean load in no set order) with
  // display texts, in one load: one scan, counts computed in memory. Posts
  // the trash state.
  // The texts of rows unchanged since the result passed in (or, for the
  // second form, since the previous call) are shared, not copied again.
  bool FetchTreeNodes(QVector<TRecipeTreeNode> &aNodes, TTreeLoad aLoad = TTreeLoad::Full);
  QVector<TRecipeTreeNode> FetchTreeNodes();
  // Master node: the top-level ancestor (the node itself at the top); 0 when
  // the node does not exist. A node is in the trash when this is 2.
  qint64 MasterNodeID(qint64 aID);

  // --- trash and moves (refuse can_move 0, cycles, missing targets and
  // targets that are not categories)
  bool MoveToTrash(qint64 aID);
  // Parent 2 records the old parent in restore_to; any other parent clears it.
  bool MoveRecipe(qint64 aID, qint64 aNewParent);
  // Back under aRestoreTo (0: the root); the target must be the root or an
  // existing category. restore_to is cleared. A missing target gives false
  // without a message (the caller reports it; see RestoreTrash); a refused
  // move or a database error is shown.
  bool RestoreRecipe(qint64 aID, qint64 aRestoreTo);
  // Restores every child of the trash to its restore_to; the ids that could
  // not be restored go to aNotRestored. True when all were restored.
  bool RestoreTrash(QList<qint64> *aNotRestored = nullptr);
  // Deletes the node and its whole subtree (children first); every deleted
  // id is recorded as freed and appended to aDeleted. Meals keep no member
  // whose recipe went (taken out in the same transaction, announced as
  // saved meals). All or nothing.
  bool DeleteRecipe(qint64 aID, QList<qint64> *aDeleted = nullptr);
  bool EmptyTheTrash(QList<qint64> *aDeleted = nullptr);
  // The titles (by title, each meal once) of the meals outside the subtrees
  // of aIDs (and of the trash's contents when aTrash) that have a member
  // inside them: what a delete of those nodes takes out of meals. nullopt
  // after an error (reported).
  std::optional<QStringList> MealsUsing(const QList<qint64> &aIDs, bool aTrash = false);
  // Copies a node and its whole subtree under aNewParent (categories,
  // recipes and documents with DuplicateRecipe, meals with DuplicateMeal);
  // an empty aNewTitle keeps the title. Returns the new top id or 0.
  // Refuses system categories and targets in the trash.
  qint64 DuplicateTree(qint64 aID, qint64 aNewParent, const QString &aNewTitle,
                       QList<qint64> *aNewIDs = nullptr);

  // --- commands on several nodes: each runs in one transaction (joining
  // the caller's), all or nothing
  // Renames a node: its title, and its catalogue number when aSetTolvID.
  // System categories are refused.
  bool RenameNode(qint64 aID, const QString &aTitle, const QString &aTolvID, bool aSetTolvID);
  // Moves each node under aTarget; one already there is left as it is (its
  // restore target stays).
  bool MoveNodes(const QList<qint64> &aIDs, qint64 aTarget);
  // Copies each node with its subtree under aTarget, or next to itself when
  // aTarget is kBesideItself; a copy next to its original is titled
  // aBesidePrefix + its title.
  static constexpr qint64 kBesideItself = -1;
  bool CopyNodes(const QList<qint64> &aIDs, qint64 aTarget, const QString &aBesidePrefix);
  // Empties the trash first when asked, then deletes aDelete for good and
  // puts aTrash in the trash (ids that went with the trash are skipped).
  bool RemoveNodes(const QList<qint64> &aDelete, const QList<qint64> &aTrash, bool aEmptyTrashFirst);
  // Puts each node back where it was before the trash (its restore_to).
  bool RestoreNodes(const QList<qint64> &aIDs);

  // --- recipes
  bool FetchRecipe(TTolvaneRecipe &aRecipe, qint64 aID);
  bool FetchRecipeData(TTolvaneRecipe &aRecipe, qint64 aID);
  bool FetchIngredientData(TTolvaneRecipe &aRecipe, qint64 aID);
  // Writes the row and replaces the lines in one transaction. A line without
  // a catalogue id rejects the save before anything is written. On failure
  // the database and RecipeID are as before and NeedToSave stays true.
  bool SaveRecipe(TTolvaneRecipe &aRecipe, qint64 aCategoryID = 0);
  // Update when recipe_id > 0 (false when no row changed; recipe_portion is
  // left as stored), insert otherwise.
  bool UpdateRecipeData(TDM_Tolvane_Recipe_Rec &aRec);
  // Inserts; a recipe, document or meal takes the smallest freed id, a
  // category a new one. Sets recipe_id.
  bool InsertRecipeData(TDM_Tolvane_Recipe_Rec &aRec);
  // Replaces the stored lines; an empty list leaves them in place.
  bool UpdateIngredientsData(TTolvaneRecipe &aRecipe);
  bool DeleteRecipeIngredients(qint64 aRecipeID);
  bool InsertIngredientLink(TDM_Tolvane_Recipe_Ingr_Rec &aRec);
  int FetchNextIngrPos(qint64 aRecipeID);
  qint64 DuplicateRecipe(qint64 aID, qint64 aNewCategoryID, const QString &aNewTitle);

  // --- ingredient catalogue
  // Names compared ignoring the case of A to Z; 0 when none.
  qint64 IngredientIDByName(const QString &aName);
  bool InsertIngredientData(TDM_Tolvane_Ingr_Rec &aRec);

  // --- meals
  // Members re-read and scaled to their meal yield (halves to even); a
  // deleted member loads as an empty recipe with its meal yield.
  bool FetchMeal(TTolvaneRecipeMenu &aMeal, qint64 aID);
  // Node row and member rows in one transaction; CategoryID <= 0 becomes
  // MenusID, an event meal (kind 4) always goes under MenuEventsID.
  bool SaveMeal(TTolvaneRecipeMenu &aMeal, qint64 aCategoryID = 0);
  // Rewrites the member rows of a stored meal (a new meal is saved whole).
  bool UpdateMealData(TTolvaneRecipeMenu &aMeal);
  bool DeleteMealRecipes(qint64 aMealID);
  qint64 DuplicateMeal(qint64 aID, qint64 aNewCategoryID, const QString &aNewTitle, bool aAsEvent);
  QDateTime RecipePrepareForDate(qint64 aID); // null: no date
  QString FetchStaffLastName(qint64 aStaffID, bool aIncludeRank);
  QString FetchStaffRank(qint64 aStaffID);
  // The staff list of the meal editor's drop-down, by last and first name;
  // empty after an error (reported).
  QList<TStaffMember> FetchStaff();

  // --- calendar tasks (times stored in universal time)
  // Without the dialog: stores caption, start, finish, state 2, meal link
  // (and event meal id) and sets task_id. With it: hands the record to the
  // handler set by the calendar (false when none is set).
  bool NewTask(TDM_Tolvane_Task_Rec &aTask, bool aShowDialog);
  using TTaskDialogHandler = std::function<bool(TDM_Tolvane_Task_Rec &)>;
  void SetTaskDialogHandler(TTaskDialogHandler aHandler);
  int TasksByMealID(qint64 aMealID);
  bool FetchTask(TDM_Tolvane_Task_Rec &aTask, qint64 aTaskID);
  // The events that may show between aFrom and aTo (any zone): those
  // overlapping the range and every recurring event starting before aTo,
  // by start time. False (reported) when the read failed.
  bool FetchTasks(QList<TDM_Tolvane_Task_Rec> &aTasks, const QDateTime &aFrom, const QDateTime &aTo);
  // Writes caption, times, state and both meal fields of an existing task,
  // then runs TaskAfterPost (which clears a link to an event meal that is
  // gone).
  bool UpdateTask(const TDM_Tolvane_Task_Rec &aTask);
  // Deletes the task and, when no other task uses it, its event meal.
  bool DeleteTask(qint64 aTaskID, QList<qint64> *aDeleted = nullptr);
  // The event-deleted rule on its own: deletes event meal aMealID unless
  // another task (besides the one being deleted) still uses it.
  bool TaskDeleting(qint64 aMealID, QList<qint64> *aDeleted = nullptr);
  // The after-post rule: rewrites the event meal's title, prepare-for date
  // and serving period from the task's times in local time (the zone's full
  // rules); when the event meal is gone, clears the task's task_taskmealid
  // instead. Does nothing while InternalProcessing is set.
  bool TaskAfterPost(qint64 aTaskID);
  // The zone used for local calendar times (the system's by default).
  const QTimeZone &CalendarTimeZone() const;
  void SetCalendarTimeZone(const QTimeZone &aZone);

  // --- the ranked search's word index (storage/recipeSearchIndex.h)
  // Builds it again from the recipes when it exists (nothing to do before a
  // ranked search first asked for it). Told done and total between batches;
  // returning false cancels. False when cancelled or failed (reported).
  bool RebuildSearchIndex(const std::function<bool(int aDone, int aTotal)> &aProgress = {});

  // --- the stores behind the operations above
  TRecipeTreeStore &Tree() { return *fTreeStore; }
  TRecipeStore &Recipes() { return *fRecipeStore; }
  TMealStore &Meals() { return *fMealStore; }
  TTaskStore &Tasks() { return *fTaskStore; }
  // ======================================================================

signals:
  // Emitted only after the outermost transaction that made the change
  // commits (at once for a write outside any transaction), never after a
  // rollback; in this order, once per commit each.
  void nodesCreated(const QList<qint64> &aIDs);
  void nodesRenamed(const QList<vlk::TNodeRename> &aNodes);
  void nodesMoved(const QList<vlk::TNodeMove> &aNodes);
  void nodesTrashed(const QList<vlk::TNodeMove> &aNodes);
  void nodesRestored(const QList<vlk::TNodeMove> &aNodes);
  // Every id deleted for good, subtrees included.
  void nodesDeleted(const QList<qint64> &aIDs);
  void recipesSaved(const QList<qint64> &aIDs);
  void mealsSaved(const QList<qint64> &aIDs);
  void tasksChanged();
  void catalogueChanged();
  // A staff member was added, changed or deleted (a delete also clears the
  // member's meal assignments in the same commit).
  void staffChanged();
  // Last, when any of the node signals above was emitted.
  void treeChanged();

protected:
  void AfterCommit() override;
  void AfterRollback() override;
  bool AfterConnect() override;
  bool IsOwnLayout(sqlite3 *aDb) override;
  void BeforeDisconnect() override;
  void AfterSequenceReset() override;

private:
  friend class TRecipeTreeStore;
  friend class TRecipeStore;
  friend class TTableViewerStore;
  friend class TMealStore;
  friend class TTaskStore;

  bool CreateOrUpgrade();
  bool CheckCurrentLayout();
  bool AddMissingColumns(const QString &aTable, const auto &aColumns);
  // Looks up or inserts a root category; nullopt on an SQL error.
  std::optional<qint64> EnsureRootCategory(const QString &aTitle, int aType);
  std::optional<qint64> LookupCategory(const QString &aTitle, qint64 aParent);
  void RepairIngredientNames();
  bool CreateTable(const QString &aTable, std::initializer_list<QString> aStatements);
  void PostTrashState();

  qint64 fMenusID = 0;
  qint64 fMenuEventsID = 0;
  bool fInternalProcessing = false;
  qint64 iOldParent = 0;
  std::unique_ptr<TdmDataSet> fMasterRecipeList;
  std::unique_ptr<TdmDataSet> fCategoryOnly;
  std::unique_ptr<TdmDataSet> fIngrViewer;
  std::unique_ptr<TdmDataSet> fRecipeViewer;
  std::unique_ptr<TdmDataSet> fStaffViewer;
  std::unique_ptr<TdmDataSet> fTasks;

  // Helpers the stores share.
  void EnsureExtraIndexes();
  bool ExecChanging(const QString &aSql, const QVariantList &aParams, const QString &aWhat,
                    TSqlQuery::TReuse aReuse = TSqlQuery::OneOff);
  // Ends a tree write: rolls back on failure, else commits; the outermost
  // write then posts the trash state.
  bool FinishTreeWrite(TSqlTransaction &aTrans, bool aOk);
  bool EnsureAvailableIDsTable(); // false after an error (reported)

  // Adds to what the running transaction changed; outside a transaction the
  // change is already committed and announced at once.
  template <typename F> void Announce(F aAdd) {
    aAdd(fPending);
    if (!InTransaction())
      AfterCommit();
  }
  TChangeBatch fPending;
  std::unique_ptr<TRecipeTreeStore> fTreeStore;
  std::unique_ptr<TRecipeStore> fRecipeStore;
  std::unique_ptr<TMealStore> fMealStore;
  std::unique_ptr<TTaskStore> fTaskStore;
};

} // namespace vlk
