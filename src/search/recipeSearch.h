#pragma once
// Finds recipes and documents by words in their titles, ingredient names and
// methods, and adds the categories above the hits. No widgets: the search
// tab shows what this finds.
#include "storage/textMatch.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace vlk {

class TdmTolvRec;
class TSqlQuery;

// One row of the results: a hit or a category above hits.
struct TSearchRow {
  qint64 Id = 0;
  qint64 ParentId = 0;
  QString TolvId;
  QString Title;
  int Kind = 0; // 0 category, 1 recipe, 2 document

  // The title for a category; otherwise "number - title" (no dash without a number).
  QString DisplayName() const;
  friend bool operator==(const TSearchRow &, const TSearchRow &) = default;
};

// The rows of a search kept compactly: the numbers of each row, and the
// texts side by side in one UTF-8 buffer, so tens of thousands of hits cost
// a few allocations instead of two each. Copies share both.
class TSearchRows {
public:
  struct TEntry {
    qint64 Id = 0;
    qint64 ParentId = 0;
    qsizetype TolvAt = 0, TitleAt = 0; // in the text buffer
    int TolvLen = 0, TitleLen = 0;
    int Kind = 0;
  };

  void Append(qint64 aId, qint64 aParentId, QByteArrayView aTolvId, QByteArrayView aTitle, int aKind);
  void Append(const TSearchRow &aRow);
  void Clear();

  qsizetype Size() const { return fEntries.size(); }
  bool IsEmpty() const { return fEntries.isEmpty(); }
  const TEntry &Entry(qsizetype i) const { return fEntries[i]; }
  QByteArrayView TolvId(qsizetype i) const { return Slice(fEntries[i].TolvAt, fEntries[i].TolvLen); }
  QByteArrayView Title(qsizetype i) const { return Slice(fEntries[i].TitleAt, fEntries[i].TitleLen); }
  TSearchRow Row(qsizetype i) const;
  QString DisplayName(qsizetype i) const;

private:
  QByteArrayView Slice(qsizetype aAt, int aLen) const { return QByteArrayView(fText).sliced(aAt, aLen); }

  QVector<TEntry> fEntries;
  QByteArray fText;
};

} // namespace vlk
Q_DECLARE_TYPEINFO(vlk::TSearchRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(vlk::TSearchRows::TEntry, Q_PRIMITIVE_TYPE);
namespace vlk {

struct TSearchCriteria {
  QString AllWords;  // every word must occur
  QString Phrase;    // occurs as typed (ends trimmed)
  QString AnyWords;  // at least one word occurs
  bool Recipes = true;
  bool Documents = false;

  bool IsEmpty() const;
};

class TRecipeSearch {
public:
  explicit TRecipeSearch(TdmTolvRec &aDb) : fDb(aDb) {}

  // Empties the results, then finds the hits of aCriteria by title,
  // ingredient names or method, each listed once, and then the categories
  // above them (the hits in no particular order). False after a failing statement: ErrorText() tells it and the rows
  // found stay (when the ingredient look-up fails, titles and methods are
  // still searched).
  bool Run(const TSearchCriteria &aCriteria);
  // Ranked: through the word index (brought up to date first, aProgress
  // told of it; built when missing), the recipes and documents holding the
  // words as whole words or word beginnings in any of the three fields: all
  // of the all-words, the phrase, or any of the any-words. Hits only, no
  // categories, most relevant first: those with words in the title, then
  // in ingredient names, then in the method, more words first; then by
  // word weight. Rows() lists the best kRankedListed of them. False when the index could not be brought up to date
  // (Cancelled() when the user stopped it) or the query failed.
  bool RunRanked(const TSearchCriteria &aCriteria, const std::function<bool(int aDone, int aTotal)> &aProgress = {});
  void Clear();

  // The rows, hits first, then the categories above them.
  const TSearchRows &List() const { return fList; }
  // The same as full rows (built on first call).
  const QVector<TSearchRow> &Rows() const;
  bool Contains(qint64 aId) const { return fListed.Contains(aId); }
  // Recipes and documents found, no categories (ranked: all found, also
  // those beyond the list).
  int RecordCount() const;
  static constexpr int kRankedListed = 500;
  const QString &ErrorText() const { return fError; }
  bool Cancelled() const { return fCancelled; }
  bool Ranked() const { return fRanked; }
  // The titles of the categories above a ranked hit, from the top, joined
  // by " > "; empty at the top level.
  QString CategoryPath(qint64 aId) const { return fPaths.value(aId); }

  // Words at runs of white space, none empty.
  static QStringList SplitWords(const QString &aText);

private:
  void SizePageCache();
  bool AddParentChain(TSqlQuery &aNode, qint64 aId, QSet<qint64> &aClimbed);
  bool FillPaths();
  void Append(const TSearchRow &aRow);
  void Append(qint64 aId, qint64 aParentId, QByteArrayView aTolvId, QByteArrayView aTitle, int aKind);

  TdmTolvRec &fDb;
  TSearchRows fList;
  mutable QVector<TSearchRow> fRows; // List() as full rows, when asked
  mutable bool fRowsBuilt = false;
  textmatch::TBitmap fListed; // the ids in fRows
  QString fError;
  bool fCancelled = false;
  bool fRanked = false;
  int fRankedTotal = 0;
  QHash<qint64, QString> fPaths; // ranked hit -> its category path
};

} // namespace vlk
