// The windows that hold data across the commands that replace the recipe
// file ("Restore From Backup", "Import v1 Data"): recipe tabs, meal tabs and
// the data viewer, in the real main window with every window kind
// registered. None may write what it read from the old file into the new one.
#include "../shell/programRunFixture.h"
#include "editing/editingRegistry.h"
#include "editing/unitFormTableViewer.h"
#include "editing/viewerGrid.h"
#include "meals/mealsRegistry.h"
#include "meals/unitFormMenu.h"
#include "qstringPrint.h"
#include "shell/dataViewerHook.h"
#include "shell/itemTabContent.h"
#include "shell/mainDataCommands.h"
#include "shell/unitAppConst.h"
#include "shell/unitFormTabs.h"
#include "storage/appConfig.h"
#include "testFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <functional>

namespace {

using vlk::TModalResult;

tolvtest::TScriptedUi &Ui() { return tolvtest::TScriptedUi::Instance(); }

QByteArray Hash(const QString &aFile) {
  return QCryptographicHash::hash(tolvtest::FileBytes(aFile), QCryptographicHash::Sha256).toHex();
}

// Every title of recipes and meals, in id order with the id.
QStringList Titles(vlk::TdmTolvRec &aDb) {
  QStringList t;
  vlk::TSqlQuery q(aDb, QStringLiteral("SELECT recipe_id, recipe_title FROM recipe WHERE recipe_type IN (1, 3) "
                                       "ORDER BY recipe_id"));
  while (q.Next())
    t << QString::number(q.Int(0)) + QLatin1Char(' ') + q.Text(1);
  return t;
}

class DataHandOver : public shelltest::TProgramRun {
protected:
  void SetUp() override {
    const TDataModules modules{nullptr, &sys, &rec};
    RegisterEditingWindows(modules);
    RegisterMealWindows(modules);
    TProgramRun::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(QDir(Root("")).mkpath("backups"));
    window->DataCommands->SetClock([] { return QDateTime(QDate(2013, 3, 5), QTime(14, 32, 1)); });
    soup = shelltest::SaveRecipe(rec, "Lentil soup");
    vlk::TTolvaneRecipeMenu m;
    m.Title = "Tuesday Lunch";
    m.Yield = 40;
    auto *member = new vlk::TTolvaneRecipe;
    member->SetRecipeID(soup);
    member->SetYield(40);
    m.Recipes().Add(member);
    ASSERT_TRUE(rec.SaveMeal(m));
    meal = m.MenuID;
  }
  void TearDown() override {
    Ui().answers.clear();
    if (TfrmTableViewer *v = Viewer()) {
      v->RecipeModel().Cancel();
      delete v;
    }
    if (window)
      window->Tabs()->CloseAllTabs(true);
    TProgramRun::TearDown();
    RegisterItemTabKinds();
    RegisterDataViewer({});
    for (int kind : {TAB_MENU_ID, TAB_MENUEVENT_ID, TAB_CALENDAR_ID})
      RegisterTabKind(kind, {});
  }
  TfrmTableViewer *Viewer() const { return window ? window->findChild<TfrmTableViewer *>() : nullptr; }
  QString Backups(const QString &aFile) const { return Root("backups/") + aFile; }

