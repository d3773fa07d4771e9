// The options dialog driven as a user: keys and clicks on the real dialog,
// then what the settings store holds.
#include "scratchKitchen.h"
#include "scriptedUi.h"
#include "shell/unitFormMainRibbon.h"
#include "shell/unitFormOptions.h"
#include "shell/unitFormTabs.h"
#include "storage/datamoduleSkins.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

using namespace vlk::sysdata;

// The eight options these tests compare before and after the dialog. Stored reads only these names
// from the system section, so a value under any other name is checked with its own fetch.
const QStringList kOptionNames{kBackupLocation,  kDataCleanOnExit, kOverrideYield, kOverrideYieldEnabled,
                               kOverrideMetric,  kUpdateAutoCheck, kUpdateDays,    kDefaultUnitName};

// Each test gets its own scratch kitchen and a reset scripted UI, so stored rows, queued answers
// and recorded errors do not carry over between tests.
class OptionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(kitchen.OpenKitchen());
    // The error checks at the end of several tests depend on the error list starting empty here.
    tolvtest::TScriptedUi::Instance().Reset();
  }

  // Waits until the dialog is exposed, because the focus and visibility checks that follow would
  // fail on a window that has not been shown yet. Assigning a new dialog to dlg destroys any
  // earlier one first.
  void Open() {
    dlg = std::make_unique<TfrmOptions>(kitchen.sys);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  }
  // Closes as the user does and destroys the dialog (the layout is written then).
  void Close(QPushButton *TfrmOptions::*aButton) {
    // The pointer-to-member picks the button from the live dialog, so one helper serves both OK
    // and Cancel, and the click goes through the button's real mouse handling.
    QTest::mouseClick(dlg.get()->*aButton, Qt::LeftButton);
    dlg.reset();
  }
  // The cast is unchecked; it relies on Page returning the environment page for PageEnvironment.
  TfrmOptionsEnvironment *Env() const {
    return static_cast<TfrmOptionsEnvironment *>(dlg->Page(TfrmOptions::PageEnvironment));
  }
  TfrmOptionsData *DataPage() const { return static_cast<TfrmOptionsData *>(dlg->Page(TfrmOptions::PageData)); }
  // Moves through the page list with the keyboard.
  void KeyToPage(int aPage) {
    dlg->tlOptions->setFocus();
    // Down moves from the environment entry to the data entry and Up moves back, which matches a
    // list with the environment page above the data page.
    QTest::keyClick(dlg->tlOptions, aPage == TfrmOptions::PageData ? Qt::Key_Down : Qt::Key_Up);
  }
  void TypeInto(QWidget *aField, const QString &aText) {
    aField->setFocus();
    // Ctrl+A selects the current text, so the typed characters replace it instead of being
    // appended; for example, typing 60 into a spin box holding 100 leaves 60.
    QTest::keyClick(aField, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(aField, aText);
  }
  // Comparing two of these maps with == checks all eight options at once, as the OK and Cancel
  // tests do.
  std::map<QString, QString> Stored() {
    std::map<QString, QString> m;
    for (const QString &n : kOptionNames)
      m[n] = kitchen.sys.FetchSysData(kSystem, n).Value;
    return m;
  }
  void Store(const QString &aName, const QString &aValue) {
    // Reads the option before updating it. In a fresh kitchen the option has no row (ID 0), and
    // the update is asserted to succeed.
    kitchen.sys.fetchSetting(kSystem, aName);
    ASSERT_TRUE(kitchen.sys.UpdateSysDataValue(kSystem, aName, aValue));
  }

  tolvtest::TScratchKitchen kitchen;
  std::unique_ptr<TfrmOptions> dlg;
};

