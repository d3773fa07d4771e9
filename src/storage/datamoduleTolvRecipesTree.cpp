// Tree nodes, trash, freed ids, recipes and the ingredient catalogue of the
// recipe database module.
#include "storage/datamoduleTolvRecipesInternal.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "model/unitStrUtils.h"
#include "model/unitUtilities.h"

#include <QAnyStringView>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <sqlcipher/sqlite3.h>

namespace vlk {

using namespace tolvrec;

// ------------------------------------------------------------ shared helpers

namespace tolvrecimpl {

// Upper-cases only the ASCII letters a to z and leaves every other character as it is. This is the
// same folding as SQLite's built-in UPPER(), so the folded search text can be compared with
// UPPER([ingr_name]) in IngredientIDByName. Example: "crème" becomes "CRèME".
QString FoldAscii(const QString &aText) {
  QString s = aText;
  for (QChar &c : s)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
      c = QChar(c.unicode() - 'a' + 'A');
  return s;
}

namespace {
// The day-count epoch as a date-time without a zone, built once on the first call. IsSetDate
// treats any value at or before it as no date.
const QDateTime &ZeroDate() {
  static const QDateTime zero = PlainDateTime(QDate(1899, 12, 30), QTime(0, 0));
  return zero;
}

// Turns a fractional count of days since 30 December 1899 into a date and a time. It rejects zero,
// negatives, NaN (the negated comparison is false for NaN) and anything past the upper bound.
// Example: 1.5 is 129600000 ms, which gives 31 December 1899 at 12:00.
bool FromDayCount(double aDays, QDate &aDate, QTime &aTime) {
  if (!(aDays > 0) || aDays > 2958465.0) // beyond 9999-12-31
    return false;
  // Rounds to the nearest millisecond, so a fraction stored with a small float error does not land
  // one millisecond early.
  const qint64 ms = qint64(aDays * 86400000.0 + 0.5);
  // Days and the remainder are split from the same rounded count, so a value of exactly midnight
  // rolls into the next date instead of producing 24:00.
  aDate = QDate(1899, 12, 30).addDays(ms / 86400000);
  aTime = QTime(0, 0).addMSecs(int(ms % 86400000));
  return true;
}
} // namespace

// Date and time as stored, without any zone: a stored universal time must
// not pass through local time (a daylight-saving gap would move it).
bool StoredDateParts(const TSqlQuery &aQuery, int aCol, QDate &aDate, QTime &aTime) {
  // A stored value is either a day count (integer or real) or text. Any other type, NULL included,
  // leaves ok false and so means no date.
  const QVariant v = aQuery.Value(aCol);
  bool ok = false;
  switch (v.typeId()) {
  case QMetaType::LongLong:
  case QMetaType::Double:
    ok = FromDayCount(v.toDouble(), aDate, aTime);
    break;
  case QMetaType::QString: {
    // Text is first tried as "yyyy-MM-dd hh:mm:ss". A bare 10-character date gets an invalid QTime
    // and falls through to the ISO parser below, as does any other layout.
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
      break;
    aDate = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    aTime = t.size() == 19 && t.at(10) == QLatin1Char(' ') ? QTime::fromString(t.mid(11), QStringLiteral("hh:mm:ss"))
                                                           : QTime();
    ok = aDate.isValid() && aTime.isValid();
    if (!ok) {
      // IsoTextToDateTime reports unreadable text by throwing EConvertError. Only then is the text
      // read as a day count written out as a number, e.g. "45000.5".
      try {
        const QDateTime d = IsoTextToDateTime(t);
        aDate = d.date();
        aTime = d.time();
        ok = d.isValid();
      } catch (const EConvertError &) {
        bool isNumber = false;
        const double days = t.toDouble(&isNumber);
        ok = isNumber && FromDayCount(days, aDate, aTime);
      }
    }
    break;
  }
  default:
    break;
  }
  // 30 December 1899 00:00 (and anything before) is "no date".
  return ok && (aDate > QDate(1899, 12, 30) || (aDate == QDate(1899, 12, 30) && aTime > QTime(0, 0)));
}

// Unless the parts form a date after the epoch, both are discarded. An unset or unreadable value
// gives a null QDateTime.
QDateTime StoredDateTime(const TSqlQuery &aQuery, int aCol) {
  QDate d;
  QTime t;
  return StoredDateParts(aQuery, aCol, d, t) ? PlainDateTime(d, t) : QDateTime();
}

// Stored dates carry no zone: compared and written by their fields.
bool IsSetDate(const QDateTime &aValue) { return aValue.isValid() && ToPlainDateTime(aValue) > ZeroDate(); }

// A set date is written as text in kStoredDateTimeFormat from its plain fields. An unset one is
// written as the integer 0, which StoredDateParts reads back as no date.
QVariant DateParam(const QDateTime &aValue) {
  return IsSetDate(aValue) ? QVariant(ToPlainDateTime(aValue).toString(kStoredDateTimeFormat)) : QVariant(qint64(0));
}

// Every line ends with CR LF, the last one included. An empty list gives an empty string, and
// {"a", "b"} gives "a\r\nb\r\n".
QString LinesToText(const QStringList &aLines) {
  QString s;
  for (const QString &l : aLines)
    s += l + QStringLiteral("\r\n");
  return s;
}

// Accepts CR LF, a lone CR or a lone LF as a break. Empty text gives an empty list, not a list
// with one empty line.
QStringList TextToLines(const QString &aText) {
  if (aText.isEmpty())
    return {};
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = aText.split(breaks);
  // The final break written by LinesToText leaves one empty trailing part, which is dropped here
  // so that a save followed by a load gives the same lines. Only one part is dropped: "a\r\n\r\n"
  // splits into {"a", "", ""} and gives {"a", ""}.
  if (lines.size() > 1 && lines.last().isEmpty())
    lines.removeLast();
  return lines;
}

// The column order is fixed because ReadRecipeRow reads by index. Column 24 is the parent's title
// from the LEFT JOIN, which is NULL for a top-level or orphaned row. Callers append their own
// WHERE clause.
const QString kRecipeRowSelect = QStringLiteral(
    "SELECT r.[recipe_id], r.[recipe_parent_id], r.[recipe_tolv_id], r.[recipe_type], r.[recipe_title], "
    "r.[recipe_desc], r.[recipe_yield], r.[recipe_portion_amt], r.[recipe_portion_isliquid], r.[recipe_portion_type], "
    "r.[recipe_calories], r.[recipe_calcium], r.[recipe_carbs], r.[recipe_cholesterol], r.[recipe_fat], "
    "r.[recipe_protein], r.[recipe_sodium], r.[recipe_method], r.[recipe_notes], r.[recipe_prepare_for_date], "
    "r.[recipe_preptime], r.[recipe_mealtype], r.[recipe_serving_period], r.[recipe_unit_override], "
    "p.[recipe_title] FROM [recipe] r LEFT JOIN [recipe] p ON p.[recipe_id] = r.[recipe_parent_id]");

// Each row is one recipe line joined to its catalogue entry, and the INNER JOIN drops lines whose
// ingr_id has no catalogue row. ReadIngredientRow depends on this column order. Callers append
// WHERE and ORDER BY.
const QString kIngredientRowSelect = QStringLiteral(
    "SELECT DISTINCT [rec_ingr].[recipe_id], [rec_ingr].[ingr_id], [rec_ingr].[rec_ingr_position], "
    "[rec_ingr].[rec_ingr_wt], [rec_ingr].[rec_ingr_msr], [rec_ingr].[rec_ingr_msr_type], [rec_ingr].[rec_ingr_issue], "
    "[rec_ingr].[rec_ingr_process], [ingredients].[ingr_name], [ingredients].[ingr_desc], [ingredients].[ingr_notes], "
    "[ingredients].[ingr_isliquid] FROM [rec_ingr] INNER JOIN [ingredients] ON [rec_ingr].[ingr_id] = "
    "[ingredients].[ingr_id]");

// Copies one kRecipeRowSelect row into the recipe. Columns 19 and 20 go through StoredDateTime, so
// a zero or unreadable date becomes a null QDateTime, and the method and notes texts are split
// back into lines.
void ReadRecipeRow(TTolvaneRecipe &aRecipe, const TSqlQuery &q) {
  aRecipe.SetRecipeID(int(q.Int(0)));
  aRecipe.SetCategoryID(int(q.Int(1)));
  aRecipe.SetTolv_ID(q.Text(2));
  aRecipe.SetCategoryName(q.Text(24)); // the parent's title; empty when it is missing
  aRecipe.SetRecipeType(int(q.Int(3)));
  aRecipe.SetTitle(q.Text(4));
  aRecipe.SetDesc(q.Text(5));
  aRecipe.SetYield(q.Double(6));
  aRecipe.SetPortionAmt(q.Double(7));
  // Only the number 1 counts as liquid; NULL and any other value give false.
  aRecipe.SetPortionIsLiquid(q.Int(8) == 1);
  aRecipe.SetPortionType(q.Text(9));
  aRecipe.SetCalories(q.Double(10));
  aRecipe.SetCalcium(q.Double(11));
  aRecipe.SetCarbs(q.Double(12));
  aRecipe.SetCholesterol(q.Double(13));
  aRecipe.SetFat(q.Double(14));
  aRecipe.SetProtein(q.Double(15));
  aRecipe.SetSodium(q.Double(16));
  aRecipe.SetMethod(TextToLines(q.Text(17)));
  aRecipe.SetNotes(TextToLines(q.Text(18)));
  aRecipe.SetPrepareForDate(StoredDateTime(q, 19));
  aRecipe.SetPrepTime(StoredDateTime(q, 20));
  aRecipe.SetMealType(q.Text(21));
  aRecipe.SetServingPeriod(q.Text(22));
  aRecipe.SetUnitOverride(q.Text(23));
}

// Builds one TIngredient per row and appends it to the recipe's list. The unique_ptr owns the
// object until release() hands it to Add.
void ReadIngredientRow(TTolvaneRecipe &aRecipe, const TSqlQuery &q) {
  auto ingr = std::make_unique<TIngredient>();
  ingr->SetIngr_ID(int(q.Int(1)));
  ingr->SetIngr_Position(int(q.Int(2)));
  ingr->Ingr_WT = q.Double(3);
  ingr->Ingr_Msr = q.Double(4);
  ingr->Ingr_MsrType = q.Text(5);
  ingr->Ingr_Issue = q.Text(6);
  ingr->Ingr_Process = q.Text(7);
  ingr->SetIngr_Name(q.Text(8));
  ingr->SetIngr_Desc(q.Text(9));
  ingr->SetIngr_Notes(TextToLines(q.Text(10)));
  // Unlike the recipe's portion flag, this flag is compared as the text "1".
  ingr->Ingr_IsLiquid = q.Text(11) == QStringLiteral("1");
  // Cleared after all setters have run, so a freshly read line starts out unchanged.
  ingr->SetNeedToSave(false);
  aRecipe.Ingredients().Add(ingr.release());
}

} // namespace tolvrecimpl

using namespace tolvrecimpl;

namespace {

// A category shows its title with its count in brackets when the count is positive, e.g. "Soups"
// with 3 gives "Soups [3]". Any other kind shows "TOLV - Title" when a tolv id is set (e.g. "A12 -
// Stew"), else the bare title.
QString DisplayText(int aType, const QString &aTitle, const QString &aTolvID, int aCount) {
  if (aType == rtCategory) {
    if (aCount <= 0)
      return aTitle;
    QString s;
    s.reserve(aTitle.size() + 14);
    s.append(aTitle).append(QLatin1String(" [")).append(QString::number(aCount)).append(QLatin1Char(']'));
    return s;
  }
  if (aTolvID.isEmpty())
    return aTitle; // shared, no copy
  QString s;
  s.reserve(aTolvID.size() + 3 + aTitle.size());
  s.append(aTolvID).append(QLatin1String(" - ")).append(aTitle);
  return s;
}

// Descendants of ?1 (the node included). UNION keeps each id once, so a
// cycle already in the file ends the walk instead of looping.
const QString kSubtreeCte =
    QStringLiteral("WITH RECURSIVE [sub]([id]) AS (SELECT ?1 UNION SELECT r.[recipe_id] FROM [recipe] r "
                   "JOIN [sub] ON r.[recipe_parent_id] = [sub].[id]) ");

} // namespace

// Indexes the operations need on large files; the specified ones are not
// touched. Safe on every open.
void TdmTolvRec::EnsureExtraIndexes() {
  // Scans decrypt every page that is not in the cache; keep the whole file
  // cached (64 MiB at least, 512 MiB at most).
  const qint64 kib = std::clamp<qint64>(FileSize64(DatabaseFile()) / 1024 * 5 / 4, 65536, 524288);
  // A negative cache_size is read as KiB, not pages. Example: a 100 MiB file gives 102400 * 5 / 4
  // = 128000 KiB. Files under about 51 MiB get the 65536 floor, and files over about 410 MiB get
  // the 524288 ceiling.
  ExecQuery(QStringLiteral("PRAGMA cache_size = -%1").arg(kib));
  // Every statement uses IF NOT EXISTS, so running this on each open only builds what is missing.
  // The parent-id index serves the recursive subtree and ancestor walks.
  ExecQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_recipe_parent_id] ON [recipe] ([recipe_parent_id])"));
  ExecQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_meal_meal_id] ON [meal] ([meal_id])"));
  ExecQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_meal_recipe_id] ON [meal] ([recipe_id])"));
  ExecQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_tasks_taskmealid] ON [tasks] ([task_taskmealid])"));
  // Name look-ups ignoring case (imports ask once per ingredient line).
  ExecQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_ingr_name_upper] ON [ingredients] (UPPER([ingr_name]))"));
  // available_ids may not exist yet. EnsureAvailableIDsTable creates it with the same index once
  // DeleteRecipe first needs it.
  if (TableExists(kTblAvailableIDs))
    ExecQuery(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS [idx_available_ids_type] ON [available_ids] ([id_type], [recipe_id])"));
}

