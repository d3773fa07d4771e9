#pragma once
// Helpers shared by the units of the recipe database module.
#include "model/classRecipe.h"
#include "storage/datamoduleUniSQLiteBase.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>

namespace vlk::tolvrecimpl {

// SQLite's UPPER folds only A to Z; fold the same way so both sides agree.
QString FoldAscii(const QString &aText);

// A stored date: text "yyyy-mm-dd hh:nn:ss" (or another ISO form), the
// number 0 (no date) or a day count since 30 December 1899. Null: no date.
QDateTime StoredDateTime(const TSqlQuery &aQuery, int aCol);
// The same as a date and a time of no zone; false for no date.
bool StoredDateParts(const TSqlQuery &aQuery, int aCol, QDate &aDate, QTime &aTime);
// A date worth writing: valid and after the zero date (30 December 1899 00:00).
bool IsSetDate(const QDateTime &aValue);
// The stored text of a date, or 0 for no date.
QVariant DateParam(const QDateTime &aValue);

// A string list as one stored text, each line followed by CR LF (read back
// with TextToLines of the page renderer).
QString LinesToText(const QStringList &aLines);

// The columns of a recipe row (with its parent's title) and of an
// ingredient line, and readers that fill an object from such a row.
extern const QString kRecipeRowSelect;
extern const QString kIngredientRowSelect;
void ReadRecipeRow(TTolvaneRecipe &aRecipe, const TSqlQuery &aQuery);
void ReadIngredientRow(TTolvaneRecipe &aRecipe, const TSqlQuery &aQuery);

} // namespace vlk::tolvrecimpl
