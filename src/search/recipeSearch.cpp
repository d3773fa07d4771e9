#include "search/recipeSearch.h"

#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QRegularExpression>

namespace vlk {

namespace {

const QString kSelectList = QStringLiteral("SELECT DISTINCT [recipe].[recipe_id], [recipe].[recipe_parent_id], "
                                           "[recipe].[recipe_tolv_id], [recipe].[recipe_title], [recipe].[recipe_type]");
const QString kOrder = QStringLiteral(" ORDER BY [recipe].[recipe_parent_id] ASC, [recipe].[recipe_title] ASC");

// Builds "(all words) OR (phrase) OR (any words)" over one column, every
// pattern bound.
class TCriteriaBuilder {
public:
  TCriteriaBuilder(const QStringList &aAll, const QString &aPhrase, const QStringList &aAny)
      : fAll(aAll), fPhrase(aPhrase), fAny(aAny) {}

  QString Where(const QString &aField, QVariantList &aParams) const {
    QStringList parts;
    if (!fAll.isEmpty())
      parts << Joined(aField, fAll, QStringLiteral(" AND "), aParams);
    if (!fPhrase.isEmpty()) {
      parts << QStringLiteral("(%1)").arg(Like(aField));
      aParams << TRecipeSearch::ContainsPattern(fPhrase);
    }
    if (!fAny.isEmpty())
      parts << Joined(aField, fAny, QStringLiteral(" OR "), aParams);
    return QStringLiteral("(") + parts.join(QStringLiteral(" OR ")) + QStringLiteral(")");
  }

private:
  static QString Like(const QString &aField) { return aField + QStringLiteral(" LIKE ? ESCAPE '\\'"); }
  static QString Joined(const QString &aField, const QStringList &aWords, const QString &aOp, QVariantList &aParams) {
    QStringList conditions;
    for (const QString &w : aWords) {
      conditions << QStringLiteral("(%1)").arg(Like(aField));
      aParams << TRecipeSearch::ContainsPattern(w);
    }
    return QStringLiteral("(") + conditions.join(aOp) + QStringLiteral(")");
  }

  QStringList fAll;
  QString fPhrase;
  QStringList fAny;
};

} // namespace

QString TSearchRow::DisplayName() const {
  if (Kind == 0 || TolvId.isEmpty())
    return Title;
  return TolvId + QStringLiteral(" - ") + Title;
}

bool TSearchCriteria::IsEmpty() const {
  return AllWords.trimmed().isEmpty() && Phrase.trimmed().isEmpty() && AnyWords.trimmed().isEmpty();
}

QStringList TRecipeSearch::SplitWords(const QString &aText) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  return aText.split(space, Qt::SkipEmptyParts);
}

QString TRecipeSearch::ContainsPattern(const QString &aText) {
  QString p;
  p.reserve(aText.size() + 8);
  p += QLatin1Char('%');
  for (const QChar c : aText) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
      p += QLatin1Char('\\');
    p += c;
  }
  p += QLatin1Char('%');
  return p;
}

void TRecipeSearch::Clear() {
  fRows.clear();
  fIndex.clear();
  fError.clear();
}

int TRecipeSearch::RecordCount() const {
  return int(std::count_if(fRows.cbegin(), fRows.cend(), [](const TSearchRow &r) { return r.Kind == 1 || r.Kind == 2; }));
}

void TRecipeSearch::Append(const TSearchRow &aRow) {
  fIndex.insert(aRow.Id, fRows.size());
  fRows.append(aRow);
}

bool TRecipeSearch::AppendRows(const QString &aSql, const QVariantList &aParams) {
  TSqlQuery q(fDb, aSql, aParams);
  while (q.Next()) {
    const qint64 id = q.Int(0);
    if (!fIndex.contains(id))
      Append(TSearchRow{id, q.Int(1), q.Text(2), q.Text(3), int(q.Int(4))});
  }
  if (q.Failed()) {
    fError = q.ErrorText();
    return false;
  }
  return true;
}