// Returns true when the table already exists or was just created together with its index. Returns
// false when the existence check failed or the creation failed.
bool TdmTolvRec::EnsureAvailableIDsTable() {
  // A failed look-up is no missing table: creating it would drop the ids
  // recorded so far.
  bool ok = false;
  // A failed look-up leaves ok false and returns false without creating anything. An existing
  // table leaves ok true, which is returned.
  if (TableExists(kTblAvailableIDs, &ok) || !ok)
    return ok;
  return CreateTableAvailableIDs() &&
         ExecQuery(QStringLiteral(
             "CREATE INDEX IF NOT EXISTS [idx_available_ids_type] ON [available_ids] ([id_type], [recipe_id])"));
}

// Runs one write and treats zero changed rows as a failure, naming aWhat as gone; an UPDATE whose
// id matches no row is the usual case. sqlite3_changes counts only the most recent INSERT, UPDATE
// or DELETE on this connection, so it must be read right after Exec.
bool TdmTolvRec::ExecChanging(const QString &aSql, const QVariantList &aParams, const QString &aWhat) {
  TSqlQuery q(*this, aSql, aParams);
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

// Ends a tree edit: rolls back when aOk is false, otherwise commits. Only the outermost
// transaction posts the trash state, so a MoveRecipe nested inside MoveNodes posts nothing until
// the outer batch commits. Outermost is read before Commit, while the transaction is still open.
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

// ---------------------------------------------------------------- tree nodes

QString TdmTolvRec::CategoryNameByID(qint64 aID, qint64 aParent) {
  // Gives an empty string when aID is not positive or when no row has the id aParent.
  if (aID <= 0)
    return {};
  const auto v = FetchScalar(QStringLiteral("SELECT [recipe_title] FROM [recipe] WHERE [recipe_id] = ?"), {aParent});
  return v ? v->toString() : QString();
}

// Counts the rows of kind 1 to 3 anywhere below aCategory. The recursion only descends through
// kind 0 rows, so items under a non-category are not counted, and UNION stops the walk at a cycle.
// Example: category A holds two recipes and sub-category B, which holds one recipe: the count is
// 3.
int TdmTolvRec::CategoryChildrenCount(qint64 aCategory) {
  if (aCategory <= 0)
    return 0;
  // Categories below (and including) aCategory, then their kind 1-3 children.
  const auto v = FetchScalar(
      QStringLiteral("WITH RECURSIVE [cats]([id]) AS (SELECT ?1 UNION SELECT r.[recipe_id] FROM [recipe] r "
                     "JOIN [cats] ON r.[recipe_parent_id] = [cats].[id] WHERE r.[recipe_type] = 0) "
                     "SELECT Count(*) FROM [recipe] WHERE [recipe_parent_id] IN (SELECT [id] FROM [cats]) "
                     "AND [recipe_type] IN (1, 2, 3)"),
      {aCategory});
  return v ? v->toInt() : 0;
}

// Fetches the id itself rather than a count, so a missing row gives no value and false; a failed
// read also gives false.
bool TdmTolvRec::RecipeIDExists(qint64 aID) {
  if (aID <= 0)
    return false;
  const auto v = FetchScalar(QStringLiteral("SELECT [recipe_id] FROM [recipe] WHERE [recipe_id] = ?"), {aID});
  return v && !v->isNull();
}

// Matches the title exactly as given, case and spaces included. LIMIT 1 returns one of several
// equally titled rows, in an order SQLite does not fix.
qint64 TdmTolvRec::RecipeIDbyName(const QString &aName) {
  if (aName.trimmed().isEmpty())
    return 0;
  const auto v =
      FetchScalar(QStringLiteral("SELECT [recipe_id] FROM [recipe] WHERE [recipe_title] = ? LIMIT 1"), {aName});
  return v ? v->toLongLong() : 0;
}

// Appends " 1", " 2" and so on to the original name, not to the last attempt, until no recipe has
// that title. Example: with "Soup" and "Soup 1" taken, "Soup" becomes "Soup 2". A blank name comes
// back unchanged because RecipeIDbyName returns 0 for it.
QString TdmTolvRec::UniqueRecipeName(const QString &aName) {
  QString n = aName;
  for (int i = 1; RecipeIDbyName(n) > 0; ++i)
    n = aName + QLatin1Char(' ') + QString::number(i);
  return n;
}

// Builds the text the tree shows for one node. For a category it counts through the recursive
// CategoryChildrenCount query rather than the in-memory totals of FetchTreeNodes.
QString TdmTolvRec::RecipeDisplay(qint64 aID) {
  if (aID <= 0)
    return {};
  TSqlQuery q(*this,
              QStringLiteral("SELECT [recipe_type], [recipe_title], [recipe_tolv_id] FROM [recipe] WHERE "
                             "[recipe_id] = ?"),
              {aID});
  if (!q.Next()) {
    if (q.Failed())
      ErrorMsg(q.ErrorText());
    return {};
  }
  const int type = int(q.Int(0));
  return DisplayText(type, q.Text(1), q.Text(2), type == rtCategory ? CategoryChildrenCount(aID) : 0);
}

QVector<TRecipeTreeNode> TdmTolvRec::FetchTreeNodes() {
  // The previous result stays here (shared with the caller's copy), so the
  // next load takes over the texts of the rows that did not change.
  if (!FetchTreeNodes(fLastTree))
    fLastTree.clear();
  // Returns a copy that shares fLastTree's data. On failure fLastTree is cleared, so the caller
  // gets an empty vector and the next load starts with nothing to reuse.
  return fLastTree;
}

namespace {
// A raw statement for the one hot loop that reads texts without copying
// them first (RAII).
class TRawStatement {
public:
  // fRc starts as SQLITE_ERROR and then takes prepare's result. Ok() also needs a non-null
  // statement, because prepare gives null for SQL that holds no statement. sqlite3_finalize
  // accepts null, so the destructor also runs after a failed prepare.
  TRawStatement(sqlite3 *aDb, const char *aSql) { fRc = sqlite3_prepare_v2(aDb, aSql, -1, &fStmt, nullptr); }
  ~TRawStatement() { sqlite3_finalize(fStmt); }
  TRawStatement(const TRawStatement &) = delete;
  TRawStatement &operator=(const TRawStatement &) = delete;
  bool Ok() const { return fRc == SQLITE_OK && fStmt; }
  sqlite3_stmt *Get() const { return fStmt; }
  // The view points into SQLite's own buffer and stays valid only until the next step, reset or
  // finalize of this statement. A NULL column gives an empty view. Callers must compare or copy it
  // before stepping on.
  QUtf8StringView View(int aCol) const {
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(fStmt, aCol));
    return QUtf8StringView(t, t ? sqlite3_column_bytes(fStmt, aCol) : 0);
  }

private:
  sqlite3_stmt *fStmt = nullptr;
  int fRc = SQLITE_ERROR;
};

// Whether a stored UTF-8 text equals a QString. Plain ASCII (nearly every
// title) is compared byte for char; anything else is decoded.
bool SameText(const QString &aText, QUtf8StringView aValue) {
  // In UTF-8 any non-ASCII character takes more bytes than it takes UTF-16 units, e.g. "é" is 2
  // bytes but 1 QChar. So different sizes can still match only when a byte of 0x80 or above is
  // present, and then the full texts are compared.
  if (aText.size() != aValue.size()) {
    // Only non-ASCII text can differ in length between the two encodings.
    for (char c : aValue)
      if (static_cast<unsigned char>(c) >= 0x80)
        return QAnyStringView::equal(aText, aValue);
    return false;
  }
  for (char c : aValue)
    if (static_cast<unsigned char>(c) >= 0x80)
      return false; // same length only when ASCII; this text is not
  // Every byte is ASCII here, so reading it as Latin-1 gives the same characters as UTF-8 and
  // needs no decoding.
  return aText == QLatin1StringView(aValue.data(), aValue.size());
}

// The previous text when it is unchanged (shared, no copy), else a new one.
void TakeText(QString &aTarget, QUtf8StringView aValue, const QString *aPrevious) {
  // On a match, assigning the previous QString shares its buffer, and SetDisplay relies on exactly
  // that pointer sharing. An empty value without a match leaves aTarget as it is, which for a
  // freshly emplaced node is an empty string.
  if (aPrevious && SameText(*aPrevious, aValue))
    aTarget = *aPrevious;
  else if (!aValue.isEmpty())
    aTarget = QString::fromUtf8(aValue.data(), aValue.size());
}

// The display text, taken over from the previous row when nothing it is
// made of changed (same texts share their storage, so pointer equality
// means unchanged).
void SetDisplay(TRecipeTreeNode &aNode, const TRecipeTreeNode *aPrevious) {
  // Pointer equality holds only when TakeText shared both title and tolv id from this same
  // previous row. Equal texts that were read fresh get their own buffers and so a newly built
  // display text, which is still correct, just not shared.
  if (aPrevious && aPrevious->recipe_type == aNode.recipe_type &&
      aPrevious->content_count == aNode.content_count &&
      aPrevious->recipe_title.constData() == aNode.recipe_title.constData() &&
      aPrevious->recipe_tolv_id.constData() == aNode.recipe_tolv_id.constData())
    aNode.recipe_display = aPrevious->recipe_display;
  else
    aNode.recipe_display =
        DisplayText(aNode.recipe_type, aNode.recipe_title, aNode.recipe_tolv_id, aNode.content_count);
}
} // namespace

