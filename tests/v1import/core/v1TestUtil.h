/*
 * Shared helpers for the version-1 import tests: FileHash compares whole files, Recipe fills a
 * fixture recipe with a derived Tolv_ID, TV1Scratch owns a temporary folder with v1, v2 and priv
 * subfolders plus a source and a destination module, and TDestReader opens the database that a
 * scratch produced. A test first writes a fixture into v1 with Write, then opens it with OpenV1 or
 * runs the whole conversion with Import, which opens the source itself when needed. SetUpDest is
 * the single place that sets the destination file, key and foreign keys, so TDestReader opens
 * exactly what Import wrote.
 */
#pragma once
// Shared helpers of the version-1 import tests: scratch folders, a small
// fixture builder and reads of the produced database.
#include "v1import/datamoduleTolvRecParadox.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "qstringPrint.h"
#include "v1Fixture.h"
#include "v1import/v1ImportRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tolvtest {

// SHA-256 of the whole file, or an empty array when the file cannot be opened, so two missing
// files hash equal.
inline QByteArray FileHash(const QString &aFile) {
  QFile f(aFile);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

inline TV1FixRecipe Recipe(int aID, const QString &aCookbook, int aCatID, const QString &aTitle) {
  TV1FixRecipe r;
  r.Recipe_ID = aID;
  r.Cookbook = aCookbook;
  r.Cat_ID = aCatID;
  r.Title = aTitle;
  // For example, Recipe(3, ...) gets the Tolv_ID "T-3".
  r.Tolv_ID = QStringLiteral("T-%1").arg(aID);
  return r;
}

// A scratch folder with the version-1 tables in "v1/" and the destination
// "v2/dest.db" (opened with a test key).
class TV1Scratch {
public:
  TV1Scratch() {
    // EXPECT rather than ASSERT, since a constructor cannot return early; priv is made so that
    // OpenV1 has a private folder to pass.
    EXPECT_TRUE(fTemp.isValid());
    QDir(fTemp.path()).mkpath(QStringLiteral("v1"));
    QDir(fTemp.path()).mkpath(QStringLiteral("v2"));
    QDir(fTemp.path()).mkpath(QStringLiteral("priv"));
  }
  QString Path(const QString &aName) const { return QDir(fTemp.path()).filePath(aName); }
  QString V1() const { return Path(QStringLiteral("v1")); }
  QString Dest() const { return Path(QStringLiteral("v2/dest.db")); }

  // A failed write puts its reason in the test output, and the result is returned so callers can
  // ASSERT on it.
  bool Write(const TV1Fixture &aFixture) {
    QString err;
    const bool ok = WriteV1Tables(V1(), aFixture, &err);
    EXPECT_TRUE(ok) << err.toStdString();
    return ok;
  }

  // Opens the version-1 tables; the result code of OpenDatabase.
  int OpenV1() { return fSource.OpenDatabase(V1(), V1(), Path(QStringLiteral("priv"))); }

  vlk::TV1ImportResult Import(const vlk::TV1ImportRun::TStep &aStep = {},
                              const vlk::TV1ImportRun::TKeepPartial &aKeepPartial = {}) {
    // Opens the source only when it is not yet connected, so a connection the test already made is
    // reused.
    if (!fSource.Connected()) {
      EXPECT_EQ(OpenV1(), 0) << fSource.ErrorText().toStdString();
    }
    // The destination module is set up again before every run.
    SetUpDest(fDest);
    vlk::TV1ImportRun run(fSource, fDest);
    return run.Run(aStep, aKeepPartial);
  }

  void SetUpDest(vlk::TdmTolvRec &aDb) const {
    aDb.SetDatabaseFile(Dest());
    aDb.SetPassword(QStringLiteral("test-key"));
    aDb.SetEnableForeignKeys(true);
  }

  vlk::TdmTolvRec_v1 &Source() { return fSource; }
  vlk::TdmTolvRec &DestModule() { return fDest; }

private:
  QTemporaryDir fTemp;
  vlk::TdmTolvRec_v1 fSource;
  vlk::TdmTolvRec fDest;
};

// Reads the produced database.
class TDestReader {
public:
  explicit TDestReader(const TV1Scratch &aScratch) {
    aScratch.SetUpDest(fDb);
    EXPECT_EQ(fDb.OpenDatabase(), 0);
  }
  ~TDestReader() { fDb.CloseDatabase(); }
  vlk::TdmTolvRec &Db() { return fDb; }

  QVariant Scalar(const QString &aSql, const QVariantList &aParams = {}) {
    // A query with no row gives an invalid QVariant, which toInt or toLongLong turn into 0.
    return fDb.FetchScalar(aSql, aParams).value_or(QVariant());
  }
  // One text per row, the columns joined by "|".
  QStringList Rows(const QString &aSql, const QVariantList &aParams = {}) {
    QStringList rows;
    vlk::TSqlQuery q(fDb, aSql, aParams);
    while (q.Next()) {
      QStringList cols;
      for (int i = 0; i < q.ColumnCount(); ++i) {
        const QVariant v = q.Value(i);
        // Doubles go through QString::number, so 2.0 prints "2" and 12.5 prints "12.5", but
        // 1234567.8901 becomes "1.23457e+06".
        cols << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString());
      }
      rows << cols.join(QLatin1Char('|'));
    }
    // A failed query is reported after the loop, so bad SQL shows up as a failure instead of
    // simply returning no rows.
    EXPECT_FALSE(q.Failed()) << q.ErrorText().toStdString();
    return rows;
  }
  // Returns 0 when no recipe has that title.
  qint64 IdOf(const QString &aTitle) { return Scalar(QStringLiteral("SELECT recipe_id FROM recipe WHERE recipe_title = ?"), {aTitle}).toLongLong(); }

private:
  vlk::TdmTolvRec fDb;
};

} // namespace tolvtest