TEST_F(OptionsTest, OkWithoutChangesInsertsFirstReadRowsAndWritesTheSameValues) {
  // No option row exists before the dialog opens; the check at 589 shows that opening the dialog
  // created them.
  for (const QString &n : kOptionNames)
    ASSERT_EQ(kitchen.sys.FetchSysData(kSystem, n).ID, 0) << n.toStdString();
  ASSERT_NO_FATAL_FAILURE(Open());
  // The first page shows and the page list has the keyboard.
  EXPECT_TRUE(Env()->isVisible());
  EXPECT_FALSE(DataPage()->isVisible());
  EXPECT_TRUE(dlg->tlOptions->hasFocus());
  const auto afterRead = Stored();
  for (const QString &n : kOptionNames)
    EXPECT_NE(kitchen.sys.FetchSysData(kSystem, n).ID, 0) << n.toStdString();
  EXPECT_EQ(afterRead.at(kDataCleanOnExit), "1");
  EXPECT_EQ(afterRead.at(kUpdateDays), "7");
  EXPECT_EQ(afterRead.at(kOverrideYield), "100");
  EXPECT_EQ(Env()->editAutoUpdateDays->value(), 7);
  EXPECT_TRUE(Env()->rbUS->isChecked());
  Close(&TfrmOptions::btnOK);
  // OK with nothing changed writes back exactly the values the dialog read.
  EXPECT_EQ(Stored(), afterRead);
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors.isEmpty());
}

TEST_F(OptionsTest, UntickingAutoUpdateStoresZeroThereOnly) {
  // Storing 0 beforehand lets the check at 612 show that OK kept the value the user had instead of
  // writing the default of 1.
  ASSERT_NO_FATAL_FAILURE(Store(kDataCleanOnExit, "0"));
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(Env()->chkAutoUpdate->isChecked());
  // The click lands 4 pixels in, at mid-height, on the box itself, so it toggles the check box the
  // way a user's click would.
  QTest::mouseClick(Env()->chkAutoUpdate, Qt::LeftButton, {}, QPoint(4, Env()->chkAutoUpdate->height() / 2));
  EXPECT_FALSE(Env()->editAutoUpdateDays->isEnabled());
  const auto before = Stored();
  Close(&TfrmOptions::btnOK);
  // Only the auto-check flag differs afterwards; the days value stays as it was read, even though
  // its field is now disabled.
  auto expected = before;
  expected[kUpdateAutoCheck] = "0";
  EXPECT_EQ(Stored(), expected);
  EXPECT_EQ(kitchen.sys.FetchSysData(kSystem, kDataCleanOnExit).Value, "0");
}

TEST_F(OptionsTest, EditsSurvivePageSwitchesAndOkStoresThem) {
  ASSERT_NO_FATAL_FAILURE(Open());
  TypeInto(Env()->editUnitName, "Pans");
  QTest::mouseClick(Env()->rbMetric, Qt::LeftButton, {}, QPoint(4, Env()->rbMetric->height() / 2));
  KeyToPage(TfrmOptions::PageData);
  ASSERT_TRUE(DataPage()->isVisible());
  EXPECT_FALSE(Env()->isVisible());
  // Unticking auto vacuum on the data page is what makes DataCleanOnExit read "0" at 636.
  QTest::mouseClick(DataPage()->chkAutoVacuum, Qt::LeftButton, {}, QPoint(4, DataPage()->chkAutoVacuum->height() / 2));
  // The folder chooser starts at the field's text; its answer lands there.
  tolvtest::TScriptedUi::Instance().fileNames.push_back(kitchen.Path("backups"));
  // The button consumes the single folder answer queued just before it.
  QTest::mouseClick(DataPage()->btnBackup, Qt::LeftButton);
  KeyToPage(TfrmOptions::PageEnvironment);
  ASSERT_TRUE(Env()->isVisible());
  EXPECT_EQ(Env()->editUnitName->text(), "Pans");
  EXPECT_TRUE(Env()->rbMetric->isChecked());
  KeyToPage(TfrmOptions::PageData);
  EXPECT_FALSE(DataPage()->chkAutoVacuum->isChecked());
  Close(&TfrmOptions::btnOK);
  const auto s = Stored();
  EXPECT_EQ(s.at(kDefaultUnitName), "Pans");
  EXPECT_EQ(s.at(kOverrideMetric), "1");
  EXPECT_EQ(s.at(kDataCleanOnExit), "0");
  // Separators are normalised so the comparison also holds with native backslashes; the stored
  // folder ends with a slash.
  EXPECT_EQ(QDir::fromNativeSeparators(s.at(kBackupLocation)), kitchen.Path("backups") + "/");
}