bool TdmTolvRec::FetchTreeNodes(QVector<TRecipeTreeNode> &aNodes) {
  // The texts of rows that did not change are taken over from the previous
  // result, so a refresh allocates only for what changed.
  QVector<TRecipeTreeNode> old;
  // Swapping moves the previous result into old without copying. old must outlive the category
  // pass at the end, because prev pointers and prevOf point into it.
  old.swap(aNodes);
  // The first load reserves about as many slots as the highest recipe id, kept between 16 and
  // 1048576. Later loads reserve the previous size plus 64.
  aNodes.reserve(old.isEmpty() ? int(std::clamp<qint64>(FetchLastID(kTblRecipe, QStringLiteral("recipe_id")), 16,
                                                        1 << 20))
                               : int(old.size()) + 64);
  // Categories get their display text only after the counts are known, so the match found during
  // the merge is kept here by row.
  QVector<int> prevOf; // row -> row of the previous result, -1 when new
  prevOf.reserve(aNodes.capacity());
  {
    // Ordering by id lets each row be matched against the previous result, which is sorted the
    // same way, in one forward merge instead of a lookup per row.
    TRawStatement q(Handle(), "SELECT [recipe_id], [recipe_parent_id], [recipe_title], [recipe_tolv_id], "
                              "[recipe_type], [recipe_desc], [can_delete], [can_move], [restore_to] FROM [recipe] "
                              "WHERE [recipe_type] IN (0, 1, 2, 3) ORDER BY [recipe_id]");
    // Primed so that a failed prepare skips the loop with rc still SQLITE_ERROR and is reported
    // below.
    int rc = q.Ok() ? SQLITE_ROW : SQLITE_ERROR;
    int o = 0;
    while (q.Ok() && (rc = sqlite3_step(q.Get())) == SQLITE_ROW) {
      sqlite3_stmt *st = q.Get();
      TRecipeTreeNode &n = aNodes.emplace_back();
      n.recipe_id = sqlite3_column_int64(st, 0);
      // Skips ids that disappeared since the last load; both lists ascend, so o never moves back.
      // Example: with old ids 1, 3, 4 and new ids 1, 4, at id 4 the loop steps past 3 and matches
      // 4.
      while (o < old.size() && old[o].recipe_id < n.recipe_id)
        ++o;
      const TRecipeTreeNode *prev = (o < old.size() && old[o].recipe_id == n.recipe_id) ? &old[o] : nullptr;
      prevOf.append(prev ? o : -1);
      n.recipe_parent_id = sqlite3_column_int64(st, 1);
      TakeText(n.recipe_title, q.View(2), prev ? &prev->recipe_title : nullptr);
      TakeText(n.recipe_tolv_id, q.View(3), prev ? &prev->recipe_tolv_id : nullptr);
      n.recipe_type = sqlite3_column_int(st, 4);
      TakeText(n.recipe_desc, q.View(5), prev ? &prev->recipe_desc : nullptr);
      n.can_delete = sqlite3_column_int(st, 6);
      n.can_move = sqlite3_column_int(st, 7);
      n.restore_to = sqlite3_column_int64(st, 8);
      // Other nodes get their text now, while their texts are at hand;
      // categories once their counts are known.
      if (n.recipe_type != rtCategory)
        SetDisplay(n, prev);
    }
    // Any end other than SQLITE_DONE, a failed prepare included, empties the result and returns
    // false. The previous rows held in old are released with it.
    if (rc != SQLITE_DONE) {
      ErrorMsg(QString::fromUtf8(sqlite3_errmsg(Handle())));
      aNodes.clear();
      return false;
    }
  }

  // Counts in memory: direct kind 1-3 children per category, then totals
  // over sub-categories in post-order. A cycle in the file is cut where the
  // walk meets a category still in progress.
  const int n = int(aNodes.size());
  // Row index by id: a plain array when the ids are dense enough.
  const qint64 top = n ? aNodes.last().recipe_id : 0;
  // Rows arrive sorted by id, so the last row holds the top id. Ids count as dense when the top id
  // is at most four times the row count plus 1024. Example: 1000 rows with top id 4500 are dense
  // (limit 5024); a top id of 6000 switches to the hash.
  const bool dense = top >= 0 && top <= 4 * qint64(n) + 1024;
  QVector<int> byID;
  QHash<qint64, int> byHash;
  if (dense) {
    // In dense mode negative ids get no slot, so indexOf returns -1 for them.
    byID.fill(-1, int(top) + 1);
    for (int i = 0; i < n; ++i)
      if (aNodes[i].recipe_id >= 0)
        byID[int(aNodes[i].recipe_id)] = i;
  } else {
    byHash.reserve(n);
    for (int i = 0; i < n; ++i)
      byHash.insert(aNodes[i].recipe_id, i);
  }
  // Returns -1 for any id without a row, which covers parent 0 and ids outside the vector.
  auto indexOf = [&](qint64 aID) -> int {
    if (dense)
      return (aID >= 0 && aID <= top) ? byID[int(aID)] : -1;
    return byHash.value(aID, -1);
  };
  // direct holds each category's immediate non-category children. Sub-categories go to subCats so
  // that their totals can be added once they are complete. A child whose parent is missing or is
  // not a category is not counted anywhere.
  QVector<int> direct(n, 0);
  QHash<int, QVector<int>> subCats; // category row -> sub-category rows
  for (int i = 0; i < n; ++i) {
    const int p = indexOf(aNodes[i].recipe_parent_id);
    if (p < 0 || aNodes[p].recipe_type != rtCategory)
      continue;
    if (aNodes[i].recipe_type == rtCategory)
      subCats[p].append(i);
    else
      ++direct[p];
  }
  // A node in state 1 is on the stack; meeting one again from below means the parent links form a
  // cycle.
  QVector<char> state(n, 0); // 0 new, 1 in progress, 2 done
  QVector<int> total(n, 0);
  QVector<QPair<int, int>> stack; // (row, next sub-category)
  const QVector<int> none;
  // Iterative depth-first walk from each category not yet done, so deep trees cannot exhaust the
  // call stack. Each stack entry is a row and the index of its next sub-category to visit.
  for (int start = 0; start < n; ++start) {
    if (aNodes[start].recipe_type != rtCategory || state[start] != 0)
      continue;
    stack.append({start, 0});
    state[start] = 1;
    while (!stack.isEmpty()) {
      const int node = stack.last().first;
      const auto it = subCats.constFind(node);
      // A category without sub-categories gets the shared empty vector, so the lookup never
      // inserts entries into subCats.
      const QVector<int> &subs = it == subCats.cend() ? none : *it;
      const int next = stack.last().second;
      if (next < subs.size()) {
        ++stack.last().second;
        const int child = subs[next];
        // A child in state 1 is an ancestor still on the stack, so it is not pushed again.
        if (state[child] == 0) {
          state[child] = 1;
          stack.append({child, 0});
        }
        continue;
      }
      // Only finished sub-categories add their totals. An ancestor reached through a cycle adds
      // nothing, so for A under B under A, B's total leaves A out.
      int sum = direct[node];
      for (int c : subs)
        if (state[c] == 2)
          sum += total[c];
      total[node] = sum;
      state[node] = 2;
      stack.removeLast();
    }
  }
  // Categories receive their totals now and then their display text, compared against the previous
  // row found during the merge.
  for (int i = 0; i < n; ++i) {
    TRecipeTreeNode &x = aNodes[i];
    if (x.recipe_type != rtCategory)
      continue;
    x.content_count = total[i];
    SetDisplay(x, prevOf[i] >= 0 ? &old[prevOf[i]] : nullptr);
  }
  PostTrashState();
  return true;
}

