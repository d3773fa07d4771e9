#include "storage/datamoduleSkins.h"
#include "storage/appConfig.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/datamoduleUniSQLiteBase.h"
#include "scopedEnv.h"
#include "scriptedUi.h"
#include "shell/unitCommandTips.h"
#include "shell/unitFileIOUtils.h"
#include "shell/unitFormMainRibbon.h"
#include "shell/unitFormTabs.h"
#include "shell/unitHtmlView.h"
#include "shell/unitRecipeList.h"
#include "shell/unitRibbon.h"
#include "model/unitVLKMessages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QMenu>
#include <QLocale>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>
#include <memory>

namespace {

QByteArray Head(const QString &aFile) {
  QFile f(aFile);
  return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
}

// A program run against a private data folder, configuration and temp folder.
class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    env.PointProgramInto(root.path());
    tolvtest::TScriptedUi::Instance().Reset();
  }
  void TearDown() override {
    window.reset();
    env.Restore();
  }
  void Start() {
    window = std::make_unique<TfrmMainRibbon>(TDataModules{&skins, &sys, &rec});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::sendPostedEvents();
  }
  QString Data(const char *aFile) const { return root.filePath("pdd/Data/") + aFile; }
  // The settings store of the closed program, opened to look at.
  void OpenSettings(vlk::TdmSystem &aCheck) {
    aCheck.SetDatabaseFile(Data("appsys.db"));
    aCheck.SetPassword(vlk::DatabaseKey());
    ASSERT_EQ(aCheck.OpenDatabase(), 0);
  }

  QTemporaryDir root;
  tolvtest::TScopedEnv env;
  vlk::TdmSkins skins;
  vlk::TdmSystem sys;
  vlk::TdmTolvRec rec;
  std::unique_ptr<TfrmMainRibbon> window;
};

TEST_F(MainWindowTest, FirstStartCreatesEncryptedFilesSettingsAndTempAndCloseCleansUp) {
  // A temp folder left over from a crashed run is ours and gets emptied.
  const QString stale = root.filePath("tmp/tolv_temp/");
  ASSERT_FALSE(PrepareTempFolder(stale, QString()).isEmpty());
  QFile leftover(stale + "old.html");
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
  leftover.close();

  Start();
  EXPECT_TRUE(window->DatabasesOpen);
  for (const char *sub : {"pdd/Data", "pdd/Logos", "pdd/Templates"})
    EXPECT_TRUE(QFileInfo(root.filePath(sub)).isDir()) << sub;
  for (const char *t : {"Recipe_Template_0.html", "Document_Template_0.html",
                        "MealInfo_Template_0.html", "MealIngr_Template_0.html"})
    EXPECT_TRUE(QFileInfo::exists(root.filePath("pdd/Templates/") + t)) << t;
  for (const char *db : {"appsys.db", "tolv_rec_data.db", "skins.db"}) {
    ASSERT_TRUE(QFileInfo::exists(Data(db))) << db;
    EXPECT_FALSE(Head(Data(db)).startsWith("SQLite format 3")) << db;
  }
  EXPECT_EQ(window->tmpDirectory, stale);
  EXPECT_FALSE(QFileInfo::exists(stale + "old.html"));
  // The skins file was built from the skins the program ships.
  EXPECT_FALSE(window->cbTheme->isHidden());
  EXPECT_GE(window->cbTheme->count(), 4);
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors.isEmpty())
      << tolvtest::TScriptedUi::Instance().errors.join('\n').toStdString();

  window->setGeometry(40, 50, 900, 600);
  window->splitterMain->setSizes({210, 690});
  window->close();
  EXPECT_FALSE(QFileInfo::exists(stale));
  EXPECT_FALSE(sys.Connected());
  EXPECT_FALSE(rec.Connected());
  window.reset();

  // Every setting the start-up read exists; the layout was written at close.
  vlk::TdmSystem check;
  check.SetDatabaseFile(Data("appsys.db"));
  check.SetPassword(vlk::DatabaseKey());
  ASSERT_EQ(check.OpenDatabase(), 0);
  using namespace vlk::sysdata;
  for (const QString &name : {kOverrideMetric, kTempDir, kSkin, kRecipeTemplate, kDocumentTemplate,
                              kMealInfoTemplate, kMealIngrTemplate, kDataCleanOnExit,
                              kUpdateAutoCheck, kUpdateDays, kUpdateLastCheck})
    EXPECT_NE(check.FetchSysData(kSystem, name).ID, 0) << name.toStdString();
  EXPECT_EQ(check.fetchSysDataValue(kfrmMain, kWidth, "", false), "900");
  EXPECT_EQ(check.fetchSysDataValue(kfrmMain, kLeft, "", false), "40");
  EXPECT_EQ(check.fetchSysDataValue(kfrmMain, kMaxed, "", false), "0");
  EXPECT_EQ(check.fetchSysDataValue(kfrmMain, kSplitterMainPosition, "", false), "210");
  EXPECT_EQ(check.fetchSysDataValue(kSystem, kSkin, "", false), "Blue");
  // Bad integers in the store fall back to defaults at the next start.
  EXPECT_TRUE(check.UpdateSysDataValue(kfrmMain, kWidth, "wide"));
  EXPECT_TRUE(check.UpdateSysDataValue(kfrmMain, kMaxed, "1"));
  check.CloseDatabase();

  Start();
  EXPECT_TRUE(window->DatabasesOpen);
  EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
}