TEST_F(OptionsTest, CancelStoresOnlyTheLayout) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const auto before = Stored();
  TypeInto(Env()->editUnitName, "Trays");
  QTest::mouseClick(Env()->chkYieldOverride, Qt::LeftButton, {}, QPoint(4, Env()->chkYieldOverride->height() / 2));
  KeyToPage(TfrmOptions::PageData);
  QTest::mouseClick(DataPage()->chkAutoVacuum, Qt::LeftButton, {}, QPoint(4, DataPage()->chkAutoVacuum->height() / 2));
  dlg->resize(760, 580);
  dlg->splitterBase->setSizes({250, 510});
  QCoreApplication::processEvents();
  // Cancel drops every edit, but destroying the dialog still writes its size, maximised flag and
  // splitter position.
  Close(&TfrmOptions::btnCancel);
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(kitchen.sys.fetchSysDataValue(kfrmOptions, kWidth, "", false), "760");
  EXPECT_EQ(kitchen.sys.fetchSysDataValue(kfrmOptions, kHeight, "", false), "580");
  EXPECT_EQ(kitchen.sys.fetchSysDataValue(kfrmOptions, kMaxed, "", false), "0");
  EXPECT_EQ(kitchen.sys.fetchSysDataValue(kfrmOptions, kSplitterBasePosition, "", false), "250");
  // The next dialog opens as this one was left.
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(dlg->size(), QSize(760, 580));
  EXPECT_EQ(dlg->splitterBase->sizes().value(0), 250);
}

TEST_F(OptionsTest, ResetSetsTheDefaultYieldWhileTheFieldIsDisabled) {
  ASSERT_NO_FATAL_FAILURE(Store(kOverrideYield, "250"));
  ASSERT_NO_FATAL_FAILURE(Open());
  // The yield is stored as 250 but the override flag is not set, so the box starts unticked and
  // the field disabled.
  ASSERT_FALSE(Env()->chkYieldOverride->isChecked());
  EXPECT_EQ(Env()->editYieldOverride->value(), 250);
  EXPECT_FALSE(Env()->editYieldOverride->isEnabled());
  EXPECT_EQ(Env()->btnResetYield->toolTip(), "Reset the Yield Override back to its default");
  QTest::mouseClick(Env()->btnResetYield, Qt::LeftButton);
  // Reset writes 100 into the field even though the field stays disabled.
  EXPECT_EQ(Env()->editYieldOverride->value(), 100);
  EXPECT_FALSE(Env()->editYieldOverride->isEnabled());
  // Ticking the box enables the field with the value ready.
  QTest::mouseClick(Env()->chkYieldOverride, Qt::LeftButton, {}, QPoint(4, Env()->chkYieldOverride->height() / 2));
  EXPECT_TRUE(Env()->editYieldOverride->isEnabled());
  TypeInto(Env()->editYieldOverride, "60");
  Close(&TfrmOptions::btnOK);
  EXPECT_EQ(kitchen.sys.FetchSysData(kSystem, kOverrideYield).Value, "60");
  EXPECT_EQ(kitchen.sys.FetchSysData(kSystem, kOverrideYieldEnabled).Value, "1");
}