// Walks up one query per level until a row has no existing parent and returns that top node; it
// returns 0 when aID does not exist. The seen set stops a cycle at the node where it closes.
// Example: 7 under 3 under 1, where 1 has parent 0, gives 1.
qint64 TdmTolvRec::MasterNodeID(qint64 aID) {
  if (!RecipeIDExists(aID))
    return 0;
  QSet<qint64> seen;
  qint64 cur = aID;
  while (!seen.contains(cur)) {
    seen.insert(cur);
    const auto parent = FetchScalar(QStringLiteral("SELECT p.[recipe_id] FROM [recipe] r JOIN [recipe] p ON "
                                                   "p.[recipe_id] = r.[recipe_parent_id] WHERE r.[recipe_id] = ?"),
                                    {cur});
    // The JOIN makes a parent id without a row look the same as parent 0, so an orphan counts as
    // its own top node.
    if (!parent)
      return cur; // parent 0 or missing: a top-level node
    cur = parent->toLongLong();
  }
  return cur; // a cycle in the file: where it closes
}

// ----------------------------------------------------------- trash and moves

bool TdmTolvRec::IsCategoryRow(qint64 aID, bool *aFound) {
  // aFound tells a missing row apart from a row that is not a category; both return false. A
  // failed read also leaves aFound false.
  TSqlQuery q(*this, QStringLiteral("SELECT [recipe_type] FROM [recipe] WHERE [recipe_id] = ?"), {aID});
  const bool found = q.Next();
  if (q.Failed())
    ErrorMsg(q.ErrorText());
  if (aFound)
    *aFound = found;
  return found && q.Int(0) == rtCategory;
}

// Whether aNode is aRoot or lies below it, walking up from aNode.
bool TdmTolvRec::IsInSubtree(qint64 aNode, qint64 aRoot, bool *aOk) {
  // Follows parent links upward from aNode, and UNION ends the walk on a cycle. Returns true when
  // aRoot is aNode or one of its ancestors. When aOk comes back false the query failed and the
  // false result means nothing.
  TSqlQuery q(*this,
              QStringLiteral("WITH RECURSIVE [up]([id]) AS (SELECT ?1 UNION SELECT r.[recipe_parent_id] FROM "
                             "[recipe] r JOIN [up] ON r.[recipe_id] = [up].[id]) SELECT 1 FROM [up] WHERE [id] = ?2"),
              {aNode, aRoot});
  const bool found = q.Next();
  if (q.Failed())
    ErrorMsg(q.ErrorText());
  if (aOk)
    *aOk = !q.Failed();
  return found;
}

// Checks done before any write, so a refused move never dooms a caller's
// transaction.
bool TdmTolvRec::CheckMovable(qint64 aID, qint64 aNewParent) {
  // The checks run in this order: the row exists, it may move, the target exists and is a
  // category, and the target is not inside the node. Every refusal except a negative target
  // reports a message.
  TSqlQuery q(*this, QStringLiteral("SELECT [recipe_title], [can_move] FROM [recipe] WHERE [recipe_id] = ?"), {aID});
  if (!q.Next()) {
    ErrorMsg(q.Failed() ? q.ErrorText() : QStringLiteral("The item no longer exists in the database."));
    return false;
  }
  const QString title = q.Text(0);
  if (q.Int(1) == 0) {
    ErrorMsg(QStringLiteral("\"%1\" is a system category and cannot be moved.").arg(title));
    return false;
  }
  if (aNewParent < 0)
    return false;
  // Parent 0 is the top level and needs no further checks.
  if (aNewParent == 0)
    return true;
  bool found = false;
  const bool isCategory = IsCategoryRow(aNewParent, &found);
  if (!found) {
    ErrorMsg(QStringLiteral("\"%1\" cannot be moved: the target category no longer exists.").arg(title));
    return false;
  }
  // Only categories hold other nodes; a recipe, document or meal as parent
  // would hide the node from the tree.
  if (!isCategory) {
    ErrorMsg(QStringLiteral("\"%1\" cannot be moved there: only a category can hold other items.").arg(title));
    return false;
  }
  bool ok = false;
  // A target equal to aID or below it would close a loop of parent links and cut the branch off
  // from the tree. When the check itself fails, IsInSubtree has already reported the error.
  if (IsInSubtree(aNewParent, aID, &ok) || !ok) {
    if (ok)
      ErrorMsg(QStringLiteral("\"%1\" cannot be moved into itself or one of its own sub-categories.").arg(title));
    return false;
  }
  return true;
}

namespace {
// A node already in the trash keeps the parent it came from.
const QString kToTrashSql =
    QStringLiteral("UPDATE [recipe] SET [restore_to] = CASE WHEN [recipe_parent_id] = 2 THEN [restore_to] "
                   "ELSE [recipe_parent_id] END, [recipe_parent_id] = 2 WHERE [recipe_id] = ?");
} // namespace

// Gives -1 when the row is missing or the read fails.
int TdmTolvRec::NodeKind(qint64 aID) {
  const auto v = FetchScalar(QStringLiteral("SELECT [recipe_type] FROM [recipe] WHERE [recipe_id] = ?"), {aID});
  return v ? v->toInt() : -1;
}

// Trashing is a move to TRASH_CATEGORY_ID, for which MoveRecipe uses kToTrashSql to record where
// the node came from.
bool TdmTolvRec::MoveToTrash(qint64 aID) { return MoveRecipe(aID, TRASH_CATEGORY_ID); }

// CheckMovable runs before the transaction opens, so a refusal touches nothing. A move to the
// trash saves the old parent in restore_to; any other move resets restore_to to 0.
bool TdmTolvRec::MoveRecipe(qint64 aID, qint64 aNewParent) {
  if (aID <= 0 || !CheckMovable(aID, aNewParent))
    return false;
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  bool ok;
  if (aNewParent == TRASH_CATEGORY_ID)
    ok = ExecChanging(kToTrashSql, {aID}, QStringLiteral("The item"));
  else
    ok = ExecChanging(
        QStringLiteral("UPDATE [recipe] SET [recipe_parent_id] = ?, [restore_to] = 0 WHERE [recipe_id] = ?"),
        {aNewParent, aID}, QStringLiteral("The item"));
  // The change is announced inside the transaction, before FinishTreeWrite commits or rolls back.
  if (ok)
    Announce([&](TChangeBatch &aBatch) {
      (aNewParent == TRASH_CATEGORY_ID ? aBatch.Trashed : aBatch.Moved) << TNodeMove{aID, NodeKind(aID), aNewParent};
    });
  return FinishTreeWrite(trans, ok);
}

// All moves share one transaction: the first failure stops the loop and rolls back every earlier
// move. A missing id is not skipped; it fails in CheckMovable.
bool TdmTolvRec::MoveNodes(const QList<qint64> &aIDs, qint64 aTarget) {
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  bool ok = true;
  for (qint64 id : aIDs) {
    // Moving a node where it already is would overwrite its restore target.
    const auto parent =
        FetchScalar(QStringLiteral("SELECT [recipe_parent_id] FROM [recipe] WHERE [recipe_id] = ?"), {id});
    // Skipping also keeps restore_to, which MoveRecipe would reset to 0 for any target other than
    // the trash.
    if (parent && parent->toLongLong() == aTarget)
      continue;
    if (!(ok = MoveRecipe(id, aTarget)))
      break;
  }
  return FinishTreeWrite(trans, ok);
}

