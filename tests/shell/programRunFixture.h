#pragma once
// The main window over a private data folder, configuration and temp
// folder, with a way to store recipes into its database.
#include "model/classRecipe.h"
#include "scopedEnv.h"
#include "scriptedUi.h"
#include "shell/unitFormMainRibbon.h"
#include "storage/datamoduleSkins.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace shelltest {

// A saved recipe of category 1; its id.
inline qint64 SaveRecipe(vlk::TdmTolvRec &aDb, const QString &aTitle) {
  vlk::TTolvaneRecipe r;
  r.SetRecipeType(vlk::rtRecipe);
  r.SetCategoryID(1);
  r.SetTitle(aTitle);
  r.SetYield(100);
  r.SetNeedToSave(true);
  EXPECT_TRUE(aDb.SaveRecipe(r, 1)) << aTitle.toStdString();
  return r.RecipeID();
}

class TProgramRun : public ::testing::Test {
protected:
  void SetUp() override {
    tolvtest::TScriptedUi::Instance().Reset();
    ASSERT_TRUE(fRoot.isValid());
    fEnv.PointProgramInto(fRoot.path());
    ASSERT_NO_FATAL_FAILURE(Start());
  }
  // Nothing of the run outlives the test: window, modules' files, environment.
  void TearDown() override {
    window.reset();
    fEnv.Restore();
    tolvtest::TScriptedUi::Instance().Reset();
  }
  void Start() {
    window = std::make_unique<TfrmMainRibbon>(TDataModules{&fSkins, &sys, &rec});
    ASSERT_TRUE(window->DatabasesOpen) << tolvtest::TScriptedUi::Instance().errors.join('\n').toStdString();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::sendPostedEvents();
  }
  // A path in the run's folder, and one in its data folder.
  QString Root(const QString &aName) const { return fRoot.filePath(aName); }
  QString Data(const QString &aFile) const { return fRoot.filePath("pdd/Data/") + aFile; }

  vlk::TdmSystem sys;
  vlk::TdmTolvRec rec;
  std::unique_ptr<TfrmMainRibbon> window;

private:
  QTemporaryDir fRoot;
  tolvtest::TScopedEnv fEnv;
  vlk::TdmSkins fSkins;
};

} // namespace shelltest
