// The tree and the trash of the recipe database.
#include "storage/recipeTreeStore.h"

#include "storage/datamoduleTolvRecipesInternal.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/recipeStore.h"

#include <QAnyStringView>
#include <QHash>
#include <algorithm>
#include <optional>
#include <sqlcipher/sqlite3.h>

namespace vlk {

using namespace tolvrec;
using namespace tolvrecimpl;

namespace {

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

namespace {
// A raw statement for the one hot loop that reads texts without copying
// them first (RAII).
class TRawStatement {
public:
  TRawStatement(sqlite3 *aDb, const char *aSql) { fRc = sqlite3_prepare_v2(aDb, aSql, -1, &fStmt, nullptr); }
  ~TRawStatement() { sqlite3_finalize(fStmt); }
  TRawStatement(const TRawStatement &) = delete;
  TRawStatement &operator=(const TRawStatement &) = delete;
  bool Ok() const { return fRc == SQLITE_OK && fStmt; }
  sqlite3_stmt *Get() const { return fStmt; }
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
  return aText == QLatin1StringView(aValue.data(), aValue.size());
}

// The previous text when it is unchanged (shared, no copy), else a new one.
void TakeText(QString &aTarget, QUtf8StringView aValue, const QString *aPrevious) {
  if (aPrevious && SameText(*aPrevious, aValue))
    aTarget = *aPrevious;
  else if (!aValue.isEmpty())
    aTarget = QString::fromUtf8(aValue.data(), aValue.size());
}

// The texts of one load in one buffer: each node's text is a slice of it,
// sharing the buffer as an implicitly shared QString would (each followed by
// a terminating zero, as QString keeps its own); changing one copies it out.
// Saves an allocation per text, which is most of a load's cost.
class TTextBlock {
public:
  explicit TTextBlock(qsizetype aReserve) { fBuffer.reserve(aReserve); }
  // Appends a text; the place it took.
  QPair<qsizetype, qsizetype> Add(QUtf8StringView aText) {
    const qsizetype at = fBuffer.size();
    bool ascii = true;
    for (char c : aText)
      ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
      fBuffer.append(QLatin1StringView(aText.data(), aText.size()));
    else
      fBuffer.append(QString::fromUtf8(aText.data(), aText.size()));
    const qsizetype size = fBuffer.size() - at;
    fBuffer.append(QChar(0));
    return {at, size};
  }
  QString Slice(QPair<qsizetype, qsizetype> aPlace) const {
    QString::DataPointer d = fBuffer.data_ptr(); // one more reference to the buffer
    d.ptr += aPlace.first;
    d.size = aPlace.second;
    return QString(std::move(d));
  }

private:
  QString fBuffer;
};

// The display text, taken over from the previous row when nothing it is
// made of changed (same texts share their storage, so pointer equality
// means unchanged).
void SetDisplay(TRecipeTreeNode &aNode, const TRecipeTreeNode *aPrevious) {
  if (aPrevious && !aPrevious->recipe_display.isEmpty() && aPrevious->recipe_type == aNode.recipe_type &&
      aPrevious->content_count == aNode.content_count &&
      aPrevious->recipe_title.constData() == aNode.recipe_title.constData() &&
      aPrevious->recipe_tolv_id.constData() == aNode.recipe_tolv_id.constData())
    aNode.recipe_display = aPrevious->recipe_display;
  else
    aNode.recipe_display =
        DisplayText(aNode.recipe_type, aNode.recipe_title, aNode.recipe_tolv_id, aNode.content_count);
}
} // namespace

namespace {
// A node already in the trash (?1) keeps the parent it came from.
const QString kToTrashSql =
    QStringLiteral("UPDATE [recipe] SET [restore_to] = CASE WHEN [recipe_parent_id] = ?1 THEN [restore_to] "
                   "ELSE [recipe_parent_id] END, [recipe_parent_id] = ?1 WHERE [recipe_id] = ?2");
} // namespace

TTreeRowIndex::TTreeRowIndex(const QVector<TRecipeTreeNode> &aRows) {
  const int n = int(aRows.size());
  qint64 top = 0;
  bool negative = false;
  for (const TRecipeTreeNode &r : aRows) {
    top = std::max(top, r.recipe_id);
    negative = negative || r.recipe_id < 0;
  }
  fDense = !negative && top <= 4 * qint64(n) + 1024;
  if (fDense) {
    fArray.fill(-1, n ? int(top) + 1 : 0);
    for (int i = 0; i < n; ++i)
      fArray[int(aRows[i].recipe_id)] = i;
    return;
  }
  fHash.reserve(n);
  for (int i = 0; i < n; ++i)
    fHash.insert(aRows[i].recipe_id, i);
}

TRecipeTreeStore::TRecipeTreeStore(TdmTolvRec &aDb) : fDb(aDb) {}

QString TRecipeTreeStore::CategoryNameByID(qint64 aID, qint64 aParent) {
  if (aID <= 0)
    return {};
  const auto v =
      fDb.FetchScalar(QStringLiteral("SELECT [recipe_title] FROM [recipe] WHERE [recipe_id] = ?"), {aParent});
  return v ? v->toString() : QString();
}

int TRecipeTreeStore::CategoryChildrenCount(qint64 aCategory) {
  if (aCategory <= 0)
    return 0;
  // Categories below (and including) aCategory, then their kind 1-3 children.
  const auto v = fDb.FetchScalar(
      QStringLiteral("WITH RECURSIVE [cats]([id]) AS (SELECT ?1 UNION SELECT r.[recipe_id] FROM [recipe] r "
                     "JOIN [cats] ON r.[recipe_parent_id] = [cats].[id] WHERE r.[recipe_type] = ?2) "
                     "SELECT Count(*) FROM [recipe] WHERE [recipe_parent_id] IN (SELECT [id] FROM [cats]) "
                     "AND [recipe_type] IN (?3, ?4, ?5)"),
      {aCategory, int(rtCategory), int(rtRecipe), int(rtDocument), int(rtMeal)});
  return v ? v->toInt() : 0;
}

bool TRecipeTreeStore::RecipeIDExists(qint64 aID) {
  if (aID <= 0)
    return false;
  const auto v = fDb.FetchScalar(QStringLiteral("SELECT [recipe_id] FROM [recipe] WHERE [recipe_id] = ?"), {aID});
  return v && !v->isNull();
}

qint64 TRecipeTreeStore::RecipeIDbyName(const QString &aName) {
  if (aName.trimmed().isEmpty())
    return 0;
  const auto v =
      fDb.FetchScalar(QStringLiteral("SELECT [recipe_id] FROM [recipe] WHERE [recipe_title] = ? LIMIT 1"), {aName});
  return v ? v->toLongLong() : 0;
}

QString TRecipeTreeStore::UniqueRecipeName(const QString &aName) {
  QString n = aName;
  for (int i = 1; RecipeIDbyName(n) > 0; ++i)
    n = aName + QLatin1Char(' ') + QString::number(i);
  return n;
}

QString TRecipeTreeStore::RecipeDescription(qint64 aID) {
  if (aID <= 0)
    return {};
  const auto v = fDb.FetchScalar(QStringLiteral("SELECT [recipe_desc] FROM [recipe] WHERE [recipe_id] = ?"), {aID});
  return v ? v->toString() : QString();
}

QString TRecipeTreeStore::RecipeDisplay(qint64 aID) {
  if (aID <= 0)
    return {};
  TSqlQuery q(fDb,
              QStringLiteral("SELECT [recipe_type], [recipe_title], [recipe_tolv_id] FROM [recipe] WHERE "
                             "[recipe_id] = ?"),
              {aID});
  if (!q.Next()) {
    if (q.Failed())
      fDb.ErrorMsg(q.ErrorText());
    return {};
  }
  const int type = int(q.Int(0));
  return DisplayText(type, q.Text(1), q.Text(2), type == rtCategory ? CategoryChildrenCount(aID) : 0);
}

QVector<TRecipeTreeNode> TRecipeTreeStore::FetchTreeNodes() {
  // The previous result stays here (shared with the caller's copy), so the
  // next load takes over the texts of the rows that did not change.
  if (!FetchTreeNodes(fLastTree))
    fLastTree.clear();
  return fLastTree;
}

bool TRecipeTreeStore::FetchTreeNodes(QVector<TRecipeTreeNode> &aNodes, TTreeLoad aLoad) {
  // The texts of rows that did not change are taken over from the previous
  // result, so a refresh allocates only for what changed.
  const bool full = aLoad == TTreeLoad::Full;
  QVector<TRecipeTreeNode> old;
  old.swap(aNodes);
  aNodes.reserve(old.isEmpty()
                     ? int(std::clamp<qint64>(fDb.FetchLastID(kTblRecipe, QStringLiteral("recipe_id")), 16, 1 << 20))
                     : int(old.size()) + 64);
  const TTreeRowIndex oldRows(old);
  // Lean: the new texts of the load (titles of about 30 characters).
  TTextBlock block(full ? 0 : qsizetype(aNodes.capacity()) * 40);
  struct TFreshText {
    int Row;
    bool TolvID;
    QPair<qsizetype, qsizetype> Place;
  };
  QVector<TFreshText> fresh;
  if (!full)
    fresh.reserve(aNodes.capacity() * 2);
  QVector<int> prevOf; // row -> row of the previous result, -1 when new
  prevOf.reserve(aNodes.capacity());
  {
    // The kinds of the tree: categories, recipes, documents and meals (event
    // meals live in the calendar). A lean load leaves the description out
    // and takes the rows in the order of the tree index, which holds every
    // column it reads: sorting them by id would cost SQLite more than the
    // read itself. A full load needs the table anyway and reads it in id
    // order, never through the index (a look-up per row, then a sort).
    static const auto select = [](const char *aDesc, const char *aFrom, const char *aOrder) {
      return QStringLiteral("SELECT [recipe_id], [recipe_parent_id], [recipe_title], [recipe_tolv_id], [recipe_type], "
                            "[can_delete], [can_move], [restore_to]%1 FROM [recipe]%2 WHERE [recipe_type] IN "
                            "(%3, %4, %5, %6)%7")
          .arg(QLatin1String(aDesc), QLatin1String(aFrom))
          .arg(int(rtCategory))
          .arg(int(rtRecipe))
          .arg(int(rtDocument))
          .arg(int(rtMeal))
          .arg(QLatin1String(aOrder))
          .toUtf8();
    };
    static const QByteArray fullSql = select(", [recipe_desc]", " NOT INDEXED", " ORDER BY [recipe_id]");
    static const QByteArray leanSql = select("", "", "");
    TRawStatement q(fDb.Handle(), full ? fullSql.constData() : leanSql.constData());
    int rc = q.Ok() ? SQLITE_ROW : SQLITE_ERROR;
    while (q.Ok() && (rc = sqlite3_step(q.Get())) == SQLITE_ROW) {
      sqlite3_stmt *st = q.Get();
      TRecipeTreeNode &n = aNodes.emplace_back();
      n.recipe_id = sqlite3_column_int64(st, 0);
      const int o = oldRows.Row(n.recipe_id);
      const TRecipeTreeNode *prev = o >= 0 ? &old[o] : nullptr;
      prevOf.append(o);
      n.recipe_parent_id = sqlite3_column_int64(st, 1);
      n.recipe_type = sqlite3_column_int(st, 4);
      n.can_delete = sqlite3_column_int(st, 5);
      n.can_move = sqlite3_column_int(st, 6);
      n.restore_to = sqlite3_column_int64(st, 7);
      if (!full) {
        // Unchanged texts are shared; new ones go to the block, made
        // into strings once it is complete.
        const int row = int(aNodes.size()) - 1;
        for (const bool tolvID : {false, true}) {
          const QUtf8StringView text = q.View(tolvID ? 3 : 2);
          QString &target = tolvID ? n.recipe_tolv_id : n.recipe_title;
          const QString *previous = prev ? (tolvID ? &prev->recipe_tolv_id : &prev->recipe_title) : nullptr;
          if (previous && SameText(*previous, text))
            target = *previous;
          else if (!text.isEmpty())
            fresh.append({row, tolvID, block.Add(text)});
        }
        continue;
      }
      TakeText(n.recipe_title, q.View(2), prev ? &prev->recipe_title : nullptr);
      TakeText(n.recipe_tolv_id, q.View(3), prev ? &prev->recipe_tolv_id : nullptr);
      TakeText(n.recipe_desc, q.View(8), prev ? &prev->recipe_desc : nullptr);
      // Other nodes get their text now, while their texts are at hand;
      // categories once their counts are known.
      if (n.recipe_type != rtCategory)
        SetDisplay(n, prev);
    }
    if (rc != SQLITE_DONE) {
      fDb.ErrorMsg(QString::fromUtf8(sqlite3_errmsg(fDb.Handle())));
      aNodes.clear();
      return false;
    }
  }
  for (const TFreshText &f : std::as_const(fresh))
    (f.TolvID ? aNodes[f.Row].recipe_tolv_id : aNodes[f.Row].recipe_title) = block.Slice(f.Place);
  fresh = {};

  // Counts in memory: direct kind 1-3 children per category, then totals
  // over sub-categories in post-order. A cycle in the file is cut where the
  // walk meets a category still in progress.
  const int n = int(aNodes.size());
  const TTreeRowIndex rows(aNodes);
  const auto indexOf = [&rows](qint64 aID) { return rows.Row(aID); };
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
  QVector<char> state(n, 0); // 0 new, 1 in progress, 2 done
  QVector<int> total(n, 0);
  QVector<QPair<int, int>> stack; // (row, next sub-category)
  const QVector<int> none;
  for (int start = 0; start < n; ++start) {
    if (aNodes[start].recipe_type != rtCategory || state[start] != 0)
      continue;
    stack.append({start, 0});
    state[start] = 1;
    while (!stack.isEmpty()) {
      const int node = stack.last().first;
      const auto it = subCats.constFind(node);
      const QVector<int> &subs = it == subCats.cend() ? none : *it;
      const int next = stack.last().second;
      if (next < subs.size()) {
        ++stack.last().second;
        const int child = subs[next];
        if (state[child] == 0) {
          state[child] = 1;
          stack.append({child, 0});
        }
        continue;
      }
      int sum = direct[node];
      for (int c : subs)
        if (state[c] == 2)
          sum += total[c];
      total[node] = sum;
      state[node] = 2;
      stack.removeLast();
    }
  }
  for (int i = 0; i < n; ++i) {
    TRecipeTreeNode &x = aNodes[i];
    if (x.recipe_type != rtCategory)
      continue;
    x.content_count = total[i];
    if (full)
      SetDisplay(x, prevOf[i] >= 0 ? &old[prevOf[i]] : nullptr);
  }
  fDb.PostTrashState();
  return true;
}

qint64 TRecipeTreeStore::MasterNodeID(qint64 aID) {
  if (!RecipeIDExists(aID))
    return 0;
  QSet<qint64> seen;
  qint64 cur = aID;
  while (!seen.contains(cur)) {
    seen.insert(cur);
    const auto parent = fDb.FetchScalar(QStringLiteral("SELECT p.[recipe_id] FROM [recipe] r JOIN [recipe] p ON "
                                                       "p.[recipe_id] = r.[recipe_parent_id] WHERE r.[recipe_id] = ?"),
                                        {cur});
    if (!parent)
      return cur; // parent 0 or missing: a top-level node
    cur = parent->toLongLong();
  }
  return cur; // a cycle in the file: where it closes
}

bool TRecipeTreeStore::IsCategoryRow(qint64 aID, bool *aFound) {
  TSqlQuery q(fDb, QStringLiteral("SELECT [recipe_type] FROM [recipe] WHERE [recipe_id] = ?"), {aID});
  const bool found = q.Next();
  if (q.Failed())
    fDb.ErrorMsg(q.ErrorText());
  if (aFound)
    *aFound = found;
  return found && q.Int(0) == rtCategory;
}

// Whether aNode is aRoot or lies below it, walking up from aNode.
bool TRecipeTreeStore::IsInSubtree(qint64 aNode, qint64 aRoot, bool *aOk) {
  TSqlQuery q(fDb,
              QStringLiteral("WITH RECURSIVE [up]([id]) AS (SELECT ?1 UNION SELECT r.[recipe_parent_id] FROM "
                             "[recipe] r JOIN [up] ON r.[recipe_id] = [up].[id]) SELECT 1 FROM [up] WHERE [id] = ?2"),
              {aNode, aRoot});
  const bool found = q.Next();
  if (q.Failed())
    fDb.ErrorMsg(q.ErrorText());
  if (aOk)
    *aOk = !q.Failed();
  return found;
}

// Checks done before any write, so a refused move never dooms a caller's
// transaction.
bool TRecipeTreeStore::CheckMovable(qint64 aID, qint64 aNewParent) {
  TSqlQuery q(fDb, QStringLiteral("SELECT [recipe_title], [can_move] FROM [recipe] WHERE [recipe_id] = ?"), {aID});
  if (!q.Next()) {
    fDb.ErrorMsg(q.Failed() ? q.ErrorText() : QStringLiteral("The item no longer exists in the database."));
    return false;
  }
  const QString title = q.Text(0);
  if (q.Int(1) == 0) {
    fDb.ErrorMsg(QStringLiteral("\"%1\" is a system category and cannot be moved.").arg(title));
    return false;
  }
  if (aNewParent < 0)
    return false;
  if (aNewParent == 0)
    return true;
  bool found = false;
  const bool isCategory = IsCategoryRow(aNewParent, &found);
  if (!found) {
    fDb.ErrorMsg(QStringLiteral("\"%1\" cannot be moved: the target category no longer exists.").arg(title));
    return false;
  }
  // Only categories hold other nodes; a recipe, document or meal as parent
  // would hide the node from the tree.
  if (!isCategory) {
    fDb.ErrorMsg(QStringLiteral("\"%1\" cannot be moved there: only a category can hold other items.").arg(title));
    return false;
  }
  bool ok = false;
  if (IsInSubtree(aNewParent, aID, &ok) || !ok) {
    if (ok)
      fDb.ErrorMsg(QStringLiteral("\"%1\" cannot be moved into itself or one of its own sub-categories.").arg(title));
    return false;
  }
  return true;
}

int TRecipeTreeStore::NodeKind(qint64 aID) {
  const auto v = fDb.FetchScalar(QStringLiteral("SELECT [recipe_type] FROM [recipe] WHERE [recipe_id] = ?"), {aID});
  return v ? v->toInt() : -1;
}

bool TRecipeTreeStore::MoveToTrash(qint64 aID) { return MoveRecipe(aID, TRASH_CATEGORY_ID); }

bool TRecipeTreeStore::MoveRecipe(qint64 aID, qint64 aNewParent) {
  if (aID <= 0 || !CheckMovable(aID, aNewParent))
    return false;
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  bool ok;
  if (aNewParent == TRASH_CATEGORY_ID)
    ok = fDb.ExecChanging(kToTrashSql, {TRASH_CATEGORY_ID, aID}, QStringLiteral("The item"));
  else
    ok = fDb.ExecChanging(
        QStringLiteral("UPDATE [recipe] SET [recipe_parent_id] = ?, [restore_to] = 0 WHERE [recipe_id] = ?"),
        {aNewParent, aID}, QStringLiteral("The item"));
  if (ok)
    fDb.Announce([&](TChangeBatch &aBatch) {
      (aNewParent == TRASH_CATEGORY_ID ? aBatch.Trashed : aBatch.Moved) << TNodeMove{aID, NodeKind(aID), aNewParent};
    });
  return fDb.FinishTreeWrite(trans, ok);
}

bool TRecipeTreeStore::MoveNodes(const QList<qint64> &aIDs, qint64 aTarget) {
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  bool ok = true;
  for (qint64 id : aIDs) {
    // Moving a node where it already is would overwrite its restore target.
    const auto parent =
        fDb.FetchScalar(QStringLiteral("SELECT [recipe_parent_id] FROM [recipe] WHERE [recipe_id] = ?"), {id});
    if (parent && parent->toLongLong() == aTarget)
      continue;
    if (!(ok = MoveRecipe(id, aTarget)))
      break;
  }
  return fDb.FinishTreeWrite(trans, ok);
}

bool TRecipeTreeStore::CopyNodes(const QList<qint64> &aIDs, qint64 aTarget, const QString &aBesidePrefix) {
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  bool ok = true;
  for (qint64 id : aIDs) {
    TSqlQuery q(fDb, QStringLiteral("SELECT [recipe_parent_id], [recipe_title] FROM [recipe] WHERE [recipe_id] = ?"),
                {id});
    if (!q.Next()) {
      fDb.ErrorMsg(q.Failed() ? q.ErrorText() : QStringLiteral("The item no longer exists in the database."));
      ok = false;
      break;
    }
    const qint64 parent = aTarget == TdmTolvRec::kBesideItself ? q.Int(0) : aTarget;
    // A copy next to its original is told apart by its title.
    const QString title = parent == q.Int(0) ? aBesidePrefix + q.Text(1) : QString();
    if (!(ok = DuplicateTree(id, parent, title) > 0))
      break;
  }
  return fDb.FinishTreeWrite(trans, ok);
}

bool TRecipeTreeStore::RemoveNodes(const QList<qint64> &aDelete, const QList<qint64> &aTrash, bool aEmptyTrashFirst) {
  TSqlTransaction trans(fDb);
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
  return fDb.FinishTreeWrite(trans, ok);
}

bool TRecipeTreeStore::RestoreNodes(const QList<qint64> &aIDs) {
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  bool ok = true;
  for (qint64 id : aIDs) {
    const auto to = fDb.FetchScalar(QStringLiteral("SELECT [restore_to] FROM [recipe] WHERE [recipe_id] = ?"), {id});
    if (!(ok = to && RestoreRecipe(id, to->toLongLong())))
      break;
  }
  return fDb.FinishTreeWrite(trans, ok);
}

bool TRecipeTreeStore::RenameNode(qint64 aID, const QString &aTitle, const QString &aTolvID, bool aSetTolvID) {
  if (aID <= 0)
    return false;
  int kind = -1;
  {
    // The system categories keep their names: the module finds "Meals" and
    // "Event Meals" by title at every open, and the trash is named as such
    // in every question.
    TSqlQuery q(fDb,
                QStringLiteral("SELECT [recipe_title], [can_delete], [can_move], [recipe_type] FROM [recipe] "
                               "WHERE [recipe_id] = ?"),
                {aID});
    if (!q.Next()) {
      fDb.ErrorMsg(q.Failed() ? q.ErrorText()
                              : QStringLiteral("The item no longer exists in the database; it was not renamed."));
      return false;
    }
    if (q.Int(1) == 0 || q.Int(2) == 0) {
      fDb.ErrorMsg(QStringLiteral("\"%1\" is a system category and cannot be renamed.").arg(q.Text(0)));
      return false;
    }
    kind = int(q.Int(3));
  }
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  const bool ok =
      aSetTolvID
          ? fDb.ExecQuery(
                QStringLiteral("UPDATE [recipe] SET [recipe_tolv_id] = ?, [recipe_title] = ? WHERE [recipe_id] = ?"),
                {aTolvID, aTitle, aID})
          : fDb.ExecQuery(QStringLiteral("UPDATE [recipe] SET [recipe_title] = ? WHERE [recipe_id] = ?"),
                          {aTitle, aID});
  if (!ok)
    return fDb.FinishTreeWrite(trans, false);
  // No row renamed: the node was deleted meanwhile.
  if (sqlite3_changes(fDb.Handle()) == 0) {
    fDb.ErrorMsg(QStringLiteral("The item no longer exists in the database; it was not renamed."));
    return fDb.FinishTreeWrite(trans, false);
  }
  fDb.Announce([&](TChangeBatch &aBatch) { aBatch.Renamed << TNodeRename{aID, kind, aTolvID, aTitle, aSetTolvID}; });
  return fDb.FinishTreeWrite(trans, true);
}

bool TRecipeTreeStore::RestoreRecipe(qint64 aID, qint64 aRestoreTo) {
  if (aID <= 0 || aRestoreTo < 0 || !RecipeIDExists(aID))
    return false;
  // A former parent that is gone (or whose id now names something other
  // than a category) leaves the node where it is; the caller reports it.
  if (aRestoreTo > 0 && !IsCategoryRow(aRestoreTo))
    return false;
  if (!CheckMovable(aID, aRestoreTo))
    return false;
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  const bool ok = fDb.ExecChanging(QStringLiteral("UPDATE [recipe] SET [recipe_parent_id] = ?, [restore_to] = 0 WHERE "
                                                  "[recipe_id] = ?"),
                                   {aRestoreTo, aID}, QStringLiteral("The item"));
  if (ok)
    fDb.Announce([&](TChangeBatch &aBatch) { aBatch.Restored << TNodeMove{aID, NodeKind(aID), aRestoreTo}; });
  return fDb.FinishTreeWrite(trans, ok);
}

std::optional<QList<QPair<qint64, qint64>>> TRecipeTreeStore::TrashChildren(bool aDeletableOnly) {
  // System nodes (can_delete 0) are never deleted with the trash.
  TSqlQuery q(fDb,
              QStringLiteral("SELECT [recipe_id], [restore_to] FROM [recipe] WHERE [recipe_parent_id] = ? AND "
                             "(? = 0 OR [can_delete] <> 0) ORDER BY [recipe_id]"),
              {TRASH_CATEGORY_ID, aDeletableOnly});
  QList<QPair<qint64, qint64>> items;
  while (q.Next())
    items.append({q.Int(0), q.Int(1)});
  if (q.Failed()) {
    fDb.ErrorMsg(q.ErrorText());
    return std::nullopt;
  }
  return items;
}

bool TRecipeTreeStore::RestoreTrash(QList<qint64> *aNotRestored) {
  const auto items = TrashChildren(false);
  if (!items)
    return false;
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  bool all = true;
  for (const auto &[id, to] : *items) {
    if (!RestoreRecipe(id, to)) {
      all = false;
      if (aNotRestored)
        aNotRestored->append(id);
    }
  }
  return fDb.FinishTreeWrite(trans, true) && all;
}

// The subtree of aID, children before their parents (siblings by id). A
// cycle in the file is walked once.
bool TRecipeTreeStore::CollectSubtree(qint64 aID, QList<qint64> &aPostOrder) {
  aPostOrder.clear();
  QHash<qint64, QList<qint64>> children;
  {
    TSqlQuery q(fDb,
                kSubtreeCte + QStringLiteral("SELECT r.[recipe_id], r.[recipe_parent_id] FROM [recipe] r "
                                             "WHERE r.[recipe_id] IN (SELECT [id] FROM [sub]) ORDER BY "
                                             "r.[recipe_id]"),
                {aID});
    while (q.Next())
      if (q.Int(0) != aID)
        children[q.Int(1)].append(q.Int(0));
    if (q.Failed()) {
      fDb.ErrorMsg(q.ErrorText());
      return false;
    }
  }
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

bool TRecipeTreeStore::DeleteRecipe(qint64 aID, QList<qint64> *aDeleted) {
  if (aID <= 0)
    return false;
  {
    TSqlQuery q(fDb, QStringLiteral("SELECT [recipe_title], [can_delete] FROM [recipe] WHERE [recipe_id] = ?"), {aID});
    if (!q.Next()) {
      fDb.ErrorMsg(q.Failed() ? q.ErrorText() : QStringLiteral("The item no longer exists in the database."));
      return false;
    }
    if (q.Int(1) == 0) {
      fDb.ErrorMsg(QStringLiteral("\"%1\" is a system category and cannot be deleted.").arg(q.Text(0)));
      return false;
    }
  }
  QList<qint64> order;
  if (!CollectSubtree(aID, order))
    return false;

  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  // Without foreign keys the lines and member rows would stay behind and
  // come back with whatever new recipe takes a freed id.
  QVariant fk;
  bool ok = fDb.FetchScalarChecked(QStringLiteral("PRAGMA foreign_keys"), {}, fk);
  if (ok && fk.toInt() != 1) {
    TSqlQuery lines(fDb, QStringLiteral("DELETE FROM [rec_ingr] WHERE [recipe_id] = ?"));
    TSqlQuery members(fDb, QStringLiteral("DELETE FROM [meal] WHERE [meal_id] = ?"));
    for (qint64 id : std::as_const(order)) {
      if (!lines.Reset() || !lines.Bind(1, id) || !lines.Exec() || !members.Reset() || !members.Bind(1, id) ||
          !members.Exec()) {
        fDb.ErrorMsg(lines.Failed() ? lines.ErrorText() : members.ErrorText());
        ok = false;
        break;
      }
    }
  }
  if (ok) {
    TSqlQuery del(fDb, QStringLiteral("DELETE FROM [recipe] WHERE [recipe_id] = ?"));
    for (qint64 id : std::as_const(order)) {
      if (!del.Reset() || !del.Bind(1, id) || !del.Exec()) {
        fDb.ErrorMsg(QStringLiteral("Item %1 could not be deleted: %2").arg(id).arg(del.ErrorText()));
        ok = false;
        break;
      }
    }
  }
  // A meal keeps no member whose recipe is gone: it would show and print as
  // a nameless row, and come back with whatever recipe takes the freed id.
  QList<qint64> mealsChanged;
  if (ok) {
    TSqlQuery users(fDb, QStringLiteral("SELECT DISTINCT [meal_id] FROM [meal] WHERE [recipe_id] = ?"));
    TSqlQuery members(fDb, QStringLiteral("DELETE FROM [meal] WHERE [recipe_id] = ?"));
    for (qint64 id : std::as_const(order)) {
      if (!users.Reset() || !users.Bind(1, id)) {
        ok = false;
        break;
      }
      while (users.Next())
        if (const qint64 meal = users.Int(0); !order.contains(meal) && !mealsChanged.contains(meal))
          mealsChanged << meal;
      if (users.Failed() || !members.Reset() || !members.Bind(1, id) || !members.Exec()) {
        fDb.ErrorMsg(users.Failed() ? users.ErrorText() : members.ErrorText());
        ok = false;
        break;
      }
    }
  }
  if (ok && !fDb.EnsureAvailableIDsTable())
    ok = false;
  if (ok) {
    TSqlQuery add(fDb, QStringLiteral("INSERT INTO [available_ids] ([id_type], [recipe_id]) VALUES (?, ?)"));
    for (qint64 id : std::as_const(order)) {
      if (!add.Reset() || !add.BindAll({AVAILABLE_ID_RECIPE, id}) || !add.Exec()) {
        fDb.ErrorMsg(add.ErrorText());
        ok = false;
        break;
      }
    }
  }
  if (ok)
    fDb.Announce([&](TChangeBatch &aBatch) {
      aBatch.Deleted << order;
      aBatch.MealsSaved << mealsChanged;
    });
  if (!fDb.FinishTreeWrite(trans, ok))
    return false;
  if (aDeleted)
    aDeleted->append(order);
  return true;
}

bool TRecipeTreeStore::EmptyTheTrash(QList<qint64> *aDeleted) {
  const auto items = TrashChildren(true);
  if (!items)
    return false;
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return false;
  QList<qint64> deleted;
  bool ok = true;
  for (const auto &item : *items)
    if (!(ok = DeleteRecipe(item.first, &deleted)))
      break;
  if (!fDb.FinishTreeWrite(trans, ok))
    return false;
  if (aDeleted)
    aDeleted->append(deleted);
  return true;
}

std::optional<QStringList> TRecipeTreeStore::MealsUsing(const QList<qint64> &aIDs, bool aTrash) {
  QList<qint64> roots = aIDs;
  if (aTrash) {
    const auto items = TrashChildren(true);
    if (!items)
      return std::nullopt;
    for (const auto &item : *items)
      roots << item.first;
  }
  QSet<qint64> going;
  for (qint64 id : std::as_const(roots)) {
    QList<qint64> subtree;
    if (!CollectSubtree(id, subtree))
      return std::nullopt;
    going.unite(QSet<qint64>(subtree.cbegin(), subtree.cend()));
  }
  QStringList titles;
  if (going.isEmpty())
    return titles;
  // Members are few next to recipes: read them all, keep those of going nodes.
  TSqlQuery q(fDb, QStringLiteral("SELECT m.[meal_id], m.[recipe_id], r.[recipe_title] FROM [meal] m "
                                  "JOIN [recipe] r ON r.[recipe_id] = m.[meal_id] ORDER BY r.[recipe_title], m.[meal_id]"));
  QSet<qint64> named;
  while (q.Next()) {
    const qint64 meal = q.Int(0);
    if (going.contains(q.Int(1)) && !going.contains(meal) && !named.contains(meal)) {
      named.insert(meal);
      titles << q.Text(2);
    }
  }
  if (q.Failed()) {
    fDb.ErrorMsg(q.ErrorText());
    return std::nullopt;
  }
  return titles;
}

bool TRecipeTreeStore::CopyTargetAllowed(qint64 aNewParent) {
  if (aNewParent <= 0)
    return aNewParent == 0;
  bool ok = false;
  // A copy in the trash has no place to be restored to.
  if (IsInSubtree(aNewParent, TRASH_CATEGORY_ID, &ok) || !ok) {
    if (ok)
      fDb.ErrorMsg(QStringLiteral("Copies cannot be placed in the Trash Can."));
    return false;
  }
  return true;
}

qint64 TRecipeTreeStore::DuplicateTree(qint64 aID, qint64 aNewParent, const QString &aNewTitle,
                                       QList<qint64> *aNewIDs) {
  if (aID <= 0 || !CopyTargetAllowed(aNewParent))
    return 0;
  {
    // A system category is one of a kind (and the top one holds everything).
    TSqlQuery q(fDb,
                QStringLiteral("SELECT [recipe_title], [can_delete], [can_move] FROM [recipe] WHERE "
                               "[recipe_id] = ?"),
                {aID});
    if (!q.Next()) {
      fDb.ErrorMsg(q.Failed() ? q.ErrorText() : QStringLiteral("The item no longer exists in the database."));
      return 0;
    }
    if (q.Int(1) == 0 || q.Int(2) == 0) {
      fDb.ErrorMsg(QStringLiteral("\"%1\" is a system category and cannot be copied.").arg(q.Text(0)));
      return 0;
    }
  }
  TSqlTransaction trans(fDb);
  if (!trans.Active())
    return 0;
  QList<qint64> created;
  const qint64 id = CopySubtree(aID, aNewParent, aNewTitle, created);
  if (!fDb.FinishTreeWrite(trans, id > 0))
    return 0;
  if (aNewIDs)
    aNewIDs->append(created);
  return id;
}

namespace {

// SQL giving, from a stored column, the value a copy through the recipe
// objects stores (ReadRecipeRow, then InsertRecipeData): what is missing
// reads as 0 or an empty text, numbers as doubles.
QString Real(const char *aCol) { return QStringLiteral("CAST(IFNULL(%1, 0) AS REAL)").arg(QLatin1String(aCol)); }
QString Txt(const char *aCol) { return QStringLiteral("IFNULL(%1, '')").arg(QLatin1String(aCol)); }
// A date in the stored form ("yyyy-mm-dd hh:nn:ss" after the zero date), or
// surely none (0, empty, missing): copied as it is, or as 0. Any other form
// is left to the objects (see Plain).
QString DateAsStored(const char *aCol) {
  return QStringLiteral("(%1 IS NULL OR %1 = 0 OR %1 = '' OR (typeof(%1) = 'text' AND length(%1) = 19 AND %1 > "
                        "'1899-12-30 00:00:00' AND datetime(%1) = %1))")
      .arg(QLatin1String(aCol));
}
QString Date(const char *aCol) {
  return QStringLiteral("CASE WHEN typeof(%1) = 'text' AND %1 <> '' THEN %1 ELSE 0 END").arg(QLatin1String(aCol));
}
// Rounded to a whole number, halves to even (RoundHalfEven).
QString HalfEven(const QString &aValue) {
  return QStringLiteral("CASE WHEN abs(%1 - CAST(%1 AS INTEGER)) = 0.5 THEN 2.0 * round(%1 / 2.0) ELSE round(%1) "
                        "END")
      .arg(aValue);
}
// Eight "Y"/"N" flags read from the text, trimmed, ignoring case.
QString MealTypes(const char *aCol) {
  const QString t = QStringLiteral("upper(trim(IFNULL(%1, ''), ' ' || char(9, 10, 11, 12, 13)))").arg(QLatin1String(aCol));
  QStringList flags;
  for (int i = 1; i <= 8; ++i)
    flags << QStringLiteral("CASE WHEN substr(%1, %2, 1) = 'Y' THEN 'Y' ELSE 'N' END").arg(t).arg(i);
  return flags.join(QStringLiteral(" || "));
}

const char *const kRowColumns =
    "[recipe_tolv_id], [recipe_title], [recipe_parent_id], [recipe_type], [recipe_desc], "
    "[recipe_yield], [recipe_portion], [recipe_portion_amt], [recipe_portion_isliquid], [recipe_portion_type], "
    "[recipe_calories], [recipe_calcium], [recipe_carbs], [recipe_cholesterol], [recipe_fat], [recipe_protein], "
    "[recipe_sodium], [recipe_method], [recipe_notes], [recipe_prepare_for_date], [recipe_preptime], "
    "[recipe_mealtype], [recipe_serving_period], [recipe_unit_override]";

// The statements of a copy, made once.
struct TCopySql {
  // [0] takes a new id, [1] the freed id ?1: naming the id costs every
  // insert a search where a new one is appended.
  QString ItemRow[2], MealRow[2];
  QString Lines, Members, Subtree;
};

// The row insert as a new row and at a given id.
void RowInserts(QString (&aSql)[2], const QString &aSelectList) {
  aSql[0] = QStringLiteral("INSERT INTO [recipe] (%1) SELECT %2").arg(QLatin1String(kRowColumns), aSelectList);
  aSql[1] = QStringLiteral("INSERT INTO [recipe] ([recipe_id], %1) SELECT ?1, %2")
                .arg(QLatin1String(kRowColumns), aSelectList);
}

const TCopySql &CopySql() {
  static const TCopySql sql = [] {
    TCopySql c;
    // A recipe, document or category: ?1 id, ?2 title, ?3 parent, ?4 kind,
    // ?5 source. The old portion text is not carried.
    RowInserts(
        c.ItemRow,
        QStringLiteral("%1, ?2, ?3, ?4, %2, %3, '', %4, CASE WHEN CAST(s.[recipe_portion_isliquid] AS INTEGER) = 1 "
                       "THEN 1 ELSE 0 END, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, %15, %16, %17, %18, %19 FROM "
                       "[recipe] s WHERE s.[recipe_id] = ?5")
            .arg(Txt("s.[recipe_tolv_id]"), Txt("s.[recipe_desc]"),
                 Real("s.[recipe_yield]"), Real("s.[recipe_portion_amt]"), Txt("s.[recipe_portion_type]"),
                 Real("s.[recipe_calories]"), Real("s.[recipe_calcium]"), Real("s.[recipe_carbs]"))
            .arg(Real("s.[recipe_cholesterol]"), Real("s.[recipe_fat]"), Real("s.[recipe_protein]"),
                 Real("s.[recipe_sodium]"), Txt("s.[recipe_method]"), Txt("s.[recipe_notes]"),
                 Date("s.[recipe_prepare_for_date]"), Date("s.[recipe_preptime]"), Txt("s.[recipe_mealtype]"))
            .arg(Txt("s.[recipe_serving_period]"), Txt("s.[recipe_unit_override]")));
    // A meal keeps what its object carries: title, yield (whole, halves to
    // even), notes, date, meal types, serving period and unit; the rest
    // starts empty. Same parameters.
    RowInserts(c.MealRow,
               QStringLiteral("'', ?2, ?3, ?4, '', max(min(%1, 2147483647.0), -2147483648.0), '', 0.0, 0, '', 0.0, "
                              "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, '', %2, %3, 0, %4, %5, %6 FROM [recipe] s WHERE "
                              "s.[recipe_id] = ?5")
                   .arg(HalfEven(Real("s.[recipe_yield]")), Txt("s.[recipe_notes]"),
                        Date("s.[recipe_prepare_for_date]"), MealTypes("s.[recipe_mealtype]"),
                        Txt("s.[recipe_serving_period]"), Txt("s.[recipe_unit_override]")));
    // Lines whose catalogue entry exists, in order: ?1 copy, ?2 source.
    // Plain sources are numbered 1 to n already.
    c.Lines =
        QStringLiteral("INSERT INTO [rec_ingr] ([recipe_id], [ingr_id], [rec_ingr_position], [rec_ingr_wt], "
                       "[rec_ingr_msr], [rec_ingr_msr_type], [rec_ingr_issue], [rec_ingr_process]) SELECT ?1, "
                       "l.[ingr_id], l.[rec_ingr_position], %1, %2, %3, %4, %5 FROM [rec_ingr] l JOIN [ingredients] "
                       "i ON i.[ingr_id] = l.[ingr_id] WHERE l.[recipe_id] = ?2 ORDER BY l.[rec_ingr_position]")
            .arg(Real("l.[rec_ingr_wt]"), Real("l.[rec_ingr_msr]"), Txt("l.[rec_ingr_msr_type]"),
                 Txt("l.[rec_ingr_issue]"), Txt("l.[rec_ingr_process]"));
    // Meal members in their order (the member recipes themselves are shared,
    // not copied); a member whose recipe or cook is gone is left out as a
    // save of the meal leaves it out. ?1 copy, ?2 source.
    c.Members =
        QStringLiteral("INSERT INTO [meal] ([meal_id], [recipe_id], [recipe_yield], [meal_staff_assigned], "
                       "[meal_prep_time_override], [meal_special_instr]) SELECT ?1, m.[recipe_id], %1, "
                       "COALESCE((SELECT s.[staff_id] FROM [staff] s WHERE s.[staff_id] = "
                       "CAST(IFNULL(m.[meal_staff_assigned], 0) AS INTEGER)), 0), %2, %3 FROM [meal] m WHERE "
                       "m.[meal_id] = ?2 AND EXISTS (SELECT 1 FROM [recipe] x WHERE x.[recipe_id] = m.[recipe_id]) "
                       "ORDER BY m.ROWID")
            .arg(HalfEven(Real("m.[recipe_yield]")), Date("m.[meal_prep_time_override]"),
                 Txt("m.[meal_special_instr]"));
    // Every node below ?1 (itself included) with what decides how it is
    // copied: kind, title, whether its dates and members are in the stored
    // forms and its lines numbered 1 to n (checked on the index alone), the
    // number of its lines, and its two texts.
    const QString type = QStringLiteral("CAST(IFNULL(r.[recipe_type], 0) AS INTEGER)");
    c.Subtree =
        kSubtreeCte +
        QStringLiteral("SELECT r.[recipe_id], r.[recipe_parent_id], %1, IFNULL(r.[recipe_title], ''), CASE WHEN %1 "
                       "IN (%2, %3) THEN %4 AND NOT EXISTS (SELECT 1 FROM [meal] m WHERE m.[meal_id] = r.[recipe_id] "
                       "AND NOT %5) ELSE %4 AND %6 AND (SELECT count(*) = 0 OR (min(l.[ingr_id]) > 0 AND "
                       "min(l.[rec_ingr_position]) = 1 AND max(l.[rec_ingr_position]) = count(*) AND count(DISTINCT "
                       "l.[rec_ingr_position]) = count(*)) FROM [rec_ingr] l WHERE l.[recipe_id] = r.[recipe_id]) "
                       "END, CASE WHEN %1 IN (%2, %3) THEN 0 ELSE (SELECT count(*) FROM [rec_ingr] l WHERE "
                       "l.[recipe_id] = r.[recipe_id]) END, r.[recipe_method], r.[recipe_notes] FROM [recipe] r WHERE "
                       "r.[recipe_id] IN (SELECT [id] FROM [sub]) ORDER BY r.[recipe_id]")
            .arg(type)
            .arg(int(rtMeal))
            .arg(int(rtEventMeal))
            .arg(DateAsStored("r.[recipe_prepare_for_date]"), DateAsStored("m.[meal_prep_time_override]"),
                 DateAsStored("r.[recipe_preptime]"));
    return c;
  }();
  return sql;
}

// Whether a stored text reads back as lines unchanged: every line ends in
// CR LF (what LinesToText writes), or the text is empty.
bool LinesAsStored(const QByteArray &aText) {
  const qsizetype n = aText.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = aText[i];
    if (c == '\r') {
      if (i + 1 >= n || aText[i + 1] != '\n')
        return false;
      ++i;
    } else if (c == '\n') {
      return false;
    }
  }
  return n == 0 || aText.endsWith("\r\n");
}

} // namespace

bool TRecipeTreeStore::SubtreeInCopyOrder(qint64 aID, QVector<TCopyNode> &aOrder) {
  aOrder.clear();
  QVector<TCopyNode> nodes;
  {
    TSqlQuery q(fDb, CopySql().Subtree, {aID});
    while (q.Next())
      nodes.append({q.Int(0), q.Int(1), int(q.Int(2)), q.Text(3),
                    q.Int(4) != 0 && LinesAsStored(q.Blob(6)) && LinesAsStored(q.Blob(7)), q.Int(5)});
    if (q.Failed()) {
      fDb.ErrorMsg(q.ErrorText());
      return false;
    }
  }
  QHash<qint64, QList<int>> children; // by id, as read
  int top = -1;
  for (int i = 0; i < nodes.size(); ++i) {
    if (nodes[i].ID == aID)
      top = i;
    else
      children[nodes[i].Parent].append(i);
  }
  if (top < 0)
    return true;
  // Depth first; a cycle in the file meets a node already taken.
  QSet<qint64> seen{aID};
  QVector<QPair<int, int>> stack{{top, 0}}; // (node, next child)
  aOrder.reserve(nodes.size());
  aOrder.append(nodes[top]);
  while (!stack.isEmpty()) {
    auto &[node, next] = stack.last();
    const auto it = children.constFind(nodes[node].ID);
    if (it == children.cend() || next >= it->size()) {
      stack.removeLast();
      continue;
    }
    const int child = it->at(next++);
    if (seen.contains(nodes[child].ID))
      continue;
    seen.insert(nodes[child].ID);
    aOrder.append(nodes[child]);
    stack.append({child, 0});
  }
  return true;
}

// Rows, lines and members are copied inside SQL, each statement prepared once
// per copy. A node holding values in other forms (older data) is copied
// through its objects, as single items are, so the copy stays the same.
qint64 TRecipeTreeStore::CopySubtree(qint64 aID, qint64 aNewParent, const QString &aNewTitle,
                                     QList<qint64> &aCreated) {
  QVector<TCopyNode> order;
  if (!SubtreeInCopyOrder(aID, order))
    return 0;
  if (order.isEmpty()) {
    fDb.ErrorMsg(QStringLiteral("The item no longer exists in the database."));
    return 0;
  }
  std::optional<TSqlQuery> itemRow[2], mealRow[2], lines, members, oldLines, oldMembers;
  const auto run = [this](std::optional<TSqlQuery> &aQuery, const QString &aSql, const QVariantList &aParams) {
    if (aQuery)
      aQuery->Reset();
    else
      aQuery.emplace(fDb, aSql);
    if (aQuery->BindAll(aParams) && aQuery->Exec())
      return true;
    fDb.ErrorMsg(aQuery->ErrorText());
    return false;
  };
  QHash<qint64, QPair<qint64, int>> copyOf; // source -> (copy, kind)
  bool freedLeft = true;                    // a copy takes freed ids while there are any
  for (int i = 0; i < order.size(); ++i) {
    const TCopyNode &n = order[i];
    const bool top = i == 0;
    const bool meal = n.Type == rtMeal || n.Type == rtEventMeal;
    const qint64 given = top ? aNewParent : copyOf.value(n.Parent).first;
    const QString title = top && !aNewTitle.trimmed().isEmpty() ? aNewTitle : n.Title;
    qint64 newID = 0;
    if (!n.Plain) {
      newID = meal ? fDb.DuplicateMeal(n.ID, given, top ? aNewTitle : QString(), n.Type == rtEventMeal)
                   : fDb.DuplicateRecipe(n.ID, given, top ? aNewTitle : QString());
      if (newID <= 0)
        return 0;
    } else {
      // Where saving the item's object files it: event meals under "Event
      // Meals", meals without a place under "Meals", the rest in a category.
      qint64 parent = given;
      if (n.Type == rtEventMeal && fDb.MenuEventsID() > 0)
        parent = fDb.MenuEventsID();
      else if (meal && parent <= 0)
        parent = fDb.MenusID();
      if (parent > 0 && n.Type != rtEventMeal) {
        if (top ? !fDb.Recipes().CategoryAccepts(parent, title) : copyOf.value(n.Parent).second != rtCategory) {
          if (!top)
            fDb.ErrorMsg(TRecipeStore::CategoryGoneText(title));
          return 0;
        }
      }
      qint64 freed = 0; // categories always take a new id
      if (n.Type != rtCategory && freedLeft) {
        const auto next = fDb.NextAvailableID(AVAILABLE_ID_RECIPE);
        if (!next)
          return 0;
        freed = *next;
        freedLeft = freed > 0;
      }
      const int at = freed > 0 ? 1 : 0;
      if (!run(meal ? mealRow[at] : itemRow[at], meal ? CopySql().MealRow[at] : CopySql().ItemRow[at],
               {freed, title, parent, n.Type, n.ID}))
        return 0;
      newID = freed > 0 ? freed : sqlite3_last_insert_rowid(fDb.Handle());
      // A freed id is taken, with anything a former owner left under it.
      if (freed > 0 && (!fDb.DeleteAvailableID(AVAILABLE_ID_RECIPE, freed) ||
                        !(meal ? run(oldMembers, QStringLiteral("DELETE FROM [meal] WHERE [meal_id] = ?"), {freed})
                               : run(oldLines, QStringLiteral("DELETE FROM [rec_ingr] WHERE [recipe_id] = ?"),
                                     {freed}))))
        return 0;
      if (!(meal ? run(members, CopySql().Members, {newID, n.ID}) : run(lines, CopySql().Lines, {newID, n.ID})))
        return 0;
      // A line whose catalogue entry is gone was left out: the others are
      // numbered anew, as a save of the recipe's object numbers them.
      if (!meal && sqlite3_changes(fDb.Handle()) != n.Lines) {
        TTolvaneRecipe held;
        held.SetRecipeID(newID);
        if (!fDb.FetchIngredientData(held, n.ID) || !fDb.UpdateIngredientsData(held))
          return 0;
      }
      fDb.Announce([&](TChangeBatch &aBatch) {
        aBatch.Created << newID;
        aBatch.RecipesSaved << newID;
        if (meal)
          aBatch.MealsSaved << newID;
      });
    }
    copyOf.insert(n.ID, {newID, n.Type});
    aCreated.append(newID);
  }
  return aCreated.first();
}

bool TRecipeTreeStore::HasContent(qint64 aCategory) {
  if (aCategory < 0)
    return false;
  const auto v = fDb.FetchScalar(
      QStringLiteral("SELECT [recipe_id] FROM [recipe] WHERE [recipe_parent_id] = ? LIMIT 1"), {aCategory});
  return v.has_value();
}

qint64 TRecipeTreeStore::AddCategory(qint64 aParent, const QString &aTitle) {
  TDM_Tolvane_Recipe_Rec rec;
  rec.recipe_parent_id = aParent;
  rec.recipe_title = aTitle;
  rec.recipe_type = rtCategory;
  rec.can_delete = 1;
  rec.can_move = 1;
  TSqlTransaction trans(fDb);
  if (!trans.Active() || !fDb.InsertCategory(rec))
    return 0;
  fDb.Announce([&](TChangeBatch &aBatch) { aBatch.Created << rec.recipe_id; });
  return trans.Commit() ? rec.recipe_id : 0;
}

} // namespace vlk