// kBesideItself puts each copy under its source's own parent. The prefix is added whenever the
// copy lands under the original's parent, either through kBesideItself or because aTarget is that
// parent. Example: prefix "Copy of " and "Soup" give "Copy of Soup". Otherwise the title stays
// empty, and DuplicateRecipe keeps the original's title.
bool TdmTolvRec::CopyNodes(const QList<qint64> &aIDs, qint64 aTarget, const QString &aBesidePrefix) {
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  bool ok = true;
  for (qint64 id : aIDs) {
    TSqlQuery q(*this, QStringLiteral("SELECT [recipe_parent_id], [recipe_title] FROM [recipe] WHERE [recipe_id] = ?"),
                {id});
    if (!q.Next()) {
      ErrorMsg(q.Failed() ? q.ErrorText() : QStringLiteral("The item no longer exists in the database."));
      ok = false;
      break;
    }
    const qint64 parent = aTarget == kBesideItself ? q.Int(0) : aTarget;
    // A copy next to its original is told apart by its title.
    const QString title = parent == q.Int(0) ? aBesidePrefix + q.Text(1) : QString();
    if (!(ok = DuplicateTree(id, parent, title) > 0))
      break;
  }
  return FinishTreeWrite(trans, ok);
}

// Empties the trash (if asked), then deletes, then trashes, all in one transaction, so one failure
// rolls everything back. Ids already removed while emptying the trash are skipped, so they do not
// fail as missing.
bool TdmTolvRec::RemoveNodes(const QList<qint64> &aDelete, const QList<qint64> &aTrash, bool aEmptyTrashFirst) {
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  QList<qint64> emptied;
  bool ok = !aEmptyTrashFirst || EmptyTheTrash(&emptied);
  for (qint64 id : aDelete) {
    if (!ok)
      break;
    // Already gone with the trash it was in.
    if (!emptied.contains(id))
      ok = DeleteRecipe(id);
  }
  for (qint64 id : aTrash) {
    if (!ok)
      break;
    if (!emptied.contains(id))
      ok = MoveToTrash(id);
  }
  return FinishTreeWrite(trans, ok);
}

// Each node goes back to its own restore_to, where 0 means the top level. A missing row, or a node
// whose former parent can no longer take it, stops the loop and rolls back every restore done so
// far.
bool TdmTolvRec::RestoreNodes(const QList<qint64> &aIDs) {
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  bool ok = true;
  for (qint64 id : aIDs) {
    const auto to = FetchScalar(QStringLiteral("SELECT [restore_to] FROM [recipe] WHERE [recipe_id] = ?"), {id});
    if (!(ok = to && RestoreRecipe(id, to->toLongLong())))
      break;
  }
  return FinishTreeWrite(trans, ok);
}

// The checks run before the transaction opens. A row is refused when either can_delete or can_move
// is 0. aSetTolvID chooses whether the tolv id is overwritten as well; the announcement carries
// aTolvID either way, together with the flag.
bool TdmTolvRec::RenameNode(qint64 aID, const QString &aTitle, const QString &aTolvID, bool aSetTolvID) {
  if (aID <= 0)
    return false;
  int kind = -1;
  {
    // The system categories keep their names: the module finds "Meals" and
    // "Event Meals" by title at every open, and the trash is named as such
    // in every question.
    TSqlQuery q(*this, QStringLiteral("SELECT [recipe_title], [can_delete], [can_move], [recipe_type] FROM [recipe] "
                                      "WHERE [recipe_id] = ?"),
                {aID});
    if (!q.Next()) {
      ErrorMsg(q.Failed() ? q.ErrorText()
                          : QStringLiteral("The item no longer exists in the database; it was not renamed."));
      return false;
    }
    if (q.Int(1) == 0 || q.Int(2) == 0) {
      ErrorMsg(QStringLiteral("\"%1\" is a system category and cannot be renamed.").arg(q.Text(0)));
      return false;
    }
    kind = int(q.Int(3));
  }
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  const bool ok =
      aSetTolvID
          ? ExecQuery(
                QStringLiteral("UPDATE [recipe] SET [recipe_tolv_id] = ?, [recipe_title] = ? WHERE [recipe_id] = ?"),
                {aTolvID, aTitle, aID})
          : ExecQuery(QStringLiteral("UPDATE [recipe] SET [recipe_title] = ? WHERE [recipe_id] = ?"), {aTitle, aID});
  if (!ok)
    return FinishTreeWrite(trans, false);
  // No row renamed: the node was deleted meanwhile.
  if (sqlite3_changes(Handle()) == 0) {
    ErrorMsg(QStringLiteral("The item no longer exists in the database; it was not renamed."));
    return FinishTreeWrite(trans, false);
  }
  Announce([&](TChangeBatch &aBatch) { aBatch.Renamed << TNodeRename{aID, kind, aTolvID, aTitle, aSetTolvID}; });
  return FinishTreeWrite(trans, true);
}

// aRestoreTo 0 puts the node at the top level. A positive target must still be a category row, and
// CheckMovable repeats the target and cycle checks and refuses nodes with can_move 0. A vanished
// parent returns false without a message; RestoreTrash collects such ids.
bool TdmTolvRec::RestoreRecipe(qint64 aID, qint64 aRestoreTo) {
  if (aID <= 0 || aRestoreTo < 0 || !RecipeIDExists(aID))
    return false;
  // A former parent that is gone (or whose id now names something other
  // than a category) leaves the node where it is; the caller reports it.
  if (aRestoreTo > 0 && !IsCategoryRow(aRestoreTo))
    return false;
  if (!CheckMovable(aID, aRestoreTo))
    return false;
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  const bool ok = ExecChanging(QStringLiteral("UPDATE [recipe] SET [recipe_parent_id] = ?, [restore_to] = 0 WHERE "
                                              "[recipe_id] = ?"),
                               {aRestoreTo, aID}, QStringLiteral("The item"));
  if (ok)
    Announce([&](TChangeBatch &aBatch) { aBatch.Restored << TNodeMove{aID, NodeKind(aID), aRestoreTo}; });
  return FinishTreeWrite(trans, ok);
}

// The ids are read in full, and that query is closed before any update, so changing parent ids
// cannot disturb a running select.
bool TdmTolvRec::RestoreTrash(QList<qint64> *aNotRestored) {
  QList<QPair<qint64, qint64>> items;
  {
    TSqlQuery q(*this, QStringLiteral("SELECT [recipe_id], [restore_to] FROM [recipe] WHERE [recipe_parent_id] = 2 "
                                      "ORDER BY [recipe_id]"));
    while (q.Next())
      items.append({q.Int(0), q.Int(1)});
    if (q.Failed()) {
      ErrorMsg(q.ErrorText());
      return false;
    }
  }
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  bool all = true;
  // Each node is tried on its own: a failure leaves that node in the trash, adds its id to
  // aNotRestored and does not stop the others. The commit is always attempted, and the result is
  // false when any node stayed behind.
  for (const auto &[id, to] : std::as_const(items)) {
    if (!RestoreRecipe(id, to)) {
      all = false;
      if (aNotRestored)
        aNotRestored->append(id);
    }
  }
  return FinishTreeWrite(trans, true) && all;
}

// The subtree of aID, children before their parents (siblings by id). A
// cycle in the file is walked once.
bool TdmTolvRec::CollectSubtree(qint64 aID, QList<qint64> &aPostOrder) {
  // The children lists come from one recursive query. The root's own parent link is skipped, so
  // the root never appears as anyone's child.
  aPostOrder.clear();
  QHash<qint64, QList<qint64>> children;
  {
    TSqlQuery q(*this, kSubtreeCte + QStringLiteral("SELECT r.[recipe_id], r.[recipe_parent_id] FROM [recipe] r "
                                                    "WHERE r.[recipe_id] IN (SELECT [id] FROM [sub]) ORDER BY "
                                                    "r.[recipe_id]"),
                {aID});
    while (q.Next())
      if (q.Int(0) != aID)
        children[q.Int(1)].append(q.Int(0));
    if (q.Failed()) {
      ErrorMsg(q.ErrorText());
      return false;
    }
  }
  // Iterative post-order: a node is appended only after all its children, so DeleteRecipe removes
  // leaves before their parents. Example: root 5 with children 8 and 9, and 12 under 8, gives 12,
  // 8, 9, 5. The seen set walks a cycle only once.
  QSet<qint64> seen{aID};
  QVector<QPair<qint64, int>> stack{{aID, 0}};
  while (!stack.isEmpty()) {
    auto &[node, next] = stack.last();
    const QList<qint64> &kids = children[node];
    if (next < kids.size()) {
      const qint64 child = kids[next++];
      if (!seen.contains(child)) {
        seen.insert(child);
        stack.append({child, 0});
      }
      continue;
    }
    aPostOrder.append(node);
    stack.removeLast();
  }
  return true;
}