// The layout written at close is the layout of the next start.
TEST_F(MainWindowTest, LayoutIsRestoredAtTheNextStart) {
  Start();
  window->setGeometry(40, 50, 900, 600);
  window->splitterMain->setSizes({260, 640});
  QCoreApplication::processEvents();
  const QRect closedAt = window->geometry();
  window->close();
  window.reset();

  Start();
  QCoreApplication::processEvents();
  EXPECT_EQ(window->geometry(), closedAt);
  EXPECT_EQ(window->splitterMain->sizes().value(0), 260);
  EXPECT_FALSE(window->isMaximized());

  // A place on a screen that is gone (a monitor unplugged) is not restored:
  // the window comes up where it can be seen.
  window->setGeometry(9000, 7000, 900, 600);
  window->close();
  window.reset();
  Start();
  const QRect screen = window->screen()->availableGeometry();
  EXPECT_TRUE(screen.intersects(window->geometry())) << window->geometry().x() << "," << window->geometry().y();
  EXPECT_EQ(window->geometry().size(), QSize(900, 600));
}

// The window goes before the close-time work; the vacuum on exit runs when
// due and its date is kept per file in the settings store.
TEST_F(MainWindowTest, CloseHidesTheWindowFirstAndKeepsTheVacuumDates) {
  using namespace vlk::sysdata;
  const QDate today = QDate::currentDate();
  const QDate fewDaysAgo = today.addDays(-5);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Start();
    if (run == 1) { // vacuumed a few days ago, nothing freed since: skipped
      ASSERT_TRUE(sys.UpdateSysDataDate(kSystem, kDataLastCleanRecipes, fewDaysAgo));
      ASSERT_TRUE(sys.UpdateSysDataDate(kSystem, kDataLastCleanSystem, fewDaysAgo));
      rec.SetLastVacuum(fewDaysAgo);
      sys.SetLastVacuum(fewDaysAgo);
    }
    QStringList visibleAtClose;
    for (vlk::TdmUniSQLiteBase *db : {static_cast<vlk::TdmUniSQLiteBase *>(&rec), static_cast<vlk::TdmUniSQLiteBase *>(&sys)})
      QObject::connect(db, &vlk::TdmUniSQLiteBase::Closing, window.get(), [&, db] {
        if (window->isVisible())
          visibleAtClose << db->DatabaseFile();
      });
    window->close();
    EXPECT_TRUE(visibleAtClose.isEmpty()) << visibleAtClose.join(", ").toStdString();
    EXPECT_FALSE(rec.Connected());
    window.reset();

    vlk::TdmSystem check;
    ASSERT_NO_FATAL_FAILURE(OpenSettings(check));
    // The first close finds no date (never vacuumed) and vacuums both files.
    const QDate expected = run == 0 ? today : fewDaysAgo;
    EXPECT_EQ(check.fetchSysDataDate(kSystem, kDataLastCleanRecipes), expected);
    EXPECT_EQ(check.fetchSysDataDate(kSystem, kDataLastCleanSystem), expected);
    EXPECT_EQ(check.fetchSysDataValue(kSystem, kDataCleanFreePercent, "", false), "10");
    EXPECT_EQ(check.fetchSysDataValue(kSystem, kDataCleanDays, "", false), "30");
    check.CloseDatabase();
  }
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors.isEmpty())
      << tolvtest::TScriptedUi::Instance().errors.join('\n').toStdString();
}

