#pragma once
// The plain form of a search, for comparison: the title scan, the join over
// every ingredient line and the method scan, each word placed between quotes
// (so for plain words only), run one after the other with each id kept once.
#include "search/recipeSearch.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/datamoduleUniSQLiteBase.h"

#include <QSet>
#include <QStringList>

namespace searchtest {

inline QStringList PlainStatements(const vlk::TSearchCriteria &aCriteria, const QString &aKinds) {
  auto clause = [&](const QString &f, bool aMethod) {
    QStringList parts;
    auto words = [&](const QString &t, const char *op) {
      QStringList c;
      for (const QString &w : t.split(QLatin1Char(' ')))
        c << QStringLiteral("(%1 LIKE '%%2%')").arg(f, w);
      return QStringLiteral("(") + c.join(QLatin1String(op)) + QStringLiteral(")");
    };
    if (!aCriteria.AllWords.isEmpty())
      parts << QStringLiteral(" ") + words(aCriteria.AllWords, " AND ");
    if (!aCriteria.Phrase.isEmpty())
      parts << (aMethod ? QStringLiteral(" %1 LIKE '%%2%'") : QStringLiteral(" (%1 LIKE '%%2%')")).arg(f, aCriteria.Phrase);
    if (!aCriteria.AnyWords.isEmpty())
      parts << QStringLiteral(" ") + words(aCriteria.AnyWords, " OR ");
    return parts.join(QStringLiteral(" OR"));
  };
  const QString select = QStringLiteral("SELECT DISTINCT [recipe].[recipe_id], [recipe].[recipe_parent_id], "
                                        "[recipe].[recipe_tolv_id], [recipe].[recipe_title], [recipe].[recipe_type]");
  const QString tail = QStringLiteral(" AND ([recipe].[recipe_type] IN (%1)) ORDER BY [recipe].[recipe_parent_id] "
                                      "ASC, [recipe].[recipe_title] ASC")
                           .arg(aKinds);
  return {
      select + QStringLiteral(" FROM [recipe] WHERE (") + clause(QStringLiteral("[recipe].[recipe_title]"), false) +
          QStringLiteral(")") + tail,
      select +
          QStringLiteral(" FROM [ingredients] INNER JOIN [rec_ingr] ON [ingredients].[ingr_id] = [rec_ingr].[ingr_id] "
                         "INNER JOIN [recipe] ON [rec_ingr].[recipe_id] = [recipe].[recipe_id] WHERE (") +
          clause(QStringLiteral("[ingredients].[ingr_name]"), false) + QStringLiteral(")") + tail,
      select + QStringLiteral(" FROM [recipe] WHERE (") + clause(QStringLiteral("[recipe].[recipe_method]"), true) +
          QStringLiteral(")") + tail,
  };
}

// The rows of the statements in order, each id once; aError holds the first
// failure; aRawRows (when given) counts every row stepped.
inline QVector<vlk::TSearchRow> RunPlain(vlk::TdmTolvRec &aDb, const QStringList &aStatements, QString &aError,
                                         qint64 *aRawRows = nullptr) {
  QVector<vlk::TSearchRow> rows;
  QSet<qint64> seen;
  for (const QString &sql : aStatements) {
    vlk::TSqlQuery q(aDb, sql);
    while (q.Next()) {
      if (aRawRows)
        ++*aRawRows;
      if (!seen.contains(q.Int(0))) {
        seen.insert(q.Int(0));
        rows.append(vlk::TSearchRow{q.Int(0), q.Int(1), q.Text(2), q.Text(3), int(q.Int(4))});
      }
    }
    if (q.Failed() && aError.isEmpty())
      aError = q.ErrorText() + QStringLiteral("\n") + sql;
  }
  return rows;
}

} // namespace searchtest