// A stored integer option that cannot be read opens the dialog with its
// default, named in the dialog; OK stores the default.
TEST_F(OptionsTest, UnreadableIntegerOptionsOpenWithTheDefaultAndAreNamed) {
  // Each row stores a yield and a day count, then gives the values the dialog shows and the names
  // it reports as reset. For example, "1e3" and "0" are both rejected, so the dialog shows 100 and
  // 7 and names both options. The last row holds valid values, so nothing is named.
  const struct {
    const char *yield, *days;
    int shownYield, shownDays;
    QStringList named;
  } cases[] = {
      {"abc", "7", 100, 7, {kOverrideYield}},
      {"80", "7.5", 80, 7, {kUpdateDays}},
      {"1e3", "0", 100, 7, {kOverrideYield, kUpdateDays}},
      {"80", "12", 80, 12, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.yield) + " / " + c.days);
    ASSERT_NO_FATAL_FAILURE(Store(kOverrideYield, c.yield));
    ASSERT_NO_FATAL_FAILURE(Store(kUpdateDays, c.days));
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Env()->editYieldOverride->value(), c.shownYield);
    EXPECT_EQ(Env()->editAutoUpdateDays->value(), c.shownDays);
    // The reset label is visible only when at least one option fell back to its default.
    EXPECT_EQ(dlg->lblReset->isVisible(), !c.named.isEmpty());
    for (const QString &n : {kOverrideYield, kUpdateDays})
      EXPECT_EQ(dlg->lblReset->text().contains(n), c.named.contains(n)) << n.toStdString();
    Close(&TfrmOptions::btnOK);
    // OK stores the value that was shown, so an unreadable entry is replaced by its default.
    EXPECT_EQ(kitchen.sys.FetchSysData(kSystem, kOverrideYield).Value, QString::number(c.shownYield));
    EXPECT_EQ(kitchen.sys.FetchSysData(kSystem, kUpdateDays).Value, QString::number(c.shownDays));
  }
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors.isEmpty());
}

// The ribbon command: modal through the UI service; after OK the metric
// display reaches the open tabs and cleaning on exit every open database.
TEST_F(OptionsTest, RibbonCommandAppliesMetricAndCleaningAfterOkOnly) {
  // The kitchen is closed because this test builds the whole main window on its own private folder
  // through env.
  kitchen.CloseKitchen();
  QTemporaryDir root;
  tolvtest::TScopedEnv env;
  env.PointProgramInto(root.path());
  vlk::TdmSkins skins;
  vlk::TdmSystem sys;
  vlk::TdmTolvRec rec;
  auto window = std::make_unique<TfrmMainRibbon>(TDataModules{&skins, &sys, &rec});
  ASSERT_TRUE(window->DatabasesOpen);
  ASSERT_TRUE(window->actionOptionsOptions->isEnabled());
  ASSERT_FALSE(window->UseMetric());
  ASSERT_TRUE(rec.AutoVacuum());
  auto &ui = tolvtest::TScriptedUi::Instance();
  // Builds a script that the scripted UI runs in place of the modal dialog. It changes the same
  // two settings every time and only chooses whether to accept; the returned result code stands
  // for the dialog's answer.
  const auto choose = [](bool aAccept) {
    return [aAccept](QDialog *aDialog) {
      auto *d = qobject_cast<TfrmOptions *>(aDialog);
      EXPECT_NE(d, nullptr);
      if (!d)
        return 0;
      auto *env = static_cast<TfrmOptionsEnvironment *>(d->Page(TfrmOptions::PageEnvironment));
      env->rbMetric->setChecked(true);
      d->tlOptions->setCurrentItem(d->tlOptions->topLevelItem(TfrmOptions::PageData));
      static_cast<TfrmOptionsData *>(d->Page(TfrmOptions::PageData))->chkAutoVacuum->setChecked(false);
      if (aAccept)
        d->accept();
      else
        d->reject();
      return d->result();
    };
  };
  ui.dialogScripts.push_back(choose(false));
  window->actionOptionsOptions->trigger();
  // After a reject, neither change took effect, even though both controls were changed.
  EXPECT_FALSE(window->UseMetric());
  EXPECT_TRUE(rec.AutoVacuum());
  ui.dialogScripts.push_back(choose(true));
  window->actionOptionsOptions->trigger();
  EXPECT_TRUE(window->UseMetric());
  ASSERT_NE(window->Tabs(), nullptr);
  EXPECT_TRUE(window->Tabs()->UseMetric());
  // After OK, cleaning on exit is switched off in the system and recipe stores; the skins store is
  // checked only once WeGotSkins shows it was opened.
  EXPECT_FALSE(sys.AutoVacuum());
  EXPECT_FALSE(rec.AutoVacuum());
  ASSERT_TRUE(window->WeGotSkins);
  EXPECT_FALSE(skins.AutoVacuum());
  // Both queued scripts were used up, one by each trigger.
  EXPECT_TRUE(ui.dialogScripts.empty());
  window.reset();
}

} // namespace