TEST_F(MainWindowTest, ForeignTempFolderIsNeverDeleted) {
  // A settings file pointing at somebody's folder must not cost their files.
  const QString precious = root.filePath("precious/");
  QDir(root.path()).mkpath("precious");
  QFile keep(precious + "keep.txt");
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.close();
  for (const QString &configured : {precious, root.filePath("tmp/"), QString("/")}) {
    const QString got = PrepareTempFolder(configured, root.filePath("pdd/"));
    ASSERT_FALSE(got.isEmpty());
    EXPECT_NE(got, configured);
    EXPECT_TRUE(IsOwnTempFolder(got));
    EXPECT_TRUE(RemoveTempFolder(got));
  }
  EXPECT_FALSE(RemoveTempFolder(precious));
  EXPECT_TRUE(QFileInfo::exists(precious + "keep.txt"));
}

TEST_F(MainWindowTest, RibbonLayoutLogoAndMessages) {
  Start();
  auto *ribbon = window->Ribbon;
  ASSERT_EQ(ribbon->count(), 2);
  EXPECT_EQ(ribbon->tabText(0), "Home");
  EXPECT_EQ(ribbon->tabText(1), "Options");
  for (const char *g : {"File", "Edit", "Help"})
    EXPECT_NE(ribbon->Group("Home", g), nullptr) << g;
  for (const char *g : {"Data", "Options"})
    EXPECT_NE(ribbon->Group("Options", g), nullptr) << g;
  const struct {
    const char *name;
    const char *caption;
  } actions[] = {{"actionFileNewCategory", "New Category"}, {"actionFileSave", "Save"},
                 {"actionEditAdjustRecipe", "Adjust Recipe..."}, {"actionEditEmptyTrash", "Empty Trash"},
                 {"actionDataRestore", "Restore From Backup"}, {"actionHelpUpdate", "Check for Updates"},
                 {"actionLogoDefault", "Set to Default"}};
  for (const auto &a : actions) {
    auto *act = window->findChild<QAction *>(a.name);
    ASSERT_NE(act, nullptr) << a.name;
    EXPECT_EQ(act->text(), a.caption);
  }
  EXPECT_FALSE(window->actionFileSave->isEnabled());
  EXPECT_FALSE(window->actionFileSaveAs->isVisible());

  // Logo: default, none, a missing file falls back to the default and is stored empty.
  window->SetLogo("None");
  EXPECT_TRUE(window->imgLogo->pixmap().isNull());
  window->SetLogo(root.filePath("missing.png"));
  EXPECT_FALSE(window->imgLogo->pixmap().isNull());
  EXPECT_EQ(sys.FetchSysData("frmMain", "Logo").Value, "");
  const QString pic = root.filePath("pdd/Logos/logo.png");
  QPixmap pm(20, 10);
  pm.fill(Qt::red);
  ASSERT_TRUE(pm.save(pic));
  window->SetLogo(" " + pic + " ");
  EXPECT_EQ(window->imgLogo->pixmap().width(), 20);
  EXPECT_EQ(sys.FetchSysData("frmMain", "Logo").Value, pic);

  // Messages follow the ribbon; commands not built yet stay disabled.
  vlk::PostVLKMessage(window.get(), vlk::UM_ENABLE_SAVE);
  vlk::PostVLKMessage(window.get(), vlk::UM_ENABLE_EXPORT);
  vlk::PostVLKMessage(window.get(), vlk::UM_TRASH_EMPTY);
  vlk::PostVLKMessage(window.get(), vlk::UM_ENABLE_DELETE);
  vlk::PostVLKMessage(window.get(), vlk::UM_ENABLE_SAVEAS);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(window->actionFileSave->isEnabled());
  EXPECT_FALSE(window->btnExport->isEnabled()); // none of its entries is built yet
  EXPECT_FALSE(window->actionEditRestore->isEnabled());
  EXPECT_TRUE(window->actionEditDelete->isEnabled());
  EXPECT_FALSE(window->actionViewCalendar->isEnabled()); // its window is not built yet
  vlk::PostVLKMessage(window.get(), vlk::UM_TRASH_FULL);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(window->actionEditRestore->isEnabled());
}

