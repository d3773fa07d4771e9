#include "search/recipeSearch.h"

#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/recipeSearchIndex.h"
#include "storage/textMatch.h"

#include <QRegularExpression>
#include <cmath>
#include <numeric>

namespace vlk {

namespace {

// "(all words) OR (phrase) OR (any words)" over one column, through the
// word matching functions of the connection (what LIKE '%word%' finds, every
// character literal). Each group is one bound parameter, the words joined by
// single spaces, which no word holds.
class TCriteriaBuilder {
public:
  TCriteriaBuilder(const QStringList &aAll, const QString &aPhrase, const QStringList &aAny)
      : fAll(aAll.join(QLatin1Char(' '))), fPhrase(aPhrase), fAny(aAny.join(QLatin1Char(' '))) {}

  QString Where(const QString &aField, QVariantList &aParams) const {
    QStringList parts;
    auto add = [&](const char *aFunction, const QString &aValue) {
      if (aValue.isEmpty())
        return;
      parts << QStringLiteral("%1(%2, ?)").arg(QLatin1String(aFunction), aField);
      aParams << aValue;
    };
    add("tolv_contains_all", fAll);
    add("tolv_contains", fPhrase);
    add("tolv_contains_any", fAny);
    return QStringLiteral("(") + parts.join(QStringLiteral(" OR ")) + QStringLiteral(")");
  }

private:
  QString fAll, fPhrase, fAny;
};

const QString kNodeSql = QStringLiteral("SELECT [recipe_id], [recipe_parent_id], [recipe_tolv_id], [recipe_title], "
                                       "[recipe_type] FROM [recipe] WHERE [recipe_id] = ?");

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
  // Any white space, a no-break space or an ideographic one too.
  static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  return aText.split(space, Qt::SkipEmptyParts);
}

void TSearchRows::Append(qint64 aId, qint64 aParentId, QByteArrayView aTolvId, QByteArrayView aTitle, int aKind) {
  TEntry e;
  e.Id = aId;
  e.ParentId = aParentId;
  e.Kind = aKind;
  e.TolvAt = fText.size();
  e.TolvLen = int(aTolvId.size());
  fText.append(aTolvId);
  e.TitleAt = fText.size();
  e.TitleLen = int(aTitle.size());
  fText.append(aTitle);
  fEntries.append(e);
}

void TSearchRows::Append(const TSearchRow &aRow) {
  Append(aRow.Id, aRow.ParentId, aRow.TolvId.toUtf8(), aRow.Title.toUtf8(), aRow.Kind);
}

void TSearchRows::Clear() {
  fEntries.clear();
  fText.clear();
}

TSearchRow TSearchRows::Row(qsizetype i) const {
  const TEntry &e = fEntries[i];
  return TSearchRow{e.Id, e.ParentId, QString::fromUtf8(TolvId(i)), QString::fromUtf8(Title(i)), e.Kind};
}

QString TSearchRows::DisplayName(qsizetype i) const {
  const TEntry &e = fEntries[i];
  if (e.Kind == 0 || e.TolvLen == 0)
    return QString::fromUtf8(Title(i));
  return QString::fromUtf8(TolvId(i)) + QStringLiteral(" - ") + QString::fromUtf8(Title(i));
}

const QVector<TSearchRow> &TRecipeSearch::Rows() const {
  if (!fRowsBuilt) {
    fRows.clear();
    fRows.reserve(fList.Size());
    for (qsizetype i = 0; i < fList.Size(); ++i)
      fRows.append(fList.Row(i));
    fRowsBuilt = true;
  }
  return fRows;
}

void TRecipeSearch::Clear() {
  fList.Clear();
  fRows.clear();
  fRowsBuilt = false;
  fListed = {};
  fError.clear();
  fCancelled = false;
  fRanked = false;
  fRankedTotal = 0;
  fPaths.clear();
}

int TRecipeSearch::RecordCount() const {
  if (fRanked)
    return fRankedTotal;
  int n = 0;
  for (qsizetype i = 0; i < fList.Size(); ++i)
    n += fList.Entry(i).Kind == 1 || fList.Entry(i).Kind == 2;
  return n;
}

void TRecipeSearch::Append(const TSearchRow &aRow) {
  Append(aRow.Id, aRow.ParentId, aRow.TolvId.toUtf8(), aRow.Title.toUtf8(), aRow.Kind);
}

void TRecipeSearch::Append(qint64 aId, qint64 aParentId, QByteArrayView aTolvId, QByteArrayView aTitle, int aKind) {
  fListed.Add(aId);
  fList.Append(aId, aParentId, aTolvId, aTitle, aKind);
  fRowsBuilt = false;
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
  const TCriteriaBuilder where(SplitWords(aCriteria.AllWords), aCriteria.Phrase.trimmed(),
                               SplitWords(aCriteria.AnyWords));

  // The recipes of the ingredient names that match, from the catalogue of
  // names and the index on rec_ingr(ingr_id, recipe_id), not a join over
  // every ingredient line. A failure here still lets the titles and methods
  // be searched.
  textmatch::TBitmap byIngredient;
  QVariantList ingredientParams;
  const QString ingredientSql =
      QStringLiteral("SELECT [rec_ingr].[recipe_id] FROM [rec_ingr] WHERE [rec_ingr].[ingr_id] IN (SELECT "
                     "[ingredients].[ingr_id] FROM [ingredients] WHERE ") +
      where.Where(QStringLiteral("[ingredients].[ingr_name]"), ingredientParams) + QStringLiteral(")");
  {
    TSqlQuery q(fDb, ingredientSql, ingredientParams);
    // Only a whole number names a recipe: a NULL or a text in a damaged
    // line would read as 0 or as the number it starts with.
    while (q.Next())
      if (q.Value(0).typeId() == QMetaType::LongLong)
        byIngredient.Add(q.Int(0));
    if (q.Failed())
      fError = q.ErrorText();
  }

  // One pass over the recipes: the method, the longest field, is read only
  // for rows their title and ingredients did not already find. With recipes
  // asked for, the table is read straight through ("+" keeps the kind index
  // out: a look-up per row costs more); documents alone come by the index.
  // Ids the bitmap cannot hold (a damaged file) send the test back to the
  // ingredient statement itself.
  QVariantList params;
  const QString titleCriteria = where.Where(QStringLiteral("[recipe].[recipe_title]"), params);
  QString byIngredientTest = QStringLiteral("tolv_bit([recipe].[recipe_id], ?)");
  if (byIngredient.HasIdsAside()) {
    byIngredientTest = QStringLiteral("[recipe].[recipe_id] IN (%1)").arg(ingredientSql);
    params << ingredientParams;
  } else {
    params << byIngredient.Bytes();
  }
  const QString methodCriteria = where.Where(QStringLiteral("[recipe].[recipe_method]"), params);
  const QString sql = QStringLiteral("SELECT [recipe].[recipe_id], [recipe].[recipe_parent_id], "
                                     "[recipe].[recipe_tolv_id], [recipe].[recipe_title], [recipe].[recipe_type] "
                                     "FROM [recipe] WHERE %1[recipe].[recipe_type] IN (%2) AND (%3 OR %4 OR %5)")
                          .arg(aCriteria.Recipes ? QStringLiteral("+") : QString(), kinds.join(QLatin1Char(',')),
                               titleCriteria, byIngredientTest, methodCriteria);
  {
    TSqlQuery q(fDb, sql, params);
    while (q.Next())
      Append(q.Int(0), q.Int(1), q.TextBytes(2), q.TextBytes(3), int(q.Int(4)));
    if (q.Failed() && fError.isEmpty())
      fError = q.ErrorText();
  }

  QSet<qint64> climbed;
  QVector<qint64> parents;
  QSet<qint64> seen;
  for (qsizetype i = 0; i < fList.Size(); ++i)
    if (const qint64 parent = fList.Entry(i).ParentId; parent > 0 && !seen.contains(parent)) {
      seen.insert(parent);
      parents << parent;
    }
  TSqlQuery node(fDb, kNodeSql, {}, TSqlQuery::Cached);
  for (const qint64 id : std::as_const(parents))
    if (!AddParentChain(node, id, climbed))
      break;
  return fError.isEmpty();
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

namespace {

// What a ranked search asks the index: each word (or the phrase) one quoted
// index phrase, with the group it came from.
enum class TGroup { All, Phrase, Any };

struct TRankedQuery {
  QStringList Phrases;
  QVector<TGroup> Groups;
  bool HasAll = false, HasPhrase = false, HasAny = false;

  void Add(const QString &aText, TGroup aGroup) {
    const QString phrase = TRecipeSearchIndex::QuotedPhrase(aText, true);
    if (phrase.isEmpty())
      return; // nothing but separators: no word to look for
    Phrases << phrase;
    Groups << aGroup;
    HasAll |= aGroup == TGroup::All;
    HasPhrase |= aGroup == TGroup::Phrase;
    HasAny |= aGroup == TGroup::Any;
  }
  // All-words alone: the index keeps only rows with every word. Otherwise
  // rows with any of them, and the groups are checked per row.
  QString Expression() const {
    return Phrases.join(HasAll && !HasPhrase && !HasAny ? QStringLiteral(" ") : QStringLiteral(" OR "));
  }
};

// The words of one row from matchinfo 'pcy': hits per word and field.
// Tier: per word the field it best occurs in (title over ingredient names
// over method), so title hits come first and more words rank higher within
// a field. Weight, among equal tiers: BM25-like, hits saturating per field,
// the title counting most, words that are rarer among the hits more. (The
// field lengths and the counts over the whole index would cost a look-up or
// a full word list per row.)
struct TRankedScore {
  qint64 Tier = 0;
  double Weight = 0;
};

constexpr int kCols = TRecipeSearchIndex::kColumnCount;

// Whether the row is a hit of aQuery, its tier in aTier.
bool Tiered(const TRankedQuery &aQuery, const quint32 *aHits, qint64 &aTier) {
  constexpr qint64 kTierOf[kCols] = {10000, 100, 1};
  bool all = aQuery.HasAll, phrase = false, any = false;
  aTier = 0;
  for (int i = 0; i < int(aQuery.Phrases.size()); ++i) {
    qint64 best = 0;
    for (int c = 0; c < kCols; ++c)
      if (aHits[i * kCols + c] > 0)
        best = std::max(best, kTierOf[c]);
    aTier += best;
    switch (aQuery.Groups[i]) {
    case TGroup::All: all = all && best > 0; break;
    case TGroup::Phrase: phrase = phrase || best > 0; break;
    case TGroup::Any: any = any || best > 0; break;
    }
  }
  return (aQuery.HasAll && all) || phrase || any;
}

double Weight(const QVector<double> &aIdf, const quint32 *aHits) {
  constexpr double kColumnWeight[kCols] = {4.0, 2.0, 1.0};
  constexpr double k1 = 1.2;
  double w = 0;
  for (int i = 0; i < int(aIdf.size()); ++i)
    for (int c = 0; c < kCols; ++c) {
      const double tf = aHits[i * kCols + c];
      w += kColumnWeight[c] * aIdf[i] * tf * (k1 + 1) / (tf + k1);
    }
  return w;
}

} // namespace

bool TRecipeSearch::RunRanked(const TSearchCriteria &aCriteria, const std::function<bool(int, int)> &aProgress) {
  Clear();
  fRanked = true;
  QStringList kinds;
  if (aCriteria.Recipes)
    kinds << QStringLiteral("1");
  if (aCriteria.Documents)
    kinds << QStringLiteral("2");
  TRankedQuery query;
  for (const QString &w : SplitWords(aCriteria.AllWords))
    query.Add(w, TGroup::All);
  query.Add(aCriteria.Phrase, TGroup::Phrase);
  for (const QString &w : SplitWords(aCriteria.AnyWords))
    query.Add(w, TGroup::Any);
  if (query.Phrases.isEmpty() || kinds.isEmpty())
    return true;

  TRecipeSearchIndex index(fDb);
  if (!index.Update(aProgress)) {
    fCancelled = index.Cancelled();
    fError = index.ErrorText();
    return false;
  }
  // The index holds kinds 1 and 2 only; documents are the few.
  QSet<qint64> documents;
  {
    TSqlQuery q(fDb, QStringLiteral("SELECT recipe_id FROM recipe WHERE recipe_type = 2"));
    while (q.Next())
      documents.insert(q.Int(0));
    if (q.Failed()) {
      fError = q.ErrorText();
      return false;
    }
  }
  struct TScored {
    qint64 Id;
    TRankedScore Score;
  };
  auto better = [](const TScored &a, const TScored &b) {
    if (a.Score.Tier != b.Score.Tier)
      return a.Score.Tier > b.Score.Tier;
    if (a.Score.Weight != b.Score.Weight)
      return a.Score.Weight > b.Score.Weight;
    return a.Id < b.Id;
  };
  QVector<TScored> scored;
  QVector<quint32> hitsOf; // per hit: hits per word and field
  const int p = int(query.Phrases.size());
  const bool ok = index.Match(query.Expression(), [&](qint64 aId, const quint32 *aInfo, int aCount) {
    if (!(documents.contains(aId) ? aCriteria.Documents : aCriteria.Recipes))
      return;
    if (!aInfo || aCount < 2 + p * kCols || int(aInfo[0]) != p || int(aInfo[1]) != kCols)
      return;
    TScored s{aId, {}};
    if (!Tiered(query, aInfo + 2, s.Score.Tier))
      return;
    scored.append(s);
    for (int i = 0; i < p * kCols; ++i)
      hitsOf.append(aInfo[2 + i]);
  });
  if (!ok) {
    fError = index.ErrorText();
    return false;
  }
  QVector<double> idf(p, 0.0);
  for (int i = 0; i < p; ++i) {
    qsizetype df = 0;
    for (qsizetype r = 0; r < scored.size(); ++r) {
      const quint32 *h = hitsOf.constData() + r * p * kCols + i * kCols;
      df += (h[0] + h[1] + h[2]) > 0 ? 1 : 0;
    }
    const double n = double(scored.size());
    idf[i] = std::log(1.0 + (n - double(df) + 0.5) / (double(df) + 0.5));
  }
  for (qsizetype r = 0; r < scored.size(); ++r)
    scored[r].Score.Weight = Weight(idf, hitsOf.constData() + r * p * kCols);
  fRankedTotal = int(scored.size());
  const auto listed = std::min<qsizetype>(scored.size(), kRankedListed);
  std::partial_sort(scored.begin(), scored.begin() + listed, scored.end(), better);
  scored.resize(listed);

  // The rows of the best, equal scores by title.
  TSqlQuery q(fDb, QStringLiteral("SELECT recipe_parent_id, recipe_tolv_id, recipe_title, recipe_type FROM recipe "
                                  "WHERE recipe_id = ?"));
  QVector<TSearchRow> rows;
  rows.reserve(listed);
  for (const TScored &s : std::as_const(scored)) {
    if (!q.Reset() || !q.Bind(1, s.Id) || !q.Next()) {
      if (q.Failed()) {
        fError = q.ErrorText();
        return false;
      }
      continue;
    }
    rows.append(TSearchRow{s.Id, q.Int(0), q.Text(1), q.Text(2), int(q.Int(3))});
  }
  QVector<int> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const TRankedScore &x = scored[a].Score, &y = scored[b].Score;
    if (x.Tier != y.Tier || x.Weight != y.Weight)
      return false; // already in rank order
    return rows[a].Title.compare(rows[b].Title, Qt::CaseInsensitive) < 0;
  });
  for (const int i : std::as_const(order))
    Append(rows[i]);
  return FillPaths();
}

