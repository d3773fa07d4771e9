/*
 * Holds every fixed name and SQL text that the recipe database code sends or reads, so creating,
 * upgrading and querying a file all use one set of strings. A new file gets the CREATE texts and
 * then the five rows of kRootCategories; inserted in that order into AUTOINCREMENT tables, they
 * take ids 1 to 5, which TRASH_CATEGORY_ID, UNASSIGNED_CATEGORY_ID and the recipe_parent_id
 * default of 3 depend on. An older file gets each missing column from the upgrade arrays, whose
 * definitions repeat the matching CREATE lines. The parameter records carry one row's values
 * between the stores and the SQL, with dates held as QDateTime.
 */
#pragma once
// Constants of the recipe database: table and column names, the exact CREATE
// texts, the system rows, the upgrade steps and the parameter records.
#include <QDateTime>
#include "model/classRecipeConst.h"

#include <QString>
#include <array>

namespace vlk {

// Fixed system rows.
constexpr qint64 TRASH_CATEGORY_ID = 2;
// Ids 2 and 3 are the second and third entries of kRootCategories. The value 3 is also
// recipe_parent_id's default in kCreateRecipe, so a recipe inserted without a parent is filed
// under Unassigned.
constexpr qint64 UNASSIGNED_CATEGORY_ID = 3;

// Kinds of available_ids.id_type.
constexpr int AVAILABLE_ID_RECIPE = 0;
// These values go into id_type of kCreateAvailableIDs. That table has no key or unique constraint,
// so SQLite does not stop the same pair from being stored twice.
constexpr int AVAILABLE_ID_INGREDIENT = 1;

namespace tolvrec {

// Bare table names, the same as the bracketed names in the CREATE texts below.
inline const QString kTblRecipe = QStringLiteral("recipe");
inline const QString kTblIngredients = QStringLiteral("ingredients");
inline const QString kTblRecIngr = QStringLiteral("rec_ingr");
inline const QString kTblMeal = QStringLiteral("meal");
inline const QString kTblTasks = QStringLiteral("tasks");
inline const QString kTblStaff = QStringLiteral("staff");
inline const QString kTblAvailableIDs = QStringLiteral("available_ids");

// Root category titles.
inline const QString kRootTolvane = QStringLiteral("Tolvane");
// These titles repeat the Title column of kRootCategories; changing one without the other makes
// the stored root rows differ from these names.
inline const QString kRootTrash = QStringLiteral("Trash Can");
inline const QString kRootUnassigned = QStringLiteral("Unassigned");
inline const QString kRootMeals = QStringLiteral("Meals");
inline const QString kRootEventMeals = QStringLiteral("Event Meals");

// The title is a const char* because QString is not a literal type, and a literal type lets the
// array be constexpr. Type takes a record-type code such as rtCategory.
struct TRootCategory {
  const char *Title;
  int Type;
};
// Inserted in this order into a new file (ids 1 to 5).
inline constexpr std::array<TRootCategory, 5> kRootCategories{{
    {"Tolvane", rtCategory},
    {"Trash Can", rtCategory},
    {"Unassigned", rtCategory},
    {"Meals", rtCategory},
    {"Event Meals", rtEventMeal},
}};

// The CREATE statements, exactly as sent.
inline const QString kCreateRecipe = QStringLiteral(
    "CREATE TABLE [recipe] (\n"
    "[recipe_id] INTEGER PRIMARY KEY AUTOINCREMENT\n"
    ", [recipe_parent_id] INTEGER DEFAULT (3)\n"
    ", [recipe_tolv_id] VARCHAR(24) DEFAULT ('')\n"
    ", [recipe_title] VARCHAR(254) DEFAULT ('New Recipe')\n"
    ", [recipe_type] TINYINT DEFAULT (1)\n"
    ", [recipe_desc] VARCHAR(254) DEFAULT ('')\n"
    ", [recipe_yield] DOUBLE DEFAULT (0)\n"
    ", [recipe_portion] VARCHAR(50) DEFAULT ('')\n"
    ", [recipe_portion_amt] DOUBLE DEFAULT (0)\n"
    ", [recipe_portion_isliquid] TINYINT DEFAULT (0)\n"
    ", [recipe_portion_type] VARCHAR(50) DEFAULT ('')\n"
    ", [recipe_calories] DOUBLE DEFAULT (0)\n"
    ", [recipe_calcium] DOUBLE DEFAULT (0)\n"
    ", [recipe_carbs] DOUBLE DEFAULT (0)\n"
    ", [recipe_cholesterol] DOUBLE DEFAULT (0)\n"
    ", [recipe_fat] DOUBLE DEFAULT (0)\n"
    ", [recipe_protein] DOUBLE DEFAULT (0)\n"
    ", [recipe_sodium] DOUBLE DEFAULT (0)\n"
    ", [can_delete] TINYINT DEFAULT (1)\n"
    ", [can_move] TINYINT DEFAULT (1)\n"
    ", [restore_to] INTEGER DEFAULT (0)\n"
    ", [recipe_method] TEXT DEFAULT ('')\n"
    ", [recipe_notes] TEXT DEFAULT ('')\n"
    ", [recipe_prepare_for_date] DATETIME DEFAULT (0)\n"
    ", [recipe_preptime] DATETIME DEFAULT (0)\n"
    ", [recipe_mealtype] VARCHAR(8) DEFAULT ('')\n"
    ", [recipe_unit_override] VARCHAR(254) DEFAULT ('')\n"
    ", [recipe_serving_period] VARCHAR(12) DEFAULT ('')\n"
    ");");
// The index is not unique, so two recipes may share a tolv id.
inline const QString kCreateIdxRecipeTolvID =
    QStringLiteral("CREATE INDEX [idx_recipe_tolv_id] ON [recipe] ([recipe_tolv_id]);");
inline const QString kCreateIdxRecipeTitle =
    QStringLiteral("CREATE INDEX [idx_recipe_title] ON [recipe] ([recipe_title]);");

// ingr_isliquid is an INTEGER here, while ReadIngredientRow reads it as text and tests it against
// "1".
inline const QString kCreateIngredients = QStringLiteral(
    "CREATE TABLE [ingredients] (\n"
    "[ingr_id] INTEGER PRIMARY KEY AUTOINCREMENT\n"
    ", [ingr_name] VARCHAR(254) DEFAULT ('')\n"
    ", [ingr_desc] VARCHAR(254) DEFAULT ('')\n"
    ", [ingr_notes] TEXT DEFAULT ('')\n"
    ",  [ingr_isliquid] INTEGER DEFAULT (0)\n"
    ");");
// Because the index is unique, inserting a second ingredient with the same ingr_name fails with a
// constraint error.
inline const QString kCreateIdxIngrName =
    QStringLiteral("CREATE UNIQUE INDEX [idx_ingr_name] ON [ingredients] ([ingr_name]);");

// The key is recipe, ingredient and position together. One ingredient may appear twice in a recipe
// at different positions, but not twice at the same position. Where SQLite enforces foreign keys,
// the cascades delete or re-point a recipe's lines when its recipe or ingredient row is deleted or
// its id changes.
inline const QString kCreateRecIngr = QStringLiteral(
    "CREATE TABLE [rec_ingr] (\n"
    "[recipe_id] INTEGER(11) CONSTRAINT [fk_rec_ingr_recipe] REFERENCES [recipe]([recipe_id]) ON DELETE "
    "CASCADE ON UPDATE CASCADE DEFAULT (-1)\n"
    ", [ingr_id] INTEGER(11) CONSTRAINT [fk_rec_ingr_ingredients] REFERENCES [ingredients]([ingr_id]) ON "
    "DELETE CASCADE ON UPDATE CASCADE DEFAULT (-1)\n"
    ", [rec_ingr_position] TINYINT DEFAULT (0)\n"
    ", [rec_ingr_wt] DOUBLE DEFAULT (0)\n"
    ", [rec_ingr_msr] DOUBLE DEFAULT (0)\n"
    ", [rec_ingr_msr_type] VARCHAR(254) DEFAULT ('')\n"
    ", [rec_ingr_issue] VARCHAR(254) DEFAULT ('')\n"
    ", [rec_ingr_process] VARCHAR(254) DEFAULT ('')\n"
    ", CONSTRAINT [sqlite_autoindex_rec_ingr_1] PRIMARY KEY (\n"
    "[recipe_id]\n"
    ", [ingr_id]\n"
    ", [rec_ingr_position]\n"
    ")\n"
    ");");

// meal_id references recipe_id with cascades, so under enforced foreign keys, deleting that recipe
// row deletes its meal rows. The table has no primary key.
inline const QString kCreateMeal = QStringLiteral(
    "CREATE TABLE [meal] (\n"
    "[meal_id] INTEGER DEFAULT (0) CONSTRAINT \"fk_meal_recipe\" REFERENCES [recipe]([recipe_id]) ON "
    "DELETE CASCADE ON UPDATE CASCADE\n"
    ", [recipe_id] INTEGER DEFAULT (0)\n"
    ", [recipe_yield] DOUBLE DEFAULT (0)\n"
    ", [meal_staff_assigned] INTEGER DEFAULT (0)\n"
    ", [meal_prep_time_override] DATETIME DEFAULT (0)\n"
    ", [meal_special_instr] VARCHAR(44) DEFAULT ('')\n"
    ");");

// Most columns have no DEFAULT, so an insert that leaves them out stores NULL. Only the two
// meal-link columns default to 0.
inline const QString kCreateTasks = QStringLiteral(
    "CREATE TABLE [tasks] (\n"
    "[task_id] INTEGER PRIMARY KEY AUTOINCREMENT\n"
    ", [task_parent_id] INTEGER\n"
    ", [task_group_id] INTEGER\n"
    ", [task_event_type] INTEGER\n"
    ", [task_actual_start] INTEGER\n"
    ", [task_actual_finish] INTEGER\n"
    ", [task_caption] VARCHAR(255) DEFAULT ('')\n"
    ", [task_started] DATETIME\n"
    ", [task_finished] DATETIME\n"
    ", [task_label_color] INTEGER\n"
    ", [task_location] VARCHAR(255) DEFAULT ('')\n"
    ", [task_message] VARCHAR(255) DEFAULT ('')\n"
    ", [task_options] INTEGER\n"
    ", [task_recurrence_index] INTEGER\n"
    ", [task_recurrence_info] BLOB\n"
    ", [task_reminder_date] DATETIME\n"
    ", [task_reminder_mbs] INTEGER\n"
    ", [task_reminder_rdata] BLOB\n"
    ", [task_rdata_id] INTEGER\n"
    ", [task_state] INTEGER\n"
    ", [task_taskcomplete] INTEGER\n"
    ", [task_taskindex] INTEGER\n"
    ", [task_tasklinks] BLOB\n"
    ", [task_taskstatus] INTEGER\n"
    ", [task_taskmeallink] INTEGER DEFAULT(0)\n"
    ", [task_taskmealid] INTEGER DEFAULT(0)\n"
    ")");

inline const QString kCreateStaff = QStringLiteral(
    "CREATE TABLE [staff] (\n"
    "[staff_id] INTEGER PRIMARY KEY AUTOINCREMENT\n"
    ", [staff_last] VARCHAR(50) DEFAULT ('')\n"
    ", [staff_first] VARCHAR(50) DEFAULT ('')\n"
    ", [staff_middle] VARCHAR(50) DEFAULT ('')\n"
    ", [staff_title] VARCHAR(50) DEFAULT ('')\n"
    ", [staff_phone] VARCHAR(15) DEFAULT ('')\n"
    ", [staff_email] VARCHAR(250) DEFAULT ('')\n"
    ", [staff_econtact] VARCHAR(250) DEFAULT ('')\n"
    ", [staff_econtact_phone] VARCHAR(15) DEFAULT ('')\n"
    ")");
// Not unique, so several staff rows may share a last name.
inline const QString kCreateIdxStaffLast =
    QStringLiteral("CREATE INDEX [idx_staff_last] ON [staff] ([staff_last]);");

inline const QString kCreateAvailableIDs = QStringLiteral(
    "CREATE TABLE [available_ids] (\n"
    "  [id_type] INTEGER\n"
    ",  [recipe_id] INTEGER\n"
    ");");

// Upgrade: columns added to an older file when missing, in this order.
struct TUpgradeColumn {
  // Name is the bare column name that is tested for presence.
  const char *Name;
  // The definition text repeats the column's line from its CREATE text, with the bracketed name
  // included.
  const char *Definition;
};
// Each definition here matches kCreateRecipe, so an upgraded file ends up with the same types and
// defaults as a new file. A file that already has a column keeps it as it is.
inline constexpr std::array<TUpgradeColumn, 6> kRecipeUpgradeColumns{{
    {"recipe_preptime", "[recipe_preptime] DATETIME DEFAULT (0)"},
    {"recipe_prepare_for_date", "[recipe_prepare_for_date] DATETIME DEFAULT (0)"},
    {"recipe_mealtype", "[recipe_mealtype] VARCHAR(8) DEFAULT ('')"},
    {"recipe_serving_period", "[recipe_serving_period] VARCHAR(12) DEFAULT ('')"},
    {"recipe_unit_override", "[recipe_unit_override] VARCHAR(254) DEFAULT ('')"},
    {"recipe_portion_isliquid", "[recipe_portion_isliquid] TINYINT DEFAULT (0)"},
}};
inline constexpr std::array<TUpgradeColumn, 1> kIngredientsUpgradeColumns{{
    {"ingr_isliquid", "[ingr_isliquid] INTEGER DEFAULT (0)"},
}};
inline constexpr std::array<TUpgradeColumn, 3> kMealUpgradeColumns{{
    {"meal_staff_assigned", "[meal_staff_assigned] INTEGER DEFAULT (0)"},
    {"meal_prep_time_override", "[meal_prep_time_override] DATETIME DEFAULT (0)"},
    {"meal_special_instr", "[meal_special_instr] VARCHAR(44) DEFAULT ('')"},
}};
// Both definitions begin with a space, which SQLite ignores.
inline constexpr std::array<TUpgradeColumn, 2> kTasksUpgradeColumns{{
    {"task_taskmeallink", " [task_taskmeallink] INTEGER DEFAULT(0)"},
    {"task_taskmealid", " [task_taskmealid] INTEGER DEFAULT(0)"},
}};

// Catalogue names once cut off after 50 characters, and their full names.
struct TIngredientNameRepair {
  const char *CutOff;
  const char *Full;
};
// Each pair maps a stored cut-off name to its full form. Because idx_ingr_name is unique, changing
// a CutOff row to its Full name fails where a row with that Full name already exists.
inline constexpr std::array<TIngredientNameRepair, 11> kIngredientNameRepairs{{
    {"Cherries, canned, red, tart, water pack, incl liqu", "Cherries, canned, red, tart, water pack, incl liquids"},
    {"Pineapple, canned, slices, juice pack, incl liquid", "Pineapple, canned, slices, juice pack, incl liquids"},
    {"Pineapple, canned, crushed, juice pack, incl liqui", "Pineapple, canned, crushed, juice pack, incl liquids"},
    {"Pineapple, canned, chunks, juice pack, incl liquid", "Pineapple, canned, chunks, juice pack, incl liquids"},
    {"Cherries, canned, dark, sweet, pitted, incl liquid", "Cherries, canned, dark, sweet, pitted, incl liquids"},
    {"Beef loin, strip steak, boneless, raw, sirloin, le", "Beef loin, strip steak, boneless, raw, sirloin, lean"},
    {"Mushrooms, canned, stems & pieces, chopped, draine", "Mushrooms, canned, stems & pieces, chopped, drained"},
    {"Pears, canned, halves, jc pk, incl liquids, choppe", "Pears, canned, halves, jc pk, incl liquids, chopped"},
    {"Grapefruit, canned, light syrup, drained, sectione", "Grapefruit, canned, light syrup, drained, sectioned"},
    {"Peaches, canned, sliced, juice pack, drained, chop", "Peaches, canned, sliced, juice pack, drained, chopped"},
    {"Fruit salad, tropical, canned, heavy syrup, draine", "Fruit salad, tropical, canned, heavy syrup, drained"},
}};

// Table views of the module.
inline const QString kViewMasterRecipeList = QStringLiteral("tblMasterRecipeList");
inline const QString kViewCategoryOnly = QStringLiteral("tblCategoryOnly");
inline const QString kViewIngrViewer = QStringLiteral("tblIngrViewer");
inline const QString kViewRecipeViewer = QStringLiteral("tblRecipeViewer");
inline const QString kViewStaffViewer = QStringLiteral("tblStaffViewer");
inline const QString kViewTasks = QStringLiteral("tblTasks");
// These are WHERE texts on recipe_type: the master list takes types 0 to 3, the category view
// takes type 0 only, and the recipe viewer takes type 1 only.
inline const QString kMasterFilter = QStringLiteral("recipe_type in (0, 1, 2, 3)");
inline const QString kCategoryFilter = QStringLiteral("recipe_type=0");
inline const QString kRecipeViewerFilter = QStringLiteral("recipe_type = 1");

// Stored date-time text of the recipe database.
inline const QString kStoredDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

} // namespace tolvrec

// Parameter records. A null QDateTime means "no date" (stored 0).
struct TDM_Tolvane_Recipe_Rec {
  qint64 recipe_id = 0;
  qint64 recipe_parent_id = 0;
  QString recipe_tolv_id;
  QString recipe_title;
  // Defaults to rtRecipe, even when the record is filled field by field.
  int recipe_type = rtRecipe;
  QString recipe_desc;
  double recipe_yield = 0;
  QString recipe_portion;
  double recipe_portion_amt = 0;
  // Held as bool here, but stored in the TINYINT column recipe_portion_isliquid.
  bool recipe_portion_isliquid = false;
  QString recipe_portion_type;
  // Both dates go through DateParam when written, so a null or zero value is stored as the integer
  // 0.
  QDateTime recipe_prepare_for_date;
  QDateTime recipe_preptime;
  double recipe_calories = 0;
  double recipe_calcium = 0;
  double recipe_carbs = 0;
  double recipe_cholesterol = 0;
  double recipe_fat = 0;
  double recipe_protein = 0;
  double recipe_sodium = 0;
  QString serving_period;
  qint64 staff_id = 0;
  // Starts at 1, like the can_delete and can_move column defaults, so a cleared record is
  // deletable and movable.
  int can_delete = 1;
  int can_move = 1;
  // 0 is also the column default of restore_to.
  qint64 restore_to = 0;
  QString recipe_mealtype;
  QString recipe_unit_override;
  QString recipe_special_instr;
  QString recipe_method;
  QString recipe_notes;
  QDateTime date_added;
  QDateTime date_modified;
  void Clear() { *this = TDM_Tolvane_Recipe_Rec{}; }
};

struct TDM_Tolvane_Ingr_Rec {
  qint64 ingr_id = 0;
  QString ingr_name;
  QString ingr_desc;
  QString ingr_notes;
  bool ingr_isliquid = false;
  QDateTime date_added;
  QDateTime date_modified;
  void Clear() { *this = TDM_Tolvane_Ingr_Rec{}; }
};

struct TDM_Tolvane_Recipe_Ingr_Rec {
  qint64 recipe_id = 0;
  qint64 ingr_id = 0;
  // Together with recipe_id and ingr_id this forms the row's key in rec_ingr. The column is
  // TINYINT.
  int rec_ingr_position = 0;
  double rec_ingr_wt = 0;
  double rec_ingr_msr = 0;
  QString rec_ingr_msr_type;
  QString rec_ingr_issue;
  QString rec_ingr_process;
  QDateTime date_added;
  QDateTime date_modified;
  void Clear() { *this = TDM_Tolvane_Recipe_Ingr_Rec{}; }
};

struct TDM_Tolvane_Task_Rec {
  qint64 task_id = 0;
  qint64 task_parent_id = 0;
  qint64 task_group_id = 0;
  int task_event_type = 0;
  qint64 task_actual_start = 0;
  qint64 task_actual_finish = 0;
  QString task_caption;
  QDateTime task_finished;
  QDateTime task_started;
  qint64 task_label_color = 0;
  QString task_location;
  QString task_message;
  qint64 task_options = 0;
  qint64 task_recurrence_index = 0;
  // The recurrence rule as RFC 5545 RRULE text; empty for a single event.
  QString task_recurrence_info;
  QDateTime task_reminder_date;
  qint64 task_reminder_mbs = 0;
  qint64 task_rdata_id = 0;
  int task_state = 0;
  int task_taskcomplete = 0;
  int task_taskindex = 0;
  int task_taskstatus = 0;
  qint64 task_meallink = 0;
  qint64 task_mealid = 0;
  void Clear() { *this = TDM_Tolvane_Task_Rec{}; }
};

} // namespace vlk