// Refuses system nodes (can_delete 0) before anything is written, then deletes aID and its whole
// subtree in one transaction. The deleted ids become free ids for later inserts.
bool TdmTolvRec::DeleteRecipe(qint64 aID, QList<qint64> *aDeleted) {
  if (aID <= 0)
    return false;
  {
    TSqlQuery q(*this, QStringLiteral("SELECT [recipe_title], [can_delete] FROM [recipe] WHERE [recipe_id] = ?"),
                {aID});
    if (!q.Next()) {
      ErrorMsg(q.Failed() ? q.ErrorText() : QStringLiteral("The item no longer exists in the database."));
      return false;
    }
    if (q.Int(1) == 0) {
      ErrorMsg(QStringLiteral("\"%1\" is a system category and cannot be deleted.").arg(q.Text(0)));
      return false;
    }
  }
  QList<qint64> order;
  if (!CollectSubtree(aID, order))
    return false;

  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  // Without foreign keys the lines and member rows would stay behind and
  // come back with whatever new recipe takes a freed id.
  QVariant fk;
  bool ok = FetchScalarChecked(QStringLiteral("PRAGMA foreign_keys"), {}, fk);
  if (ok && fk.toInt() != 1) {
    // With foreign keys off, this removes the lines of each deleted id and the meal rows whose
    // meal_id is one of those ids, before the recipe rows go.
    TSqlQuery lines(*this, QStringLiteral("DELETE FROM [rec_ingr] WHERE [recipe_id] = ?"));
    TSqlQuery members(*this, QStringLiteral("DELETE FROM [meal] WHERE [meal_id] = ?"));
    for (qint64 id : std::as_const(order)) {
      // One prepared statement per table is reset and rebound for each id instead of being
      // prepared again.
      if (!lines.Reset() || !lines.Bind(1, id) || !lines.Exec() || !members.Reset() || !members.Bind(1, id) ||
          !members.Exec()) {
        ErrorMsg(lines.Failed() ? lines.ErrorText() : members.ErrorText());
        ok = false;
        break;
      }
    }
  }
  if (ok) {
    TSqlQuery del(*this, QStringLiteral("DELETE FROM [recipe] WHERE [recipe_id] = ?"));
    // Rows are deleted in post-order, children before parents.
    for (qint64 id : std::as_const(order)) {
      if (!del.Reset() || !del.Bind(1, id) || !del.Exec()) {
        ErrorMsg(QStringLiteral("Item %1 could not be deleted: %2").arg(id).arg(del.ErrorText()));
        ok = false;
        break;
      }
    }
  }
  if (ok && !EnsureAvailableIDsTable())
    ok = false;
  // Each deleted id is recorded with id_type 0, so that a later non-category insert can take it
  // through NextAvailableID.
  if (ok) {
    TSqlQuery add(*this, QStringLiteral("INSERT INTO [available_ids] ([id_type], [recipe_id]) VALUES (0, ?)"));
    for (qint64 id : std::as_const(order)) {
      if (!add.Reset() || !add.Bind(1, id) || !add.Exec()) {
        ErrorMsg(add.ErrorText());
        ok = false;
        break;
      }
    }
  }
  if (ok)
    Announce([&](TChangeBatch &aBatch) { aBatch.Deleted << order; });
  if (!FinishTreeWrite(trans, ok))
    return false;
  // aDeleted receives the ids only after FinishTreeWrite has succeeded.
  if (aDeleted)
    aDeleted->append(order);
  return true;
}

// Only direct children of parent 2 with a non-zero can_delete are deleted, each together with its
// subtree. A single failure rolls back the whole emptying, and aDeleted receives every removed id,
// descendants included.
bool TdmTolvRec::EmptyTheTrash(QList<qint64> *aDeleted) {
  QList<qint64> items;
  {
    // System nodes (can_delete 0) are left where they are.
    TSqlQuery q(*this, QStringLiteral("SELECT [recipe_id] FROM [recipe] WHERE [recipe_parent_id] = 2 AND "
                                      "[can_delete] <> 0 ORDER BY [recipe_id]"));
    while (q.Next())
      items.append(q.Int(0));
    if (q.Failed()) {
      ErrorMsg(q.ErrorText());
      return false;
    }
  }
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  QList<qint64> deleted;
  bool ok = true;
  for (qint64 id : std::as_const(items))
    if (!(ok = DeleteRecipe(id, &deleted)))
      break;
  if (!FinishTreeWrite(trans, ok))
    return false;
  if (aDeleted)
    aDeleted->append(deleted);
  return true;
}

// 0, the top level, is allowed; a negative target is refused without a message. A positive target
// must be neither the trash nor anything below it.
bool TdmTolvRec::CopyTargetAllowed(qint64 aNewParent) {
  if (aNewParent <= 0)
    return aNewParent == 0;
  bool ok = false;
  // A copy in the trash has no place to be restored to.
  if (IsInSubtree(aNewParent, TRASH_CATEGORY_ID, &ok) || !ok) {
    if (ok)
      ErrorMsg(QStringLiteral("Copies cannot be placed in the Trash Can."));
    return false;
  }
  return true;
}

// Copies aID and its whole subtree in one transaction and returns the id of the top copy, or 0 on
// any failure. aNewIDs receives every created id, each parent before its children, and only after
// the commit succeeded.
qint64 TdmTolvRec::DuplicateTree(qint64 aID, qint64 aNewParent, const QString &aNewTitle, QList<qint64> *aNewIDs) {
  if (aID <= 0 || !CopyTargetAllowed(aNewParent))
    return 0;
  {
    // A system category is one of a kind (and the top one holds everything).
    TSqlQuery q(*this, QStringLiteral("SELECT [recipe_title], [can_delete], [can_move] FROM [recipe] WHERE "
                                      "[recipe_id] = ?"),
                {aID});
    if (!q.Next()) {
      ErrorMsg(q.Failed() ? q.ErrorText() : QStringLiteral("The item no longer exists in the database."));
      return 0;
    }
    if (q.Int(1) == 0 || q.Int(2) == 0) {
      ErrorMsg(QStringLiteral("\"%1\" is a system category and cannot be copied.").arg(q.Text(0)));
      return 0;
    }
  }
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return 0;
  QSet<qint64> visited;
  QList<qint64> created;
  const qint64 id = DuplicateNode(aID, aNewParent, aNewTitle, &created, visited);
  if (!FinishTreeWrite(trans, id > 0))
    return 0;
  if (aNewIDs)
    aNewIDs->append(created);
  return id;
}

qint64 TdmTolvRec::DuplicateNode(qint64 aID, qint64 aNewParent, const QString &aNewTitle, QList<qint64> *aNewIDs,
                                 QSet<qint64> &aVisited) {
  // Marking the source before it is copied keeps a cycle of parent links from copying the same
  // node twice.
  aVisited.insert(aID);
  int type = -1;
  QList<qint64> kids;
  {
    TSqlQuery q(*this, QStringLiteral("SELECT [recipe_type] FROM [recipe] WHERE [recipe_id] = ?"), {aID});
    if (!q.Next()) {
      ErrorMsg(q.Failed() ? q.ErrorText() : QStringLiteral("The item no longer exists in the database."));
      return 0;
    }
    type = int(q.Int(0));
    // Children are read before the copy exists, so a copy placed inside its
    // own source is never copied again.
    TSqlQuery c(*this, QStringLiteral("SELECT [recipe_id] FROM [recipe] WHERE [recipe_parent_id] = ? ORDER BY "
                                      "[recipe_id]"),
                {aID});
    while (c.Next())
      kids.append(c.Int(0));
    if (c.Failed()) {
      ErrorMsg(c.ErrorText());
      return 0;
    }
  }
  // Kinds rtMeal and rtEventMeal go through DuplicateMeal; every other kind goes through
  // DuplicateRecipe, which loads and saves the full recipe together with its lines.
  const qint64 newID = (type == rtMeal || type == rtEventMeal)
                           ? DuplicateMeal(aID, aNewParent, aNewTitle, type == rtEventMeal)
                           : DuplicateRecipe(aID, aNewParent, aNewTitle);
  if (newID <= 0)
    return 0;
  // The new id is marked as well, in case it turns up among the children being copied.
  aVisited.insert(newID);
  aNewIDs->append(newID);
  for (qint64 kid : std::as_const(kids)) {
    if (aVisited.contains(kid))
      continue;
    // Children keep their own titles. A failed child returns 0 up the chain, and DuplicateTree's
    // FinishTreeWrite rolls back the partial copy.
    if (DuplicateNode(kid, newID, QString(), aNewIDs, aVisited) <= 0)
      return 0;
  }
  return newID;
}

// ------------------------------------------------------------------- recipes

bool TdmTolvRec::FetchRecipe(TTolvaneRecipe &aRecipe, qint64 aID) {
  // The object is cleared first. The receiver is detached so that the setters notify no one, and
  // it is restored even when the read fails. Lines are read only when the row was found, i.e. when
  // RecipeID is positive.
  aRecipe.Clear();
  // Filling the object is no user change: its window hears nothing of it.
  const QPointer<QObject> receiver = aRecipe.MsgReceiver;
  aRecipe.MsgReceiver = nullptr;
  bool ok = FetchRecipeData(aRecipe, aID);
  if (ok && aRecipe.RecipeID() > 0)
    ok = FetchIngredientData(aRecipe, aID);
  aRecipe.SetNeedToSave(false);
  aRecipe.MsgReceiver = receiver;
  return ok;
}

bool TdmTolvRec::FetchRecipeData(TTolvaneRecipe &aRecipe, qint64 aID) {
  if (aID <= 0)
    return false;
  // Resets every field that ReadRecipeRow sets, plus SpecialInstr, which it does not read. A
  // missing row therefore leaves a blank object with id 0 and type -1.
  aRecipe.SetRecipeID(0);
  aRecipe.SetCategoryID(0);
  aRecipe.SetCategoryName({});
  aRecipe.SetTolv_ID({});
  aRecipe.SetTitle({});
  aRecipe.SetDesc({});
  aRecipe.SetPortionType({});
  aRecipe.SetMealType({});
  aRecipe.SetUnitOverride({});
  aRecipe.SetSpecialInstr({});
  aRecipe.SetServingPeriod({});
  aRecipe.SetRecipeType(-1);
  aRecipe.SetYield(0);
  aRecipe.SetPortionAmt(0);
  aRecipe.SetCalories(0);
  aRecipe.SetCalcium(0);
  aRecipe.SetCarbs(0);
  aRecipe.SetCholesterol(0);
  aRecipe.SetFat(0);
  aRecipe.SetProtein(0);
  aRecipe.SetSodium(0);
  aRecipe.SetPrepareForDate({});
  aRecipe.SetPrepTime({});
  aRecipe.SetPortionIsLiquid(false);
  aRecipe.SetMethod({});
  aRecipe.SetNotes({});

  TSqlQuery q(*this, kRecipeRowSelect + QStringLiteral(" WHERE r.[recipe_id] = ?"), {aID});
  if (!q.Next()) {
    if (q.Failed())
      ErrorMsg(q.ErrorText());
    return false;
  }
  ReadRecipeRow(aRecipe, q);
  return true;
}

