#pragma once
// The import of exchange files into the recipe database: each file is read
// whole, then stored in one transaction (the meal with its recipes and the
// new ingredients), so a file is imported entirely or not at all. Nothing
// here shows a dialog: messages come back in the result.
#include "exchange/xmlExchange.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace vlk {

class TdmTolvRec;

struct TImportResult {
  QString FileName;
  bool Imported = false;
  TExchangeKind Kind = TExchangeKind::None;
  QString Title;          // as stored (made unique)
  QString Error;          // why nothing was stored
  QStringList Warnings;   // read problems that did not stop the import
  QList<qint64> NewIDs;   // the recipes and documents stored, then the meal
};

class TXmlImporter {
public:
  explicit TXmlImporter(TdmTolvRec &aDb) : fDb(aDb) {}

  // The time the "Imported on" notes name; now when not set.
  void SetNow(const QDateTime &aNow) { fNow = aNow; }
  // "Imported on 05 OCT 2012 14:30".
  static QString ImportedOnText(const QDateTime &aWhen);

  TImportResult ImportFile(const QString &aFileName, qint64 aCategoryID);
  TImportResult ImportBytes(const QByteArray &aBytes, qint64 aCategoryID);
  TImportResult ImportElement(const TXmlElement &aRoot, qint64 aCategoryID);

private:
  // aAlsoTaken: a title not stored yet that the recipe must not take.
  bool StoreRecipe(TTolvaneRecipe &aRecipe, const QString &aNote, TImportResult &aResult,
                   const QString &aAlsoTaken = {});
  bool MatchIngredients(TTolvaneRecipe &aRecipe, TImportResult &aResult);
  QDateTime Now() const { return fNow.isValid() ? fNow : QDateTime::currentDateTime(); }

  TdmTolvRec &fDb;
  QDateTime fNow;
};

// One line per file for the closing report: what was imported, what was
// refused and why.
QString ImportSummary(const QList<TImportResult> &aResults);
// The same in parts: "N of M files imported.", the lines of the files taken
// (with their warnings), the lines of the files refused.
QString ImportCountLine(const QList<TImportResult> &aResults);
QStringList ImportedLines(const QList<TImportResult> &aResults);
QStringList RefusedLines(const QList<TImportResult> &aResults);

} // namespace vlk
