#pragma once
// The word index of recipes and documents (title, ingredient names, method)
// that ranked searches read. It exists only once a ranked search asked for
// it. Triggers on the recipe, line and catalogue tables note every recipe a
// write touches, inside that write's transaction (a rollback takes the note
// back); the index takes the noted recipes in before it is read, so it always
// answers as a fresh build would.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>
#include <span>

namespace vlk {

class TdmUniSQLiteBase;

class TRecipeSearchIndex {
public:
  explicit TRecipeSearchIndex(TdmUniSQLiteBase &aDb) : fDb(aDb) {}

  // Columns of the index, in this order.
  enum TColumn { colTitle, colIngredients, colMethod, kColumnCount };

  // Told how many noted recipes are done of how many; false cancels (what
  // was done stays, and the next call goes on from there).
  using TProgress = std::function<bool(int aDone, int aTotal)>;

  // Whether the index tables exist; false after an error too (ErrorText).
  bool Exists();
  // Recipes noted but not yet taken in; -1 after an error.
  int Pending();
  // Creates the index when missing (noting every recipe), then takes the
  // noted recipes in, in batches of their own transactions. False when
  // cancelled (Cancelled()) or failed (ErrorText).
  bool Update(const TProgress &aProgress = {});
  // Drops the index and builds it again from the recipes; nothing to do
  // when it does not exist.
  bool Rebuild(const TProgress &aProgress = {});
  bool Drop();

  // Tells aRow of every recipe or document matching the index expression
  // aMatch (bound, never spliced) with its matchinfo('pcy') numbers,
  // valid during the call. The index must be up to date.
  using TMatchRow = std::function<void(qint64 aId, const quint32 *aInfo, int aCount)>;
  bool Match(const QString &aMatch, const TMatchRow &aRow);

  // aText as index tokens between double quotes, every character that is
  // not a letter or digit made a separator: nothing the user types is
  // taken as query syntax. Empty when aText has no token; a trailing "*"
  // asks for the last token as a prefix.
  static QString QuotedPhrase(const QString &aText, bool aPrefix);

  // What the index holds for recipe aId (title, ingredients, method); for
  // comparisons with a fresh build. Empty when it holds nothing.
  QStringList Stored(qint64 aId);
  // Every docid in the index, ascending.
  QVector<qint64> StoredIds();

  bool Cancelled() const { return fCancelled; }
  const QString &ErrorText() const { return fError; }

private:
  bool Create();
  // The statements in one transaction, all or none.
  bool RunAll(std::span<const char *const> aStatements);
  bool TakeInBatch(int aMax, int &aDone);
  bool Fail(const QString &aError);

  TdmUniSQLiteBase &fDb;
  bool fCancelled = false;
  QString fError;
};

} // namespace vlk