bool TdmTolvRec::FetchIngredientData(TTolvaneRecipe &aRecipe, qint64 aID) {
  if (aID <= 0)
    return false;
  // The list is cleared before the query runs, so a failed read leaves it empty or partly filled.
  // DISTINCT drops rows that are exact duplicates.
  aRecipe.Ingredients().Clear();
  TSqlQuery q(*this, kIngredientRowSelect + QStringLiteral(" WHERE [rec_ingr].[recipe_id] = ? ORDER BY "
                                                           "[rec_ingr_position]"),
              {aID});
  while (q.Next())
    ReadIngredientRow(aRecipe, q);
  if (q.Failed()) {
    ErrorMsg(q.ErrorText());
    return false;
  }
  return true;
}

// The aCategoryID argument is not used; the parent comes from the recipe itself. Order: every line
// must have a catalogue id, the category must still exist, then the row and its lines are written
// in one transaction.
bool TdmTolvRec::SaveRecipe(TTolvaneRecipe &aRecipe, qint64 /*aCategoryID*/) {
  // A line without a catalogue id would be lost: refuse before writing.
  for (int i = 0; i < aRecipe.Ingredients().Count(); ++i) {
    const TIngredient *line = aRecipe.Ingredients()[i];
    if (line->Ingr_ID() <= 0) {
      ErrorMsg(QStringLiteral("\"%1\" was not saved: ingredient line %2 (\"%3\") is not in the ingredient "
                              "catalogue.")
                   .arg(aRecipe.Title())
                   .arg(i + 1)
                   .arg(line->Ingr_Name()));
      return false;
    }
  }
  // A category deleted since the object was loaded would leave the row under
  // no visible node, or under whatever item later took the freed id.
  const int parent = aRecipe.CategoryID();
  // Parent 0 is the top level and needs no check. Event meals are exempt because UpdateRecipeData
  // and InsertRecipeData move them under fMenuEventsID.
  if (parent > 0 && aRecipe.RecipeType() != rtEventMeal) {
    TSqlQuery q(*this, QStringLiteral("SELECT [recipe_type] FROM [recipe] WHERE [recipe_id] = ?"), {parent});
    const bool found = q.Next();
    QString why;
    // A read error and a missing category get different messages. Both write nothing and keep the
    // object marked as unsaved.
    if (q.Failed()) // a read error says nothing about the category
      why = QStringLiteral("\"%1\" was not saved: its category could not be read (%2). Nothing was changed; save "
                           "again.")
                .arg(aRecipe.Title(), q.ErrorText());
    else if (!found || q.Int(0) != rtCategory)
      why = QStringLiteral("\"%1\" was not saved: its category no longer exists. Choose another category and "
                           "save again.")
                .arg(aRecipe.Title());
    if (!why.isEmpty()) {
      ErrorMsg(why);
      aRecipe.SetNeedToSave(true);
      return false;
    }
  }

  TDM_Tolvane_Recipe_Rec rec;
  rec.recipe_id = aRecipe.RecipeID();
  rec.recipe_parent_id = aRecipe.CategoryID();
  rec.recipe_tolv_id = aRecipe.Tolv_ID();
  rec.recipe_title = aRecipe.Title();
  rec.recipe_type = aRecipe.RecipeType();
  rec.recipe_desc = aRecipe.Desc();
  rec.recipe_yield = aRecipe.Yield();
  rec.recipe_portion_amt = aRecipe.PortionAmt();
  rec.recipe_portion_isliquid = aRecipe.PortionIsLiquid();
  rec.recipe_portion_type = aRecipe.PortionType();
  rec.recipe_calories = aRecipe.Calories();
  rec.recipe_calcium = aRecipe.Calcium();
  rec.recipe_carbs = aRecipe.Carbs();
  rec.recipe_cholesterol = aRecipe.Cholesterol();
  rec.recipe_fat = aRecipe.Fat();
  rec.recipe_protein = aRecipe.Protein();
  rec.recipe_sodium = aRecipe.Sodium();
  rec.recipe_method = LinesToText(aRecipe.Method());
  rec.recipe_notes = LinesToText(aRecipe.Notes());
  rec.recipe_prepare_for_date = aRecipe.PrepareForDate();
  rec.recipe_preptime = aRecipe.PrepTime();
  rec.recipe_mealtype = aRecipe.MealType();
  rec.serving_period = aRecipe.ServingPeriod();
  rec.recipe_unit_override = aRecipe.UnitOverride();

  // Kept so that a failed save of a new recipe can take back the id the insert assigned, since
  // that insert was rolled back.
  const int oldID = aRecipe.RecipeID();
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  bool ok = UpdateRecipeData(rec);
  // A new recipe takes the id chosen by the insert before UpdateIngredientsData needs it for the
  // lines.
  if (ok && aRecipe.IsNew())
    aRecipe.SetRecipeID(int(rec.recipe_id));
  if (ok)
    ok = UpdateIngredientsData(aRecipe);
  if (ok)
    Announce([&](TChangeBatch &aBatch) { aBatch.RecipesSaved << aRecipe.RecipeID(); });
  if (ok)
    ok = trans.Commit();
  else
    trans.Rollback();
  if (!ok) {
    // Nothing was kept: a new recipe is still new.
    if (aRecipe.RecipeID() != oldID)
      aRecipe.SetRecipeID(oldID);
    aRecipe.SetNeedToSave(true);
    return false;
  }
  aRecipe.SetNeedToSave(false);
  return true;
}

// A non-positive id means a new row and goes to InsertRecipeData.
bool TdmTolvRec::UpdateRecipeData(TDM_Tolvane_Recipe_Rec &aRec) {
  if (aRec.recipe_id <= 0)
    return InsertRecipeData(aRec);
  // An event meal is always kept under fMenuEventsID when that is known, except for the row that
  // is that node itself.
  if (aRec.recipe_type == rtEventMeal && aRec.recipe_id != fMenuEventsID && fMenuEventsID > 0)
    aRec.recipe_parent_id = fMenuEventsID;
  // A category whose new parent is itself or one of its descendants is refused, since the parent
  // links would close a loop.
  if (aRec.recipe_type == rtCategory && aRec.recipe_parent_id > 0) {
    bool ok = false;
    if (IsInSubtree(aRec.recipe_parent_id, aRec.recipe_id, &ok) || !ok) {
      if (ok)
        ErrorMsg(QStringLiteral("\"%1\" cannot be placed inside itself or one of its own sub-categories.")
                     .arg(aRec.recipe_title));
      return false;
    }
  }
  // recipe_portion is left as stored: it holds text taken over from older
  // data that the recipe objects do not carry.
  QString sql = QStringLiteral(
      "UPDATE [recipe] SET [recipe_tolv_id] = ?, [recipe_title] = ?, [recipe_parent_id] = ?, [recipe_type] = ?, "
      "[recipe_desc] = ?, [recipe_yield] = ?, [recipe_portion_amt] = ?, [recipe_portion_isliquid] = ?, "
      "[recipe_portion_type] = ?, [recipe_calories] = ?, [recipe_calcium] = ?, [recipe_carbs] = ?, "
      "[recipe_cholesterol] = ?, [recipe_fat] = ?, [recipe_protein] = ?, [recipe_sodium] = ?, [recipe_method] = ?, "
      "[recipe_notes] = ?");
  QVariantList p{aRec.recipe_tolv_id,     aRec.recipe_title,       aRec.recipe_parent_id,
                 aRec.recipe_type,        aRec.recipe_desc,        aRec.recipe_yield,
                 aRec.recipe_portion_amt, aRec.recipe_portion_isliquid ? 1 : 0,
                 aRec.recipe_portion_type, aRec.recipe_calories,   aRec.recipe_calcium,
                 aRec.recipe_carbs,       aRec.recipe_cholesterol, aRec.recipe_fat,
                 aRec.recipe_protein,     aRec.recipe_sodium,      aRec.recipe_method,
                 aRec.recipe_notes};
  // A date of 0 never clears a stored date.
  if (IsSetDate(aRec.recipe_prepare_for_date)) {
    sql += QStringLiteral(", [recipe_prepare_for_date] = ?");
    p << DateParam(aRec.recipe_prepare_for_date);
  }
  if (IsSetDate(aRec.recipe_preptime)) {
    sql += QStringLiteral(", [recipe_preptime] = ?");
    p << DateParam(aRec.recipe_preptime);
  }
  sql += QStringLiteral(", [recipe_mealtype] = ?, [recipe_serving_period] = ?, [recipe_unit_override] = ? WHERE "
                        "[recipe_id] = ?");
  p << aRec.recipe_mealtype << aRec.serving_period << aRec.recipe_unit_override << aRec.recipe_id;
  // ExecChanging turns an id that no longer matches any row into a failure, naming the title in
  // the message.
  return ExecChanging(sql, p, QStringLiteral("\"%1\"").arg(aRec.recipe_title));
}