// A restore from minimised (any later show) keeps the ribbon page the user chose.
TEST_F(MainWindowTest, RibbonGoesHomeOnlyOnTheFirstShow) {
  Start();
  EXPECT_EQ(window->Ribbon->currentIndex(), 0);
  window->Ribbon->setCurrentIndex(1);
  window->showMinimized();
  QCoreApplication::processEvents();
  window->showNormal();
  window->hide();
  window->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(window->Ribbon->currentIndex(), 1);
}

// Which keys act where in the main window: the clipboard keys mark and paste
// tree items only from the tree (elsewhere they belong to the text), the
// tab keys work from anywhere, pages included.
TEST_F(MainWindowTest, ShortcutScopes) {
  Start();
  TfrmTabs *tabs = window->Tabs();
  TfrmRecipeList *tree = window->Tree();
  ASSERT_TRUE(tabs && tree);
  QList<qint64> ids;
  for (const char *title : {"Soup", "Stew", "Bread"}) {
    vlk::TTolvaneRecipe r;
    r.SetRecipeType(1);
    r.SetCategoryID(1);
    r.SetTitle(title);
    r.SetYield(10);
    r.SetNeedToSave(true);
    ASSERT_TRUE(rec.SaveRecipe(r, 1));
    ids << r.RecipeID();
  }
  tree->RefreshData();
  for (qint64 id : ids)
    ASSERT_GE(tabs->NewTab(nullptr, TAB_RECIPE_ID, id, 0, "", true), 0);
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  const auto target = [&](const QString &aWhere) -> QWidget * {
    if (aWhere == "tree")
      return tree->tlRecipes;
    if (aWhere == "tab bar")
      return tabs->pcMain->tabBar();
    return tabs->Page(tabs->ActiveIndex())->Content()->Widget(); // "page"
  };
  const auto press = [&](const QString &aWhere, QKeyCombination aKey) {
    QWidget *w = target(aWhere);
    w->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(w, aKey.key(), aKey.keyboardModifiers());
    QCoreApplication::processEvents();
  };

  struct ClipCase {
    const char *where;
    QKeyCombination key;
    bool treeActs;
  };
  const ClipCase clip[] = {
      {"tree", Qt::CTRL | Qt::Key_C, true},      {"tree", Qt::CTRL | Qt::Key_X, true},
      {"tree", Qt::CTRL | Qt::Key_V, true},      {"tab bar", Qt::CTRL | Qt::Key_C, false},
      {"tab bar", Qt::CTRL | Qt::Key_V, false},  {"page", Qt::CTRL | Qt::Key_C, false},
      {"page", Qt::CTRL | Qt::Key_X, false},     {"page", Qt::CTRL | Qt::Key_V, false},
  };
  for (const ClipCase &c : clip) {
    SCOPED_TRACE(std::string(c.where) + " " + QKeySequence(c.key).toString().toStdString());
    tree->SelectIDs({ids[0]});
    const bool paste = c.key.key() == Qt::Key_V;
    tree->SelList->Clear();
    if (paste)
      tree->Copy(); // something marked to paste
    press(c.where, c.key);
    // Copy and cut mark the selection; paste uses the marks up.
    EXPECT_EQ(paste ? tree->SelList->IsEmpty() : !tree->SelList->IsEmpty(), c.treeActs);
  }
  tree->SelList->Clear();

  struct TabCase {
    const char *where;
    QKeyCombination key;
    int step;    // the active tab moves by this (wrapping)
    int closes;  // tabs closed
  };
  const TabCase tabKeys[] = {
      {"tree", Qt::CTRL | Qt::Key_Tab, 1, 0},
      {"page", Qt::CTRL | Qt::Key_Tab, 1, 0},
      {"tab bar", Qt::CTRL | Qt::Key_PageDown, 1, 0},
      {"page", Qt::CTRL | Qt::Key_PageUp, -1, 0},
      {"tree", Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1, 0},
      {"page", Qt::CTRL | Qt::Key_W, 0, 1},
      {"tree", Qt::CTRL | Qt::Key_W, 0, 1},
  };
  for (const TabCase &c : tabKeys) {
    SCOPED_TRACE(std::string(c.where) + " " + QKeySequence(c.key).toString().toStdString());
    const int count = tabs->TabCount();
    const int before = tabs->ActiveIndex();
    press(c.where, c.key);
    EXPECT_EQ(tabs->TabCount(), count - c.closes);
    if (c.closes == 0) {
      EXPECT_EQ(tabs->ActiveIndex(), (before + c.step + count) % count);
    }
  }
  EXPECT_EQ(tabs->TabCount(), 1);
}