bool TRecipeSearch::Run(const TSearchCriteria &aCriteria) {
  Clear();
  QStringList kinds;
  if (aCriteria.Recipes)
    kinds << QStringLiteral("1");
  if (aCriteria.Documents)
    kinds << QStringLiteral("2");
  if (aCriteria.IsEmpty() || kinds.isEmpty())
    return true;
  SizePageCache();
  const QString kindFilter = QStringLiteral(" AND ([recipe].[recipe_type] IN (%1))").arg(kinds.join(QLatin1Char(',')));
  const TCriteriaBuilder where(SplitWords(aCriteria.AllWords), aCriteria.Phrase.trimmed(),
                               SplitWords(aCriteria.AnyWords));

  QVariantList params;
  const QString byTitle = kSelectList + QStringLiteral(" FROM [recipe] WHERE (") +
                          where.Where(QStringLiteral("[recipe].[recipe_title]"), params) + QStringLiteral(")") +
                          kindFilter + kOrder;
  if (!AppendRows(byTitle, params))
    return false;

  // The same rows as a join over every ingredient line, but the words are
  // matched against the catalogue of names and the recipes reached through
  // the index on rec_ingr(ingr_id).
  params.clear();
  const QString byIngredient =
      kSelectList +
      QStringLiteral(" FROM [recipe] WHERE [recipe].[recipe_id] IN (SELECT [rec_ingr].[recipe_id] FROM [rec_ingr] "
                     "WHERE [rec_ingr].[ingr_id] IN (SELECT [ingredients].[ingr_id] FROM [ingredients] WHERE ") +
      where.Where(QStringLiteral("[ingredients].[ingr_name]"), params) + QStringLiteral("))") + kindFilter + kOrder;
  if (!AppendRows(byIngredient, params))
    return false;

  params.clear();
  const QString byMethod = kSelectList + QStringLiteral(" FROM [recipe] WHERE (") +
                           where.Where(QStringLiteral("[recipe].[recipe_method]"), params) + QStringLiteral(")") +
                           kindFilter + kOrder;
  if (!AppendRows(byMethod, params))
    return false;

  QSet<qint64> climbed;
  QVector<qint64> parents;
  for (const TSearchRow &r : std::as_const(fRows))
    if (r.ParentId > 0 && r.Kind > 0 && !parents.contains(r.ParentId))
      parents << r.ParentId;
  for (const qint64 id : std::as_const(parents))
    if (!AddParentChain(id, climbed))
      return false;
  return true;
}

// The title and method statements scan the recipe table: with a page cache
// the size of the file they run from memory after the first search. The
// cache only fills with the pages read; it is capped for very large files.
void TRecipeSearch::SizePageCache() {
  constexpr qint64 kMaxKiB = 512 * 1024;
  const qint64 kib = std::min(TdmUniSQLiteBase::FileSize64(fDb.DatabaseFile()) / 1024 + 1024, kMaxKiB);
  TSqlQuery q(fDb, QStringLiteral("PRAGMA cache_size"));
  const qint64 current = q.Next() ? q.Int(0) : 0; // negative: KiB, positive: pages
  if (current < 0 && -current >= kib)
    return;
  fDb.ExecQuery(QStringLiteral("PRAGMA cache_size = -%1").arg(kib));
}

// Climbs from aId to the root, adding the categories not yet listed. Stops
// at a node no longer in the database, and at one climbed before (which also
// ends a loop of parents in a damaged file).
bool TRecipeSearch::AddParentChain(qint64 aId, QSet<qint64> &aClimbed) {
  qint64 id = aId;
  while (id > 0 && !aClimbed.contains(id)) {
    aClimbed.insert(id);
    TSqlQuery q(fDb,
                QStringLiteral("SELECT recipe_id, recipe_parent_id, recipe_tolv_id, recipe_title, recipe_type FROM "
                               "recipe WHERE recipe_id = ?"),
                {id});
    if (!q.Next()) {
      if (q.Failed()) {
        fError = q.ErrorText();
        return false;
      }
      return true;
    }
    const TSearchRow node{q.Int(0), q.Int(1), q.Text(2), q.Text(3), int(q.Int(4))};
    if (!fIndex.contains(node.Id))
      Append(node);
    id = node.ParentId;
  }
  return true;
}

} // namespace vlk