// The path of every ranked hit, each category read once. A missing parent
// ends a path; a loop of parents in a damaged file ends where it closes.
bool TRecipeSearch::FillPaths() {
  struct TCategory {
    qint64 Parent = 0;
    QString Title;
  };
  QHash<qint64, TCategory> categories;
  QHash<qint64, QString> pathOf; // category -> path down to it
  TSqlQuery q(fDb, QStringLiteral("SELECT recipe_parent_id, recipe_title FROM recipe WHERE recipe_id = ?"));
  auto category = [&](qint64 aId, bool &aFound) -> TCategory {
    if (const auto it = categories.constFind(aId); it != categories.cend()) {
      aFound = true;
      return *it;
    }
    aFound = q.Reset() && q.Bind(1, aId) && q.Next();
    const TCategory c = aFound ? TCategory{q.Int(0), q.Text(1)} : TCategory{};
    if (aFound)
      categories.insert(aId, c);
    return c;
  };
  for (const TSearchRow &r : Rows()) {
    if (r.ParentId <= 0)
      continue;
    if (const auto it = pathOf.constFind(r.ParentId); it != pathOf.cend()) {
      fPaths.insert(r.Id, *it);
      continue;
    }
    QStringList titles;
    QSet<qint64> seen;
    for (qint64 id = r.ParentId; id > 0 && !seen.contains(id);) {
      seen.insert(id);
      bool found = false;
      const TCategory c = category(id, found);
      if (q.Failed()) {
        fError = q.ErrorText();
        return false;
      }
      if (!found)
        break;
      titles.prepend(c.Title);
      id = c.Parent;
    }
    const QString path = titles.join(QStringLiteral(" > "));
    pathOf.insert(r.ParentId, path);
    fPaths.insert(r.Id, path);
  }
  return true;
}

// Climbs from aId to the root, adding the categories not yet listed. Stops
// at a node no longer in the database, and at one climbed before (which also
// ends a loop of parents in a damaged file).
bool TRecipeSearch::AddParentChain(TSqlQuery &aNode, qint64 aId, QSet<qint64> &aClimbed) {
  qint64 id = aId;
  while (id > 0 && !aClimbed.contains(id)) {
    aClimbed.insert(id);
    if (!aNode.Reset() || !aNode.Bind(1, id) || !aNode.Next()) {
      if (aNode.Failed()) {
        fError = aNode.ErrorText();
        return false;
      }
      return true;
    }
    const TSearchRow node{aNode.Int(0), aNode.Int(1), aNode.Text(2), aNode.Text(3), int(aNode.Int(4))};
    if (!fListed.Contains(node.Id))
      Append(node);
    id = node.ParentId;
  }
  return true;
}

} // namespace vlk
