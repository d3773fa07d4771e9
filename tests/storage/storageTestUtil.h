#pragma once
// Helpers of the storage tests: temporary folders, raw access to files
// without the modules, and the scripted error list.
#include "qstringPrint.h"
#include "scriptedUi.h"
#include "storage/datamoduleUniSQLiteBase.h"
#include "testFiles.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

namespace storagetest {

inline const QString kTestKey = QStringLiteral("V2TolvKey!");

using tolvtest::FileBytes;

inline bool StartsWithPlainHeader(const QString &aFile) {
  return FileBytes(aFile).startsWith(QByteArray("SQLite format 3\0", 16));
}

// A raw connection (RAII) for setting up and inspecting files; an empty key
// means a plain file.
class TRawDb {
public:
  explicit TRawDb(const QString &aFile, const QString &aKey = {}) {
    sqlite3_open_v2(QFile::encodeName(aFile).constData(), &fDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    nullptr);
    if (!aKey.isEmpty()) {
      const QByteArray k = aKey.toUtf8();
      sqlite3_key_v2(fDb, "main", k.constData(), int(k.size()));
    }
  }
  ~TRawDb() { sqlite3_close(fDb); }
  TRawDb(const TRawDb &) = delete;
  TRawDb &operator=(const TRawDb &) = delete;

  // Runs statements; fails the test on an error.
  void Exec(const QString &aSql) {
    char *msg = nullptr;
    const int rc = sqlite3_exec(fDb, aSql.toUtf8().constData(), nullptr, nullptr, &msg);
    EXPECT_EQ(rc, SQLITE_OK) << (msg ? msg : "") << " in: " << aSql.toStdString();
    sqlite3_free(msg);
  }
  // All rows, columns joined by "|"; rows in order.
  QStringList Rows(const QString &aSql, int *aRc = nullptr) {
    QStringList out;
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(fDb, aSql.toUtf8().constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK)
      rc = SQLITE_ROW;
    while (rc == SQLITE_ROW && (rc = sqlite3_step(st)) == SQLITE_ROW) {
      QStringList cols;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        cols << (t ? QString::fromUtf8(t) : QStringLiteral("NULL"));
      }
      out << cols.join('|');
    }
    sqlite3_finalize(st);
    if (aRc)
      *aRc = (rc == SQLITE_DONE) ? SQLITE_OK : rc;
    else
      EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(fDb) << " in: " << aSql.toStdString();
    return out;
  }
  QString Scalar(const QString &aSql) {
    const QStringList r = Rows(aSql);
    return r.isEmpty() ? QString() : r.first();
  }

private:
  sqlite3 *fDb = nullptr;
};

inline tolvtest::TScriptedUi &ScriptUi() { return tolvtest::TScriptedUi::Instance(); }
// Same; call it qualified (storagetest::Ui()) where vlk is also in use.
inline tolvtest::TScriptedUi &Ui() { return ScriptUi(); }

// What the shell does with storage messages: shows them (here: records
// them in the scripted UI).
inline void ShowStorageMessagesInScriptedUi() {
  vlk::TdmUniSQLiteBase::SetDefaultMessageSink([](vlk::TMessageKind aKind, const QString &aText) {
    (aKind == vlk::TMessageKind::Error ? ScriptUi().errors : ScriptUi().infos) << aText;
  });
}

// The same for the length of a test that has no fixture.
class TShownInScriptedUi {
public:
  TShownInScriptedUi() { ShowStorageMessagesInScriptedUi(); }
  ~TShownInScriptedUi() { vlk::TdmUniSQLiteBase::SetDefaultMessageSink(nullptr); }
  TShownInScriptedUi(const TShownInScriptedUi &) = delete;
  TShownInScriptedUi &operator=(const TShownInScriptedUi &) = delete;
};

// Base fixture: a fresh temporary folder and an empty message record.
class TStorageTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    ScriptUi().Reset();
    ShowStorageMessagesInScriptedUi();
  }
  void TearDown() override {
    vlk::TdmUniSQLiteBase::SetDefaultMessageSink(nullptr);
    ScriptUi().Reset();
  }
  QString Path(const QString &aName) const { return fDir.filePath(aName); }
  QStringList Errors() const { return ScriptUi().errors; }

  QTemporaryDir fDir;
};

} // namespace storagetest