  // A converted file as the converter leaves it: its recipe and meal have
  // the ids the open windows show, with other titles.
  QString Converted() {
    const QString f = Root("converted.db");
    if (!QFileInfo::exists(f)) {
      vlk::TdmTolvRec conv;
      conv.SetDatabaseFile(f);
      conv.SetPassword(vlk::DatabaseKey());
      conv.SetEnableForeignKeys(true);
      EXPECT_EQ(conv.OpenDatabase(), 0);
      EXPECT_EQ(shelltest::SaveRecipe(conv, "Version one stew"), soup);
      vlk::TTolvaneRecipeMenu m;
      m.Title = "Version one supper";
      EXPECT_TRUE(conv.SaveMeal(m));
      EXPECT_EQ(m.MenuID, meal);
      conv.CloseDatabase();
    }
    return f;
  }
  void UseConverter() {
    const QString script = Root("importer.sh");
    tolvtest::WriteFileBytes(script, ("#!/bin/sh\ncp '" + Converted() + "' '" + Data("db_tmp.db") + "'\n").toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    window->DataCommands->SetImporter(script, {});
  }

  qint64 soup = 0;
  qint64 meal = 0;
};

// A window left with an unsaved edit of an object read from the file; the
// close question it asks.
struct TOpenWindow {
  const char *name;
  std::function<void()> open;
  const char *question;
};

TEST_F(DataHandOver, WindowsWithDataAreClosedAfterTheirQuestionsBeforeTheFileIsReplaced) {
  const QString backup = Backups("tolv_rec_data_BU_20130305_143201.db");
  Ui().fileNames.push_back(backup);
  ASSERT_TRUE(window->DataCommands->BackupData(true)) << Ui().errors.join('\n').toStdString();
  const QStringList backedUp = Titles(rec);
  UseConverter();
  Ui().Reset();

  const QList<TOpenWindow> windows = {
      {"recipe tab",
       [this] {
         TfrmTabs *tabs = window->Tabs();
         ASSERT_GE(tabs->NewTab(nullptr, TAB_RECIPE_ID, soup, 0, {}, true), 0);
         TTabContent *c = tabs->Page(tabs->ActiveIndex())->Content();
         c->Item()->SetTitle("Stale soup");
         c->MarkNeedsSave(true);
       },
       "Lentil soup has changed.  Would you like to save it?"},
      {"meal tab",
       [this] {
         TfrmTabs *tabs = window->Tabs();
         ASSERT_GE(tabs->NewTab(nullptr, TAB_MENU_ID, meal, 0, {}, true), 0);
         auto *form = qobject_cast<TfrmMenu *>(tabs->Page(tabs->ActiveIndex())->Content()->Widget());
         ASSERT_NE(form, nullptr);
         form->editTitle->setText("Stale lunch");
         QCoreApplication::sendPostedEvents(); // the tab's caption follows
       },
       "Stale lunch has changed.  Would you like to save it?"},
      {"data viewer",
       [this] {
         window->actionDataViewer->trigger();
         TfrmTableViewer *v = Viewer();
         ASSERT_NE(v, nullptr);
         TRecipeViewerModel &m = v->RecipeModel();
         ASSERT_TRUE(m.setData(m.index(0, 1), "Stale soup", Qt::EditRole));
       },
       "Would you like to save the changes to the current Recipe?"},
  };
  struct TCommand {
    const char *name;
    std::function<bool()> run; // with its own questions answered
    QStringList after;                       // the titles the new file holds
  };
  const QList<TCommand> commands = {
      {"restore",
       [&] {
         Ui().answers.push_front(TModalResult::Yes);
         Ui().fileNames.push_back(backup);
         return window->DataCommands->RestoreFromBackup();
       },
       backedUp},
      {"version-1 import",
       [this] {
         Ui().answers.push_front(TModalResult::No); // no backup first
         return window->DataCommands->ImportV1Data();
       },
       {QString::number(soup) + " Version one stew", QString::number(meal) + " Version one supper"}},
  };
  for (const TCommand &c : commands)
    for (const TOpenWindow &w : windows) {
      SCOPED_TRACE(std::string(c.name) + ", " + w.name);
      // Cancel at the window's question: nothing replaced, the edit still there.
      Ui().Reset();
      ASSERT_NO_FATAL_FAILURE(w.open());
      const QByteArray before = Hash(Data("tolv_rec_data.db"));
      const QStringList titles = Titles(rec);
      Ui().answers.push_back(TModalResult::Cancel);
      EXPECT_FALSE(c.run());
      EXPECT_TRUE(Ui().questions.contains(w.question)) << Ui().questions.join('\n').toStdString();
      EXPECT_TRUE(Ui().answers.empty());
      EXPECT_EQ(Hash(Data("tolv_rec_data.db")), before);
      EXPECT_EQ(Titles(rec), titles);
      EXPECT_EQ(window->Tabs()->TabCount() + (Viewer() ? 1 : 0), 1) << "the window stays";

      // No: the window goes unsaved, then the file is replaced; a save from
      // it can no longer reach the new file.
      Ui().Reset();
      Ui().answers.push_back(TModalResult::No);
      EXPECT_TRUE(c.run()) << Ui().errors.join('\n').toStdString();
      EXPECT_TRUE(Ui().answers.empty());
      EXPECT_TRUE(Ui().errors.isEmpty()) << Ui().errors.join('\n').toStdString();
      EXPECT_EQ(window->Tabs()->TabCount(), 0);
      EXPECT_EQ(Viewer(), nullptr);
      window->Tabs()->SaveAll();
      QCoreApplication::sendPostedEvents();
      EXPECT_EQ(Titles(rec), c.after);
    }
}

} // namespace