// First start: about 80 % of the screen, the tree wide enough for a usual
// recipe title; ribbon captions wrap to two lines and are never cut; the
// pictures are drawn sharp at any pixel ratio.
TEST_F(MainWindowTest, FirstStartSizeRibbonCaptionsAndSharpIcons) {
  Start();
  QCoreApplication::processEvents();
  const QRect area = window->screen()->availableGeometry();
  const QSize want = (area.size() * 0.8).expandedTo(window->minimumSize()).boundedTo(area.size());
  EXPECT_EQ(window->size(), want);
  EXPECT_GE(window->minimumWidth(), qMin(window->Ribbon->minimumSizeHint().width(), area.width()));
  TfrmRecipeList *tree = window->Tree();
  ASSERT_NE(tree, nullptr);
  const int text = tree->tlRecipes->fontMetrics().horizontalAdvance("ME-104 - Baked Macaroni and Cheese");
  EXPECT_GE(tree->tlRecipes->viewport()->width(), text + 3 * tree->tlRecipes->indentation());

  // Where the screen is wide enough for the ribbon, no button is narrower than its caption.
  window->resize(window->Ribbon->minimumSizeHint().width(), window->height());
  QCoreApplication::processEvents();
  for (QToolButton *b : window->Ribbon->findChildren<QToolButton *>()) {
    if (!b->isVisible() || b->text().isEmpty())
      continue;
    SCOPED_TRACE(b->text().toStdString());
    EXPECT_GE(b->width(), b->sizeHint().width());
    EXPECT_GE(b->height(), b->sizeHint().height());
  }
  EXPECT_EQ(window->actionFilePrintPreview->iconText(), "Print\nPreview");
  EXPECT_EQ(window->actionHelpUpdate->iconText(), "Check for\nUpdates");
  EXPECT_EQ(window->actionFileView->iconText(), "View");
  EXPECT_EQ(window->actionFilePrintPreview->text(), "Print Preview"); // menus and tips keep one line
  EXPECT_FALSE(window->windowIcon().isNull());

  for (int i : {2, 12, 36}) {
    for (qreal ratio : {1.0, 2.0, 3.0}) {
      SCOPED_TRACE(std::to_string(i) + " @" + std::to_string(ratio));
      const QPixmap got = TImageList::Icon(i).pixmap(QSize(16, 16), ratio);
      const int side = qRound(16 * ratio);
      ASSERT_EQ(got.size(), QSize(side, side));
      // Drawn at the device size, not a small picture scaled up.
      EXPECT_EQ(got.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                TImageList::Pixmap(i, side).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
  }
}

TEST(MainWindowHelpers, RibbonCaptionsBreakIntoBalancedLines) {
  const struct {
    const char *text, *caption;
  } cases[] = {{"Print Preview", "Print\nPreview"},       {"Restore From Backup", "Restore\nFrom Backup"},
               {"Adjust Recipe...", "Adjust\nRecipe"}, {"Import v1 Data", "Import\nv1 Data"},
               {"Save", "Save"},                         {"Edit...", "Edit"}};
  for (const auto &c : cases)
    EXPECT_EQ(RibbonCaption(c.text), c.caption) << c.text;
}

// Commands with nothing to act on are disabled, and every disabled command
// of the ribbon says why in its tooltip.
TEST_F(MainWindowTest, DisabledCommandsSayWhy) {
  Start();
  // A new database has an empty trash.
  EXPECT_FALSE(window->actionEditEmptyTrash->isEnabled());
  EXPECT_EQ(TCommandTips::ToolTip(window->actionEditEmptyTrash), "Empty Trash\nThe Trash Can is empty.");
  vlk::PostVLKMessage(window.get(), vlk::UM_TRASH_FULL);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(window->actionEditEmptyTrash->isEnabled());
  EXPECT_EQ(TCommandTips::ToolTip(window->actionEditEmptyTrash), "Empty Trash");
  vlk::PostVLKMessage(window.get(), vlk::UM_TRASH_EMPTY);
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(window->actionEditEmptyTrash->isEnabled());

  // The Export menu stays shut while none of its entries applies.
  vlk::PostVLKMessage(window.get(), vlk::UM_ENABLE_EXPORT);
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(window->btnExport->isEnabled());
  EXPECT_EQ(TCommandTips::ToolTip(window->btnExport), "Export\nNot available in this version yet.");

  // Every disabled button and menu entry of the ribbon has a reason.
  int disabled = 0;
  for (QToolButton *b : window->Ribbon->findChildren<QToolButton *>()) {
    if (b->isHidden())
      continue;
    if (!b->isEnabled()) {
      ++disabled;
      EXPECT_TRUE(TCommandTips::ToolTip(b).contains('\n')) << b->text().toStdString();
    }
    if (b->menu())
      for (QAction *a : b->menu()->actions())
        if (!a->isEnabled()) {
          ++disabled;
          EXPECT_TRUE(TCommandTips::ToolTip(a).contains('\n')) << a->text().toStdString();
        }
  }
  EXPECT_GE(disabled, 10);

  // Hovering shows it.
  QToolButton *button = nullptr;
  for (QToolButton *b : window->Ribbon->findChildren<QToolButton *>())
    if (b->defaultAction() == window->actionEditEmptyTrash)
      button = b;
  ASSERT_NE(button, nullptr);
  window->Ribbon->setCurrentIndex(0);
  QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
  QCoreApplication::sendEvent(button, &help);
  EXPECT_EQ(QToolTip::text(), "Empty Trash\nThe Trash Can is empty.");
  QToolTip::hideText();
}

TEST(MainWindowHelpers, ClockTextAndAutoCheck) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(ClockText(QDateTime(QDate(2013, 3, 5), QTime(14, 32, 59))), "  Tue, 05 Mar 2013 1432 Hrs");
  QLocale::setDefault(QLocale::system());
  const QDate today(2024, 5, 20);
  EXPECT_TRUE(IsAutoCheckDue(today.addDays(-8), 7, today));
  EXPECT_TRUE(IsAutoCheckDue(today.addDays(-7), 7, today));
  EXPECT_FALSE(IsAutoCheckDue(today.addDays(-6), 7, today));
  EXPECT_FALSE(IsAutoCheckDue(QDate(), 7, today)); // never checked: no automatic check
}

} // namespace