// Runs in its own transaction, so taking a freed id, inserting the row and removing that id from
// available_ids succeed or fail together.
bool TdmTolvRec::InsertRecipeData(TDM_Tolvane_Recipe_Rec &aRec) {
  if (aRec.recipe_type == rtEventMeal && fMenuEventsID > 0)
    aRec.recipe_parent_id = fMenuEventsID;
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  // Categories always take a new id.
  qint64 a = 0;
  // NextAvailableID gives no value on failure, which aborts the insert. A value of 0 or less means
  // no freed id was reused.
  if (aRec.recipe_type != rtCategory) {
    const auto next = NextAvailableID(AVAILABLE_ID_RECIPE);
    if (!next) {
      trans.Rollback();
      return false;
    }
    a = *next;
  }
  QStringList cols{QStringLiteral("recipe_tolv_id")};
  QVariantList p{aRec.recipe_tolv_id};
  // Only a positive freed id is written. Otherwise recipe_id is left out, SQLite assigns the
  // rowid, and it is read back with sqlite3_last_insert_rowid.
  if (a > 0) {
    cols << QStringLiteral("recipe_id");
    p << a;
  }
  cols << QStringLiteral("recipe_title") << QStringLiteral("recipe_parent_id") << QStringLiteral("recipe_type")
       << QStringLiteral("recipe_desc") << QStringLiteral("recipe_yield") << QStringLiteral("recipe_portion")
       << QStringLiteral("recipe_portion_amt") << QStringLiteral("recipe_portion_isliquid")
       << QStringLiteral("recipe_portion_type") << QStringLiteral("recipe_calories")
       << QStringLiteral("recipe_calcium") << QStringLiteral("recipe_carbs") << QStringLiteral("recipe_cholesterol")
       << QStringLiteral("recipe_fat") << QStringLiteral("recipe_protein") << QStringLiteral("recipe_sodium")
       << QStringLiteral("recipe_method") << QStringLiteral("recipe_notes");
  // recipe_portion is written on insert, while UpdateRecipeData leaves it as stored. cols and p
  // must stay in the same order.
  p << aRec.recipe_title << aRec.recipe_parent_id << aRec.recipe_type << aRec.recipe_desc << aRec.recipe_yield
    << aRec.recipe_portion << aRec.recipe_portion_amt << (aRec.recipe_portion_isliquid ? 1 : 0)
    << aRec.recipe_portion_type << aRec.recipe_calories << aRec.recipe_calcium << aRec.recipe_carbs
    << aRec.recipe_cholesterol << aRec.recipe_fat << aRec.recipe_protein << aRec.recipe_sodium
    << aRec.recipe_method << aRec.recipe_notes;
  // Unset dates are left out of the column list, so the stored value is whatever the column's
  // default gives.
  if (IsSetDate(aRec.recipe_prepare_for_date)) {
    cols << QStringLiteral("recipe_prepare_for_date");
    p << DateParam(aRec.recipe_prepare_for_date);
  }
  if (IsSetDate(aRec.recipe_preptime)) {
    cols << QStringLiteral("recipe_preptime");
    p << DateParam(aRec.recipe_preptime);
  }
  cols << QStringLiteral("recipe_mealtype") << QStringLiteral("recipe_serving_period")
       << QStringLiteral("recipe_unit_override");
  p << aRec.recipe_mealtype << aRec.serving_period << aRec.recipe_unit_override;

  QStringList marks;
  // Each column name goes through Braced, with one placeholder per column, so the two lists keep
  // the same length.
  for (QString &c : cols) {
    c = Braced(c);
    marks << QStringLiteral("?");
  }
  bool ok = ExecQuery(QStringLiteral("INSERT INTO [recipe] (%1) VALUES (%2)").arg(cols.join(", "), marks.join(", ")),
                      p);
  qint64 id = 0;
  if (ok) {
    id = a > 0 ? a : sqlite3_last_insert_rowid(Handle());
    // The reused id is removed from available_ids so it cannot be handed out twice.
    if (a > 0)
      ok = DeleteAvailableID(AVAILABLE_ID_RECIPE, a);
  }
  if (ok)
    Announce([&](TChangeBatch &aBatch) { aBatch.Created << id; });
  if (ok)
    ok = trans.Commit();
  else
    trans.Rollback();
  // aRec.recipe_id changes only after the commit succeeded.
  if (ok)
    aRec.recipe_id = id;
  return ok;
}

// An empty list returns true without touching the stored lines, so this method cannot clear them.
// Otherwise it deletes every stored line and inserts the list in order, renumbering the positions
// 1 to n from list order instead of taking Ingr_Position.
bool TdmTolvRec::UpdateIngredientsData(TTolvaneRecipe &aRecipe) {
  // An empty list leaves the stored lines in place.
  if (aRecipe.Ingredients().IsEmpty() || aRecipe.RecipeID() <= 0)
    return true;
  TSqlTransaction trans(*this);
  if (!trans.Active())
    return false;
  bool ok = DeleteRecipeIngredients(aRecipe.RecipeID());
  if (ok) {
    TSqlQuery ins(*this, QStringLiteral("INSERT INTO [rec_ingr] ([recipe_id], [ingr_id], [rec_ingr_position], "
                                        "[rec_ingr_wt], [rec_ingr_msr], [rec_ingr_msr_type], [rec_ingr_issue], "
                                        "[rec_ingr_process]) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; ok && i < aRecipe.Ingredients().Count(); ++i) {
      const TIngredient *line = aRecipe.Ingredients()[i];
      if (line->Ingr_ID() <= 0) {
        ErrorMsg(QStringLiteral("Ingredient line %1 (\"%2\") is not in the ingredient catalogue.")
                     .arg(i + 1)
                     .arg(line->Ingr_Name()));
        ok = false;
        break;
      }
      // One prepared insert is reset and rebound for each line.
      ok = ins.Reset() &&
           ins.BindAll({qint64(aRecipe.RecipeID()), qint64(line->Ingr_ID()), i + 1, line->Ingr_WT, line->Ingr_Msr,
                        line->Ingr_MsrType, line->Ingr_Issue, line->Ingr_Process}) &&
           ins.Exec();
      if (!ok)
        ErrorMsg(QStringLiteral("Ingredient line %1 (\"%2\") could not be stored: %3")
                     .arg(i + 1)
                     .arg(line->Ingr_Name(), ins.ErrorText()));
    }
  }
  // On any failure the rollback also undoes the delete, so the previous lines stay in place.
  if (!ok) {
    trans.Rollback();
    return false;
  }
  return trans.Commit();
}

bool TdmTolvRec::DeleteRecipeIngredients(qint64 aRecipeID) {
  if (aRecipeID <= 0)
    return false;
  return ExecQuery(QStringLiteral("DELETE FROM [rec_ingr] WHERE [recipe_id] = ?"), {aRecipeID});
}

// Writes one line with the position given in the record, unlike UpdateIngredientsData, which
// renumbers. It refuses a non-positive recipe or ingredient id and opens no transaction of its
// own.
bool TdmTolvRec::InsertIngredientLink(TDM_Tolvane_Recipe_Ingr_Rec &aRec) {
  if (aRec.recipe_id <= 0 || aRec.ingr_id <= 0)
    return false;
  return ExecQuery(QStringLiteral("INSERT INTO [rec_ingr] ([recipe_id], [ingr_id], [rec_ingr_position], "
                                  "[rec_ingr_wt], [rec_ingr_msr], [rec_ingr_msr_type], [rec_ingr_issue], "
                                  "[rec_ingr_process]) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {aRec.recipe_id, aRec.ingr_id, aRec.rec_ingr_position, aRec.rec_ingr_wt, aRec.rec_ingr_msr,
                    aRec.rec_ingr_msr_type, aRec.rec_ingr_issue, aRec.rec_ingr_process});
}

// MAX over no rows is NULL, so IFNULL gives 1 for a recipe without lines; a highest position of 4
// gives 5. Returns 0 for a non-positive id or a failed read.
int TdmTolvRec::FetchNextIngrPos(qint64 aRecipeID) {
  if (aRecipeID <= 0)
    return 0;
  const auto v = FetchScalar(QStringLiteral("SELECT IFNULL((MAX([rec_ingr_position]) + 1), 1) AS "
                                            "rec_ingr_position FROM [rec_ingr] WHERE [recipe_id] = ?"),
                             {aRecipeID});
  return v ? v->toInt() : 0;
}

// Copies through a full load and a save with id 0, so SaveRecipe inserts a new row (possibly on a
// freed id) together with all its lines. A blank new title keeps the original's.
qint64 TdmTolvRec::DuplicateRecipe(qint64 aID, qint64 aNewCategoryID, const QString &aNewTitle) {
  if (!CopyTargetAllowed(aNewCategoryID))
    return 0;
  TTolvaneRecipe r;
  if (!FetchRecipe(r, aID))
    return 0;
  r.SetRecipeID(0);
  r.SetCategoryID(int(aNewCategoryID));
  if (!aNewTitle.trimmed().isEmpty())
    r.SetTitle(aNewTitle);
  if (!SaveRecipe(r, aNewCategoryID))
    return 0;
  return r.RecipeID();
}

// -------------------------------------------------------- ingredient catalogue

qint64 TdmTolvRec::IngredientIDByName(const QString &aName) {
  // The name is trimmed and its ASCII letters upper-cased so the comparison can use
  // idx_ingr_name_upper. Letters outside ASCII are compared as they are, so they still have to
  // match in case.
  const QString n = aName.trimmed();
  if (n.isEmpty())
    return 0;
  const auto v = FetchScalar(
      QStringLiteral("SELECT [ingr_id] FROM [ingredients] WHERE UPPER([ingr_name]) = ? LIMIT 1"), {FoldAscii(n)});
  return v ? v->toLongLong() : 0;
}

// A blank name is refused. The id SQLite assigned to the new row is written back into aRec, and
// the catalogue change is announced.
bool TdmTolvRec::InsertIngredientData(TDM_Tolvane_Ingr_Rec &aRec) {
  if (aRec.ingr_name.trimmed().isEmpty())
    return false;
  if (!ExecQuery(QStringLiteral("INSERT INTO [ingredients] ([ingr_name], [ingr_desc], [ingr_notes], "
                                "[ingr_isliquid]) VALUES (?, ?, ?, ?)"),
                 {aRec.ingr_name, aRec.ingr_desc, aRec.ingr_notes, aRec.ingr_isliquid ? 1 : 0}))
    return false;
  aRec.ingr_id = sqlite3_last_insert_rowid(Handle());
  Announce([](TChangeBatch &aBatch) { aBatch.CatalogueChanged = true; });
  return true;
}

} // namespace vlk
