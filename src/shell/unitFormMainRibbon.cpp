/*
 * The main window. It builds its actions, ribbon and layout, then opens the settings, recipe and
 * skins stores from the data modules, loads the saved settings, and creates the tabs form and the
 * recipe tree. Child forms report their state as messages, which HandleMessage turns into enabled
 * or disabled commands; the flags set by Unavailable or by read-only data keep those commands off.
 * Order matters throughout: the ribbon needs the actions, loading settings needs the layout and
 * the update checker, the tree needs the tabs form, and on close the recipe store closes before
 * the settings store records a clean close.
 */
#include "shell/unitFormMainRibbon.h"

#include "storage/appConfig.h"
#include "storage/backupFiles.h"
#include "storage/datamoduleSkins.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/datamoduleUniSQLiteBase.h"
#include "shell/dataViewerHook.h"
#include "shell/exchangeHooks.h"
#include "shell/helpWindow.h"
#include "shell/mainDataCommands.h"
#include "shell/unitDlgAbout.h"
#include "shell/updateCheck.h"
#include "shell/unitCommandTips.h"
#include "shell/unitCustomDialogs.h"
#include "shell/skinLook.h"
#include "widgets/skinController.h"
#include "shell/unitFileIOUtils.h"
#include "shell/unitFormOptions.h"
#include "shell/unitFormTabs.h"
#include "shell/unitHtmlView.h"
#include "shell/unitRecipeList.h"
#include "shell/unitRibbon.h"
#include "model/unitVLKMessages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedLayout>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QWindow>
#include <algorithm>

#ifndef TOLV_VERSION
// Used when the build defines no version; it feeds the window title and the About dialog.
#define TOLV_VERSION "2.0.0.0"
#endif

namespace {


// Drawn for the screen's pixel ratio, so it is sharp on high-density screens.
QPixmap DrawDefaultLogo(qreal aPixelRatio) {
  // The size is logical pixels times the ratio, and setting the ratio lets the painting below use
  // logical coordinates: at ratio 2 the map is 840 by 320 device pixels.
  QPixmap pm(QSize(420, 160) * aPixelRatio);
  pm.setDevicePixelRatio(aPixelRatio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f(QStringLiteral("DejaVu Serif"));
  f.setPixelSize(72);
  f.setBold(true);
  p.setFont(f);
  // An alpha of 110 out of 255 keeps the text faint behind the client area.
  p.setPen(QColor(0x4A, 0x7F, 0xC1, 110));
  p.drawText(QRect(0, 0, 420, 110), Qt::AlignCenter, QStringLiteral("Tolvane"));
  QFont s(QStringLiteral("DejaVu Sans"));
  s.setPixelSize(20);
  p.setFont(s);
  p.setPen(QColor(0x60, 0x60, 0x60, 110));
  p.drawText(QRect(0, 105, 420, 40), Qt::AlignCenter, QStringLiteral("Recipes for kitchens that cook for many"));
  return pm;
}

const QString kNotYet = QStringLiteral("Not available in this version yet.");

// Commands whose windows are not built yet stay disabled.
void Unavailable(QAction *a) {
  // The property stops later enable messages, which go through SetAvailableEnabled, from turning
  // the action back on.
  a->setEnabled(false);
  a->setProperty("tolvUnavailable", true);
  TCommandTips::SetWhyDisabled(a, kNotYet);
}

bool IsUnavailable(const QAction *a) {
  // Read-only data counts as unavailable too, so state messages cannot re-enable a command that
  // writes.
  return a->property("tolvUnavailable").toBool() || a->property("tolvReadOnly").toBool();
}

// Set to "0" while the recipe database is open for writing and to "1" once it
// closed cleanly; "0" at a start means the last run ended without closing.
const QString kDataClosedCleanly = QStringLiteral("Data.ClosedCleanly");

void SetAvailableEnabled(QAction *a, bool aEnabled) {
  if (!IsUnavailable(a))
    a->setEnabled(aEnabled);
}

} // namespace

bool IsAutoCheckDue(const QDate &aLastCheck, int aDays, const QDate &aToday) {
  // A date never stored is invalid and never due, so a first run does not check. With 7 days and a
  // last check on day d, checks are due from d plus 7 onward, that day included.
  return aLastCheck.isValid() && aToday >= aLastCheck.addDays(aDays);
}

QString ClockText(const QDateTime &aNow) {
  // Gives the locale's short day and month names and a 24-hour time with no colon, such as 2359,
  // between two leading spaces and " Hrs".
  return QStringLiteral("  ") + QLocale().toString(aNow, QStringLiteral("ddd, dd MMM yyyy HHmm")) +
         QStringLiteral(" Hrs");
}

TfrmMainRibbon::TfrmMainRibbon(const TDataModules &aModules, QWidget *aParent)
    : TVLKBaseRibbonForm(aParent), fModules(aModules) {
  setObjectName(QStringLiteral("frmMain"));
  // Actions come first, because the ribbon places them and the layout adds the logo actions.
  // FormCreate runs last, because loading settings needs the splitter, logo label, theme box and
  // update checker made before it.
  CreateActions();
  CreateRibbon();
  CreateLayout();
  setWindowIcon(TImageList::AppIcon());
  // First start: most of the screen, centred; later starts restore the last
  // layout. The window is never narrower than the ribbon (as far as the
  // screen allows), so no caption is cut.
  if (const QScreen *s = screen()) {
    const QRect area = s->availableGeometry();
    // Capped at the screen width, so a ribbon wider than the screen cannot push the window past
    // it.
    setMinimumWidth(qMin(Ribbon->minimumSizeHint().width(), area.width()));
    // Example: an available area of 1920 by 1040 gives 1536 by 832, unless the minimum size is
    // larger, and never more than the area.
    QRect first(QPoint(), (area.size() * 0.8).expandedTo(minimumSize()).boundedTo(area.size()));
    first.moveCenter(area.center());
    setGeometry(first);
  }
  // Opens the data and, when that works, restores the saved geometry over this first-start one.
  FormCreate();
}

// FormClose sets fClosed, so a window that closed normally is not shut down a second time here.
TfrmMainRibbon::~TfrmMainRibbon() {
  // A window destroyed without closing (tests, fatal paths) still shuts down cleanly.
  if (!fClosed)
    FormClose();
  // The look was this window's: the next window of the process starts plain.
  if (vlk::TSkinController::Instance().Active())
    vlk::TSkinController::Instance().Clear();
}

QString TfrmMainRibbon::ProgramDataDir() const { return vlk::ProgramDataDir(); }

// A negative image index means no icon. The caption doubles as the status tip, which event() shows
// in the hint label while the pointer is over the command.
QAction *TfrmMainRibbon::MakeAction(const char *aName, const QString &aCaption, int aImage,
                                    bool aEnabled) {
  auto *a = new QAction(aCaption, this);
  a->setObjectName(QString::fromLatin1(aName));
  if (aImage >= 0)
    a->setIcon(TImageList::Icon(aImage));
  a->setStatusTip(aCaption);
  a->setEnabled(aEnabled);
  return a;
}

void TfrmMainRibbon::CreateActions() {
  actionFileNewCategory = MakeAction("actionFileNewCategory", tr("New Category"), 0);
  actionFileNewDocument = MakeAction("actionFileNewDocument", tr("New Document"), 1);
  actionFileNewMenu = MakeAction("actionFileNewMenu", tr("New Meal"), 36);
  actionFileNewRecipe = MakeAction("actionFileNewRecipe", tr("New Recipe"), 2);
  actionFileNewSearch = MakeAction("actionFileNewSearch", tr("New Search"), 34);
  actionFileView = MakeAction("actionFileView", tr("View"), 11);
  actionViewCalendar = MakeAction("actionViewCalendar", tr("Calendar"), 37);
  actionFilePrint = MakeAction("actionFilePrint", tr("Print"), 9);
  actionFilePrintPreview = MakeAction("actionFilePrintPreview", tr("Print Preview"), 10);
  actionFileSave = MakeAction("actionFileSave", tr("Save"), 16, false);
  actionFileSaveAs = MakeAction("actionFileSaveAs", tr("Save As..."), 17, false);
  // Save As stays hidden, and so does its ribbon button; its enable and disable messages are still
  // applied to the action.
  actionFileSaveAs->setVisible(false);
  actionFileSaveAll = MakeAction("actionFileSaveAll", tr("Save All"), 18, false);
  actionEditEditRecipe = MakeAction("actionEditEditRecipe", tr("Edit..."), 8);
  actionEditAdjustRecipe = MakeAction("actionEditAdjustRecipe", tr("Adjust Recipe..."), 12);
  actionEditCopy = MakeAction("actionEditCopy", tr("Copy"), 4);
  actionEditCut = MakeAction("actionEditCut", tr("Cut"), 5);
  actionEditPaste = MakeAction("actionEditPaste", tr("Paste"), 6);
  actionEditDelete = MakeAction("actionEditDelete", tr("Delete"), 7);
  actionEditRestore = MakeAction("actionEditRestore", tr("Restore Trash"), 13);
  actionEditEmptyTrash = MakeAction("actionEditEmptyTrash", tr("Empty Trash"), 14);
  actionDataViewer = MakeAction("actionDataViewer", tr("Data Viewer"), 33);
  actionDataBackup = MakeAction("actionDataBackup", tr("Backup Data"), 19);
  actionDataRestore = MakeAction("actionDataRestore", tr("Restore From Backup"), 20);
  actionDataClean = MakeAction("actionDataClean", tr("Clean"), 21);
  actionDataImportV1 = MakeAction("actionDataImportV1", tr("Import v1 Data"), 22);
  actionDataExportHTML = MakeAction("actionDataExportHTML", tr("Export to HTML"), -1);
  actionDataExportText = MakeAction("actionDataExportText", tr("Export to Text"), -1);
  actionDataExportXML = MakeAction("actionDataExportXML", tr("Export to XML"), -1);
  actionDataImportXML = MakeAction("actionDataImportXML", tr("Import XML"), -1);
  actionDataImportXML->setStatusTip(tr("Import XML Generated from a version of Tolvane"));
  actionHelpMain = MakeAction("actionHelpMain", tr("Help..."), 29);
  // The setShortcuts call below replaces this F1 with the platform's help keys.
  actionHelpMain->setShortcut(QKeySequence(Qt::Key_F1));
  actionHelpAbout = MakeAction("actionHelpAbout", tr("About..."), 30);
  actionHelpUpdate = MakeAction("actionHelpUpdate", tr("Check for Updates"), 31);
  actionOptionsOptions = MakeAction("actionOptionsOptions", tr("Options..."), 32);
  actionLogoClear = MakeAction("actionLogoClear", tr("Clear Logo"), -1);
  actionLogoDefault = MakeAction("actionLogoDefault", tr("Set to Default"), -1);
  actionLogoLoad = MakeAction("actionLogoLoad", tr("Load Logo..."), -1);

  // Keyboard shortcuts users expect from a desktop program. The clipboard
  // keys belong to the tree (it handles them itself): in a page or a field
  // they copy text as everywhere else.
  actionFileSave->setShortcut(QKeySequence::Save);
  actionFilePrint->setShortcut(QKeySequence::Print);
  actionHelpMain->setShortcuts(QKeySequence::HelpContents);
  // Copy, Cut and Paste get no shortcut here; the tooltip only names the keys the tree handles.
  actionEditCopy->setToolTip(tr("Copy (%1 in the tree)").arg(QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText)));
  actionEditCut->setToolTip(tr("Cut (%1 in the tree)").arg(QKeySequence(QKeySequence::Cut).toString(QKeySequence::NativeText)));
  actionEditPaste->setToolTip(tr("Paste (%1 in the tree)").arg(QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText)));
  actionNextTab = MakeAction("actionNextTab", tr("Next Tab"), -1);
  actionNextTab->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
  actionPrevTab = MakeAction("actionPrevTab", tr("Previous Tab"), -1);
  actionPrevTab->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
  actionCloseTab = MakeAction("actionCloseTab", tr("Close Tab"), -1);
  actionCloseTab->setShortcuts(QKeySequence::Close);
  for (QAction *a : {actionFileSave, actionFilePrint, actionHelpMain, actionNextTab, actionPrevTab, actionCloseTab}) {
    // Added to the window itself, so their shortcuts fire while focus is anywhere in it.
    addAction(a);
    // The tooltip gains the first shortcut, such as "Save (Ctrl+S)"; an ellipsis in the caption is
    // dropped first.
    if (!a->shortcut().isEmpty())
      a->setToolTip(a->text().remove(QStringLiteral("...")) + QStringLiteral(" (") +
                    a->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')'));
  }
  // The tab keys work only once the tabs form exists; before that they do nothing.
  connect(actionNextTab, &QAction::triggered, this, [this] {
    if (TfrmTabs *t = Tabs())
      t->StepTab(1);
  });
  connect(actionPrevTab, &QAction::triggered, this, [this] {
    if (TfrmTabs *t = Tabs())
      t->StepTab(-1);
  });
  connect(actionCloseTab, &QAction::triggered, this, [this] {
    if (TfrmTabs *t = Tabs())
      t->CloseActiveTab();
  });

  // Windows of later stages are not part of this build yet.
  // New Meal and Calendar wait for a library that provides their tabs.
  if (!TfrmTabs::Supports(TAB_MENU_ID))
    Unavailable(actionFileNewMenu);
  if (!TfrmTabs::Supports(TAB_CALENDAR_ID))
    Unavailable(actionViewCalendar);
  // The opener is copied into the slot, which calls it with this window and the current tabs form
  // each time.
  if (const TDataViewerOpener &open = DataViewerOpener())
    connect(actionDataViewer, &QAction::triggered, this, [this, open] { open(this, Tabs()); });
  else
    Unavailable(actionDataViewer);
  // Both run before the table of reasons below, so their Unavailable marks are already set when
  // the table skips those actions.
  ConnectDataCommands();
  ConnectExchangeCommands();

  // What a disabled command waits for, shown in its tooltip.
  const struct {
    QAction *action;
    const char *why;
  } reasons[] = {
      {actionFileSave, "Nothing to save: the active tab has no unsaved changes."},
      {actionFileSaveAll, "Nothing to save: no open tab has unsaved changes."},
      {actionFilePrint, "Open a recipe, document or meal in a tab to print it."},
      {actionFilePrintPreview, "Open a recipe, document or meal in a tab to preview its printout."},
      {actionEditEditRecipe, "Open a recipe or document in a tab to edit it."},
      {actionEditAdjustRecipe, "Open a saved recipe in a tab to adjust it."},
      {actionEditEmptyTrash, "The Trash Can is empty."},
      {actionEditRestore, "The Trash Can is empty."},
      {actionEditCopy, "Select items in the recipe tree to copy them."},
      {actionEditCut, "Select items in the recipe tree to cut them."},
      {actionEditPaste, "Copy or cut items in the recipe tree first."},
      {actionEditDelete, "Select items in the recipe tree that can be deleted."},
  };
  // Actions already marked unavailable keep their "not yet" reason.
  for (const auto &r : reasons)
    if (!IsUnavailable(r.action))
      TCommandTips::SetWhyDisabled(r.action, QString::fromUtf8(r.why));

  // "None" shows no logo and an empty value shows the drawn default; SetLogo also stores the
  // choice.
  connect(actionLogoClear, &QAction::triggered, this, [this] { SetLogo(QStringLiteral("None")); });
  connect(actionLogoDefault, &QAction::triggered, this, [this] { SetLogo(QString()); });
  connect(actionHelpMain, &QAction::triggered, this, [this] { ShowHelp(); });
  connect(actionHelpAbout, &QAction::triggered, this, [this] {
    // The program folder is where the About dialog looks for the change list.
    TdlgAbout dlg(QStringLiteral(TOLV_VERSION), QCoreApplication::applicationDirPath(), this);
    vlk::Ui().ExecDialog(&dlg);
  });
  connect(actionLogoLoad, &QAction::triggered, this, [this] {
    const QString file = vlk::Ui().GetOpenFileName(this, tr("Load Logo"), ProgramDataDir() + QStringLiteral("Logos"),
                                                   tr("Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.svg);;Any File (*)"));
    // A cancelled file dialog returns an empty name and leaves the logo as it is.
    if (!file.isEmpty())
      SetLogo(file);
  });
  // Turns a member function of the tree form into a slot that calls it on the current tree, or
  // does nothing while there is no tree.
  const auto tree = [this](void (TfrmRecipeList::*aOp)()) {
    return [this, aOp] {
      if (TfrmRecipeList *t = Tree())
        (t->*aOp)();
    };
  };
  connect(actionFileNewCategory, &QAction::triggered, this, tree(&TfrmRecipeList::NewCategory));
  connect(actionFileNewDocument, &QAction::triggered, this, tree(&TfrmRecipeList::NewDocument));
  connect(actionFileNewRecipe, &QAction::triggered, this, tree(&TfrmRecipeList::NewRecipe));
  connect(actionFileNewMenu, &QAction::triggered, this, tree(&TfrmRecipeList::NewMeal));
  // Searches open once the search library has registered its kind of tab.
  if (TfrmTabs::Supports(TAB_SEARCH_ID))
    connect(actionFileNewSearch, &QAction::triggered, this, tree(&TfrmRecipeList::NewSearch));
  else
    Unavailable(actionFileNewSearch);
  connect(actionEditCopy, &QAction::triggered, this, tree(&TfrmRecipeList::Copy));
  connect(actionEditCut, &QAction::triggered, this, tree(&TfrmRecipeList::Cut));
  connect(actionEditPaste, &QAction::triggered, this, tree(&TfrmRecipeList::Paste));
  connect(actionEditDelete, &QAction::triggered, this, tree(&TfrmRecipeList::Delete));
  connect(actionViewCalendar, &QAction::triggered, this, [this] {
    if (TfrmTabs *t = Tabs())
      t->NewTab(this, TAB_CALENDAR_ID, 0, 0, QStringLiteral("Calendar"), true);
  });
  connect(actionFileView, &QAction::triggered, this, [this] {
    if (TfrmRecipeList *t = Tree())
      t->View(false);
  });
  connect(actionEditRestore, &QAction::triggered, this, [this] {
    if (TfrmRecipeList *t = Tree())
      t->Restore(true);
  });
  connect(actionEditEmptyTrash, &QAction::triggered, this, [this] {
    if (TfrmRecipeList *t = Tree())
      t->EmptyTrash(false);
  });
  connect(actionEditAdjustRecipe, &QAction::triggered, this, [this] {
    if (TfrmTabs *t = Tabs())
      t->AdjustRecipe();
  });
  connect(actionFileSave, &QAction::triggered, this, [this] {
    // Saves the active tab, passing its page's Tag; with no tab open nothing happens.
    if (TfrmTabs *t = Tabs(); t && t->TabCount() > 0)
      t->Save(t->Page(t->ActiveIndex())->Tag);
  });
  connect(actionFileSaveAll, &QAction::triggered, this, [this] {
    if (TfrmTabs *t = Tabs())
      t->SaveAll();
  });
  connect(actionFilePrint, &QAction::triggered, this, [this] {
    if (TfrmTabs *t = Tabs())
      t->PrintDocument(false);
  });
  connect(actionFilePrintPreview, &QAction::triggered, this, [this] {
    if (TfrmTabs *t = Tabs())
      t->PrintDocument(true);
  });
  connect(actionEditEditRecipe, &QAction::triggered, this, [this] {
    if (TfrmTabs *t = Tabs())
      t->Edit();
  });
  connect(actionOptionsOptions, &QAction::triggered, this, &TfrmMainRibbon::actionOptionsOptionsExecute);
}

void TfrmMainRibbon::ConnectDataCommands() {
  // The host carries callbacks rather than pointers, so the data commands always reach the current
  // tabs form and tree and can reload the settings after a restore.
  TDataCommandsHost host;
  host.Window = this;
  host.Modules = fModules;
  host.Tabs = [this] { return Tabs(); };
  host.Tree = [this] { return Tree(); };
  host.LoadSettings = [this] { LoadSettings(); };
  // The flag set here makes FormCloseQuery refuse to close while an import runs.
  host.ImportRunning = [this](bool aRunning) { IsImportRunning = aRunning; };
  DataCommands = new TMainDataCommands(std::move(host), this);
  // The data commands object is the context of these slots, so they go when it is destroyed.
  connect(actionDataBackup, &QAction::triggered, DataCommands, [this] { DataCommands->BackupData(false); });
  connect(actionDataRestore, &QAction::triggered, DataCommands, [this] { DataCommands->RestoreFromBackup(); });
  connect(actionDataClean, &QAction::triggered, DataCommands, [this] { DataCommands->Clean(); });
  connect(actionDataImportV1, &QAction::triggered, DataCommands, [this] { DataCommands->ImportV1Data(); });
  // Made here, before FormCreate, because LoadSettings may start an automatic check.
  UpdateChecker = new TUpdateCheck(this, fModules.dmSystem, this);
  // IsAutoCheck is false outside LoadSettings, so a check started from the menu runs as a manual
  // one.
  connect(actionHelpUpdate, &QAction::triggered, UpdateChecker, [this] { UpdateChecker->UpdateCheck(IsAutoCheck); });
}

void TfrmMainRibbon::ConnectExchangeCommands() {
  const TExchangeCommands &x = ExchangeCommands();
  const auto onTabs = [this](QAction *aAction, const std::function<void(TfrmTabs *)> &aCommand, const QString &aWhy) {
    // A command the exchange hooks do not provide leaves the action unavailable for the whole run.
    if (!aCommand) {
      Unavailable(aAction);
      return;
    }
    // The active tab decides; its kind is the reason when it does not apply.
    TCommandTips::SetWhyDisabled(aAction, aWhy);
    connect(aAction, &QAction::triggered, this, [this, aCommand] {
      if (TfrmTabs *t = Tabs())
        aCommand(t);
    });
  };
  onTabs(actionDataExportHTML, x.ExportToHTML, tr("Open a recipe or document in a tab to export it as HTML."));
  onTabs(actionDataExportText, x.ExportToText, tr("Only a recipe can be exported as a text card."));
  onTabs(actionDataExportXML, x.ExportToXML, tr("Open a recipe, document or meal in a tab to export it as XML."));
  // The import is handed this window and the tabs form rather than one tab, so it is connected
  // directly and follows no active tab.
  if (x.ImportXML)
    connect(actionDataImportXML, &QAction::triggered, this, [this, cmd = x.ImportXML] { cmd(this, Tabs()); });
  else
    Unavailable(actionDataImportXML);
}

void TfrmMainRibbon::CreateRibbon() {
  QWidget *home = Ribbon->AddPage(tr("Home"));
  TRibbonGroup *file = Ribbon->AddGroup(home, tr("File"));
  // One menu gathers the five creation commands under a single large button.
  file->AddMenu(tr("New"), 2,
                {actionFileNewCategory, actionFileNewDocument, actionFileNewMenu,
                 actionFileNewRecipe, actionFileNewSearch});
  file->AddLarge(actionFileView);
  // "Search" is the New Search command under its own caption.
  auto *search = file->AddLarge(actionFileNewSearch);
  search->setText(tr("Search"));
  search->setObjectName(QStringLiteral("btnSearch"));
  file->AddLarge(actionViewCalendar);
  file->AddLarge(actionFilePrint);
  file->AddLarge(actionFilePrintPreview);
  file->AddLarge(actionFileSave);
  file->AddLarge(actionFileSaveAs)->setVisible(false);
  file->AddLarge(actionFileSaveAll);
  TRibbonGroup *edit = Ribbon->AddGroup(home, tr("Edit"));
  edit->AddLarge(actionEditEditRecipe);
  edit->AddLarge(actionEditAdjustRecipe);
  edit->AddLarge(actionEditEmptyTrash);
  edit->AddLarge(actionEditRestore);
  TRibbonGroup *help = Ribbon->AddGroup(home, tr("Help"));
  help->AddLarge(actionHelpMain);
  help->AddLarge(actionHelpAbout);
  help->AddLarge(actionHelpUpdate);

  QWidget *options = Ribbon->AddPage(tr("Options"));
  TRibbonGroup *data = Ribbon->AddGroup(options, tr("Data"));
  data->AddLarge(actionDataViewer);
  data->AddLarge(actionDataBackup);
  data->AddLarge(actionDataRestore);
  data->AddLarge(actionDataClean);
  data->AddLarge(actionDataImportV1);
  btnExport = data->AddMenu(tr("Export"), -1,
                            {actionDataExportHTML, actionDataExportText, actionDataExportXML});
  btnExport->setObjectName(QStringLiteral("btnExport"));
  // Starts off; UpdateExportButton decides at once, and again after each export message.
  btnExport->setEnabled(false);
  UpdateExportButton();
  btnImport = data->AddMenu(tr("Import"), -1, {actionDataImportXML});
  btnImport->setObjectName(QStringLiteral("btnImport"));
  // Its one entry decides: read-only data or a missing importer shut the menu, with the reason.
  const auto followImport = [this] {
    btnImport->setEnabled(actionDataImportXML->isEnabled());
    TCommandTips::SetWhyDisabled(btnImport, actionDataImportXML->property("tolvReadOnly").toBool()
                                                ? fReadOnlyReason
                                                : TCommandTips::WhyDisabled(actionDataImportXML));
  };
  connect(actionDataImportXML, &QAction::changed, this, followImport);
  followImport();
  TRibbonGroup *opts = Ribbon->AddGroup(options, tr("Options"));
  opts->AddLarge(actionOptionsOptions);
  cbTheme = new QComboBox(opts);
  cbTheme->setObjectName(QStringLiteral("cbTheme"));
  cbTheme->setFixedWidth(150);
  cbTheme->setToolTip(tr("Theme"));
  cbTheme->setStatusTip(tr("Theme"));
  opts->AddWidget(cbTheme);
  auto *tips = new TCommandTips(this);
  tips->Watch(Ribbon);
  connect(cbTheme, &QComboBox::currentIndexChanged, this, [this](int i) {
    // IsThemeLoading is set while the list is filled or the selection is set from code, so only a
    // user's pick changes the skin; index -1 comes from clearing the list.
    if (IsThemeLoading || i < 0)
      return;
    const QString name = cbTheme->itemData(i).toString();
    // The item data holds the skin name; without it the caption minus its spaces is used, so "Blue
    // Sky" asks for "BlueSky".
    SetSkinName(name.isEmpty() ? cbTheme->itemText(i).remove(QLatin1Char(' ')) : name);
  });
}

void TfrmMainRibbon::CreateLayout() {
  splitterMain = new QSplitter(Qt::Horizontal, this);
  splitterMain->setObjectName(QStringLiteral("splitterMain"));
  splitterMain->setHandleWidth(7);
  splitterMain->setChildrenCollapsible(false);
  pnlList = new QWidget(splitterMain);
  pnlList->setObjectName(QStringLiteral("pnlList"));
  pnlList->setLayout(new QVBoxLayout);
  pnlList->layout()->setContentsMargins(0, 0, 0, 0);
  pnlClient = new QWidget(splitterMain);
  pnlClient->setObjectName(QStringLiteral("pnlClient"));
  // The logo sits behind the tabs form; it shows while no tabs form covers it.
  auto *stack = new QStackedLayout(pnlClient);
  stack->setStackingMode(QStackedLayout::StackAll);
  imgLogo = new QLabel(pnlClient);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  imgLogo->setAlignment(Qt::AlignCenter);
  imgLogo->setMinimumSize(1, 1); // a narrow window crops the logo instead of the tree
  imgLogo->setContextMenuPolicy(Qt::ActionsContextMenu);
  imgLogo->addActions({actionLogoLoad, actionLogoDefault, actionLogoClear});
  stack->addWidget(imgLogo);
  // Drawn once at the application's pixel ratio and reused whenever the default logo is shown.
  imgDefLogo = DrawDefaultLogo(qApp->devicePixelRatio());
  splitterMain->addWidget(pnlList);
  splitterMain->addWidget(pnlClient);
  // The client pane takes any extra width, so the tree keeps its size when the window grows.
  splitterMain->setStretchFactor(1, 1);
  // Only a first split: the width here comes before any geometry is set, and LoadSettings sets the
  // sizes again from the stored position.
  splitterMain->setSizes({DefaultTreeWidth(), width() - DefaultTreeWidth()});
  setCentralWidget(splitterMain);
  connect(splitterMain, &QSplitter::splitterMoved, this, [this] { splitterMainChange(); });
  // Any skin change, from this window or elsewhere, recolours the panes and the tabs.
  connect(&vlk::TSkinController::Instance(), &vlk::TSkinController::skinChanged, this,
          &TfrmMainRibbon::ApplySkinColours);

  StatusHint = new QLabel(this);
  StatusKeys = new QLabel(this);
  StatusKeys->setMinimumWidth(127);
  StatusClock = new QLabel(this);
  // Wide enough for the clock text in the user's font.
  StatusClock->setMinimumWidth(qMax(150, StatusClock->fontMetrics().horizontalAdvance(
                                           ClockText(QDateTime(QDate(2000, 9, 30), QTime(23, 59)))) + 12));
  // Stretch 1 lets the hint label take the space the two permanent labels on the right leave free.
  statusBar()->addWidget(StatusHint, 1);
  statusBar()->addPermanentWidget(StatusKeys);
  statusBar()->addPermanentWidget(StatusClock);
  // Fills the key label before any key is pressed.
  UpdateKeyState();
}

void TfrmMainRibbon::FormCreate() {
  // Cleared so the first LoadSettings finds no older temp folder to remove.
  tmpDirectory.clear();
  IsLoading = true;
  // The guard resets IsLoading on every way out of this method.
  struct LoadingGuard {
    bool &flag;
    ~LoadingGuard() { flag = false; }
  } guard{IsLoading};
  PrepareEnvironment();
  // When the stores do not open, no settings are loaded and neither the tree nor the tabs form is
  // made; the window keeps only its ribbon and logo area.
  const bool ok = OpenDatabases();
  DatabasesOpen = ok;
  if (ok) {
    LoadSettings();
    CreateChildForms();
  }
}

void TfrmMainRibbon::PrepareEnvironment() {
  setWindowTitle(QStringLiteral("Tolvane v") + QStringLiteral(TOLV_VERSION));
  // Through this filter the window follows the lock keys and Insert for the status bar.
  qApp->installEventFilter(this);
  connect(&fClock, &QTimer::timeout, this, &TfrmMainRibbon::JvThreadTimer1Timer);
  fClock.start(1000);
  // Fills the clock at once instead of after the first second.
  JvThreadTimer1Timer();
  const QString pdd = ProgramDataDir();
  // The data folder and its Data, Logos and Templates subfolders are made when missing; later
  // steps put the databases, logos and templates there.
  QDir().mkpath(pdd);
  for (const char *sub : {"Data", "Logos", "Templates"})
    QDir(pdd).mkpath(QString::fromLatin1(sub));
  // A backup or restore cut short leaves its copies; this run holds the kitchen.
  vlk::RemoveLeftoverCopies(pdd + QStringLiteral("Data"));
  // The template files ship with the program and are installed when missing;
  // files the user changed are never overwritten.
  const QStringList failed = InstallTemplates(pdd + QStringLiteral("Templates"));
  if (!failed.isEmpty())
    ShowErrorMessage(tr("Could not install the template files:\n") + failed.join(QLatin1Char('\n')), true);
  // "Import v1 Data": the version-1 data folder must be configured and exist,
  // and the importer must lie beside the program.
  auto cfg = vlk::ConfigSettings();
  const QString v1 = cfg->value(QStringLiteral("Directories/Data")).toString().trimmed();
  // Both conditions are checked once at start, so a folder or converter added later shows only
  // after a restart.
  const bool importer = QFileInfo::exists(QCoreApplication::applicationDirPath() +
                                          QStringLiteral("/tolv_v1_import"));
  const bool canImport = !v1.isEmpty() && QFileInfo(v1).isDir() && importer;
  // Hidden as well as disabled when either is missing; the tooltip names which one.
  actionDataImportV1->setVisible(canImport);
  if (!canImport) {
    actionDataImportV1->setEnabled(false);
    TCommandTips::SetWhyDisabled(actionDataImportV1,
                                 !importer ? tr("The converter tolv_v1_import is not installed beside the program.")
                                           : tr("No folder of version-1 data is set (Directories/Data in the "
                                                "configuration file)."));
  }
}

bool TfrmMainRibbon::OpenDatabases() {
  const QString data = ProgramDataDir() + QStringLiteral("Data/");
  vlk::TdmSystem *sys = fModules.dmSystem;
  vlk::TdmTolvRec *rec = fModules.dmTolvRec;
  // Without either module the start fails before anything opens.
  if (!sys || !rec)
    return false;
  // The settings store opens first, because whether to check the recipe file at open is read from
  // it.
  sys->addMessageReciever(this);
  sys->SetAutoOpenTables(true);
  sys->SetAutoVacuum(true);
  sys->SetResetSeqOnClose(true);
  sys->SetDatabaseFile(data + QStringLiteral("appsys.db"));
  sys->SetEnableForeignKeys(true);
  sys->SetPassword(vlk::DatabaseKey());
  int err = sys->OpenDatabase();
  if (err != 0) {
    sys->ShowError(err);
    return false;
  }
  rec->addMessageReciever(this);
  rec->SetAutoOpenTables(true);
  rec->SetAutoVacuum(true);
  rec->SetResetSeqOnClose(true);
  rec->SetDatabaseFile(data + QStringLiteral("tolv_rec_data.db"));
  rec->SetEnableForeignKeys(true);
  rec->SetPassword(vlk::DatabaseKey());
  // After a run that did not close the file, check it before using it.
  rec->SetCheckOnOpen(sys->FetchSysData(vlk::sysdata::kSystem, kDataClosedCleanly).Value == QLatin1String("0"));
  err = rec->OpenDatabase();
  // Damage found at open goes through the backup offer, whose returned code decides from here on.
  if (!rec->Damage().isEmpty())
    err = OfferBackupForDamagedFile(err);
  if (err != 0) {
    rec->ShowError(err);
    return false;
  }
  // Only a writable recipe store marks the session as open; the row is updated when it exists (ID
  // above 0) and inserted otherwise.
  if (!rec->ReadOnly()) {
    if (sys->FetchSysData(vlk::sysdata::kSystem, kDataClosedCleanly).ID > 0)
      sys->UpdateSysDataValue(vlk::sysdata::kSystem, kDataClosedCleanly, QStringLiteral("0"), false);
    else
      sys->InsertSysData({0, vlk::sysdata::kSystem, kDataClosedCleanly, QStringLiteral("0"), QStringLiteral("1")});
  }
  // Opened after the recipe store, because building a missing skins file depends on whether that
  // store is read-only.
  OpenSkins(data + QStringLiteral("skins.db"));
  TellReadOnly();
  return true;
}

// The looks ship with the program: a missing skins file is built from them
// (whole or not at all). A skins file that fails to open only costs the
// theme selector; the rest of the start goes on.
void TfrmMainRibbon::OpenSkins(const QString &aFile) {
  vlk::TdmSkins *sk = fModules.dmSkins;
  // A read-only session builds no skins file, so a missing file stays missing and the theme box is
  // hidden.
  if (sk && !QFileInfo::exists(aFile) && !fModules.dmTolvRec->ReadOnly()) {
    QString why;
    if (!vlk::TdmSkins::BuildSkinsFile(aFile, vlk::SkinsKey(), QStringLiteral(":/skins"), &why))
      qWarning("The skins file could not be built: %s", qUtf8Printable(why));
  }
  // Decided by whether the file exists now, whether it was already there or was just built.
  WeGotSkins = sk && QFileInfo::exists(aFile);
  if (!WeGotSkins) {
    cbTheme->setVisible(false);
    return;
  }
  sk->addMessageReciever(this);
  sk->SetAutoOpenTables(true);
  sk->SetDatabaseFile(aFile);
  sk->SetEnableForeignKeys(true);
  sk->SetPassword(vlk::SkinsKey());
  // The loader applies a skin's data and reports a failure itself; false tells the skins store
  // that the load failed.
  sk->SetSkinLoader([](const QString &aName, const QByteArray &aData) {
    QString why;
    if (ApplySkinData(aName, aData, &why))
      return true;
    ShowErrorMessage(QStringLiteral("The skin \"%1\" could not be applied: %2").arg(aName, why), true);
    return false;
  });
  const int err = sk->OpenDatabase();
  if (err != 0) {
    // A skins file that will not open is shown as an error and the selector goes; the rest of the
    // start goes on.
    sk->ShowError(err);
    LoseSkins();
    return;
  }
  LoadThemeList();
}

// Hides the selector and closes the skins store; WeGotSkins false makes every later skin step pass
// it by.
void TfrmMainRibbon::LoseSkins() {
  WeGotSkins = false;
  cbTheme->setVisible(false);
  if (fModules.dmSkins)
    fModules.dmSkins->CloseDatabase();
}

// The check at open found damage: offer the newest backup that passes its
// own check; without one (or when declined) the file stays open read-only,
// so what it still holds can be viewed, printed and exported.
int TfrmMainRibbon::OfferBackupForDamagedFile(int aErr) {
  vlk::TdmTolvRec *rec = fModules.dmTolvRec;
  // aErr 0 means the file opened, read-only because of the damage; any other value means it did
  // not open at all.
  const QString file = rec->DatabaseFile();
  QString text = QStringLiteral("The recipe database %1 is damaged:\n%2\n\n")
                     .arg(vlk::TdmUniSQLiteBase::FileAndFolder(file), rec->Damage());
  // The backup folder comes from the settings store, which is already open at this point.
  const QString folder = fModules.dmSystem->fetchSetting(vlk::sysdata::kSystem, vlk::sysdata::kBackupLocation);
  const QString backup = vlk::TdmUniSQLiteBase::LatestVerifiedBackup(folder, QFileInfo(file).completeBaseName(),
                                                                     vlk::DatabaseKey());
  // Without a verified backup the damaged file stays as it was opened, and aErr is returned
  // unchanged.
  if (backup.isEmpty()) {
    // A file that did not open at all was reported as damaged already.
    if (aErr == 0)
      ShowErrorMessage(text + QStringLiteral("No backup that passes its check was found in \"%1\". The file is "
                                             "opened read-only: you can view, print and export what it holds.")
                                  .arg(QDir::toNativeSeparators(folder)),
                       true);
    return aErr;
  }
  // The damaged file is renamed with the time appended as yyyyMMdd_HHmmss, so it is kept and no
  // earlier copy is overwritten.
  const QString aside = file + QStringLiteral(".damaged-") +
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
  text += QStringLiteral("The latest backup that passes its check is \"%1\".\n\nReplace the damaged file with this "
                         "backup? The damaged file is kept as \"%2\". Changes made since the backup are lost.\n\n"
                         "%3")
              .arg(QDir::toNativeSeparators(backup), QFileInfo(aside).fileName(),
                   aErr == 0 ? QStringLiteral("No: the damaged file is opened read-only.")
                             : QStringLiteral("No: the damaged file is left as it is."));
  // Any answer but Yes keeps the file and the error as they are.
  if (AskYesNo(text, true) != vlk::TModalResult::Yes)
    return aErr;
  rec->CloseDatabase(); // read-only: nothing is written
  // The rename comes first so the backup can take the file's name; if the rename worked but the
  // copy failed, the damaged file is moved back below.
  if (!QFile::rename(file, aside) || !QFile::copy(backup, file)) {
    ShowErrorMessage(QStringLiteral("The backup could not be put in place of %1.")
                         .arg(vlk::TdmUniSQLiteBase::FileAndFolder(file)),
                     true);
    if (!QFileInfo::exists(file))
      QFile::rename(aside, file);
    // Reopens whatever now holds the name, normally the damaged file again, and returns that
    // result.
    return rec->OpenDatabase();
  }
  // Owner write is added, so the file in place is writable even if the copy brought read-only
  // permissions.
  QFile(file).setPermissions(QFile(file).permissions() | QFileDevice::WriteOwner);
  // The backup put in place is checked again at open before it is used.
  rec->SetCheckOnOpen(true);
  return rec->OpenDatabase();
}

// Read-only data is told once, naming the folder; every command that writes
// is then off, with the reason in its tooltip.
void TfrmMainRibbon::TellReadOnly() {
  vlk::TdmTolvRec *rec = fModules.dmTolvRec;
  vlk::TdmSystem *sys = fModules.dmSystem;
  // The recipe store wins when both are read-only, so its reason and folder are the ones named.
  const vlk::TdmUniSQLiteBase *ro = rec->ReadOnly() ? static_cast<vlk::TdmUniSQLiteBase *>(rec)
                                    : sys->ReadOnly() ? static_cast<vlk::TdmUniSQLiteBase *>(sys)
                                                      : nullptr;
  if (!ro)
    return;
  // Kept for SetLogo and the Import button, which test or show it later.
  fReadOnlyReason = ro->ReadOnlyReason();
  // Damage was told already, with the offer of a backup.
  if (rec->Damage().isEmpty()) {
    const QString folder = QDir::toNativeSeparators(QFileInfo(ro->DatabaseFile()).absolutePath());
    QString why = fReadOnlyReason;
    // Drops a leading "Read-only: " so the reason reads well inside the sentence.
    why.remove(QRegularExpression(QStringLiteral("^Read-only: ")));
    QString text = QStringLiteral("The data in the folder \"%1\" is read-only: %2\n\n").arg(folder, why);
    text += rec->ReadOnly() ? QStringLiteral("Recipes can be viewed, printed and exported; changes cannot be saved, "
                                             "and nothing is written when the program closes.")
                            : QStringLiteral("Recipes can be changed, but settings and window layout are not kept.");
    ShowInfoMessage(text, true);
  }
  // With only the settings store read-only, all commands stay on; only settings are not kept.
  if (!rec->ReadOnly())
    return;
  for (QAction *a :
       {actionFileNewCategory, actionFileNewDocument, actionFileNewMenu, actionFileNewRecipe, actionFileSave,
        actionFileSaveAs, actionFileSaveAll, actionEditEditRecipe, actionEditCut, actionEditPaste, actionEditDelete,
        actionEditRestore, actionEditEmptyTrash, actionDataViewer, actionDataRestore, actionDataClean,
        actionDataImportV1, actionDataImportXML, actionOptionsOptions, actionLogoClear, actionLogoDefault,
        actionLogoLoad}) {
    a->setEnabled(false);
    // The flag makes IsUnavailable true, so later enable messages cannot turn these back on.
    a->setProperty("tolvReadOnly", true);
    // The reason replaces any other: with read-only data none of those holds.
    TCommandTips::SetWhyDisabled(a, QString());
    a->setToolTip(fReadOnlyReason);
  }
}

// Thin wrappers over the settings store, used by the geometry, logo and settings code below.
QString TfrmMainRibbon::Fetch(const QString &aForm, const QString &aName, const QString &aDefault) {
  return fModules.dmSystem->fetchSysDataValue(aForm, aName, aDefault, true);
}

void TfrmMainRibbon::Store(const QString &aForm, const QString &aName, const QString &aValue) {
  fModules.dmSystem->UpdateSysDataValue(aForm, aName, aValue, false);
}

int TfrmMainRibbon::ReadInt(const QString &aForm, const QString &aName, int aDefault) {
  return fModules.dmSystem->fetchSysDataInt(aForm, aName, aDefault);
}

void TfrmMainRibbon::LoadSettings() {
  using namespace vlk::sysdata;
  vlk::TdmSystem *sys = fModules.dmSystem;
  // Only "1" forces metric; any other value, empty included, leaves it off.
  SetUseMetric(sys->fetchSetting(kSystem, kOverrideMetric) == QLatin1String("1"));

  // Removes only a folder that carries the marker; on the first load the path is empty and nothing
  // happens.
  RemoveTempFolder(tmpDirectory); // a second load (after a restore) starts afresh
  // The stored folder is reused only when PrepareTempFolder accepts it; otherwise a fresh one is
  // made, and SaveSettings stores that path on close.
  tmpDirectory = PrepareTempFolder(sys->fetchSetting(kSystem, kTempDir), ProgramDataDir());
  if (tmpDirectory.isEmpty())
    ShowErrorMessage(tr("The temporary folder could not be created."), true);
  else
    vlk::THtmlView::SetTempFolder(tmpDirectory);

  SetSkinName(sys->fetchSetting(kSystem, kSkin));

  const QRect g = geometry();
  // Each stored value falls back to the current geometry, which on a first start is the centred
  // one from the constructor.
  const int left = ReadInt(kfrmMain, kLeft, g.left());
  const int top = ReadInt(kfrmMain, kTop, g.top());
  const int height = ReadInt(kfrmMain, kHeight, g.height());
  const int width = ReadInt(kfrmMain, kWidth, g.width());
  // At least 200 by 150, so stored zeros cannot shrink the window out of use.
  QRect bounds(left, top, qMax(width, 200), qMax(height, 150));
  // A place on a screen that is no longer there (a monitor unplugged) would
  // leave the window out of sight: centre it on the primary screen instead.
  bool onScreen = false;
  for (const QScreen *screen : QGuiApplication::screens())
    onScreen = onScreen || screen->availableGeometry().intersects(bounds);
  if (!onScreen)
    if (const QScreen *primary = QGuiApplication::primaryScreen())
      bounds.moveCenter(primary->availableGeometry().center());
  setGeometry(bounds);
  const bool maxed = Fetch(kfrmMain, kMaxed, QStringLiteral("0")) != QLatin1String("0");
  // The maximised state is applied after the normal geometry, so leaving it returns to the stored
  // rectangle.
  setWindowState(maxed ? (windowState() | Qt::WindowMaximized) : (windowState() & ~Qt::WindowMaximized));
  const int pos = ReadInt(kfrmMain, kSplitterMainPosition, DefaultTreeWidth());
  // Split by the stored width, not the current one: a position of 300 with a width of 1200 gives
  // panes of 300 and 900, and a position past the width leaves the right pane 0.
  splitterMain->setSizes({pos, qMax(0, width - pos)});
  // An unusable logo file falls back to the default, and an empty value is stored again.
  SetLogo(Fetch(kfrmMain, kLogo, QString()));

  // Read so the rows exist; the tabs and meal windows use them.
  for (const QString &t : {kRecipeTemplate, kDocumentTemplate, kMealInfoTemplate, kMealIngrTemplate})
    sys->fetchSetting(kSystem, t);

  const bool clean = sys->fetchSetting(kSystem, kDataCleanOnExit) == QLatin1String("1");
  // Only "1" turns on cleaning on exit, for every store that is open.
  sys->SetAutoVacuum(clean);
  fModules.dmTolvRec->SetAutoVacuum(clean);
  if (WeGotSkins && fModules.dmSkins)
    fModules.dmSkins->SetAutoVacuum(clean);
  // The vacuum on exit runs only when it frees enough or is long due; each
  // file's last vacuum is kept here (the settings store closes last).
  const vlk::TVacuumRule rule{sys->fetchSettingInt(kSystem, kDataCleanFreePercent),
                              sys->fetchSettingInt(kSystem, kDataCleanDays)};
  // Each store gets the shared rule, its last vacuum date, and a recorder that writes a new date
  // back under the store's own name.
  const auto keepVacuumDate = [sys, &rule](vlk::TdmUniSQLiteBase *aDb, const QString &aName) {
    aDb->SetVacuumRule(rule);
    aDb->SetLastVacuum(sys->fetchSysDataDate(kSystem, aName));
    // The guarded pointer means a vacuum that ends after the settings store is gone, closed or
    // read-only records nothing.
    aDb->SetVacuumRecorder([store = QPointer<vlk::TdmSystem>(sys), aName](const QDate &aDate) {
      if (store && store->Connected() && !store->ReadOnly())
        store->UpdateSysDataDate(kSystem, aName, aDate);
    });
  };
  keepVacuumDate(sys, kDataLastCleanSystem);
  keepVacuumDate(fModules.dmTolvRec, kDataLastCleanRecipes);
  if (WeGotSkins && fModules.dmSkins)
    keepVacuumDate(fModules.dmSkins, kDataLastCleanSkins);

  const int days = sys->fetchSettingInt(kSystem, kUpdateDays);
  if (sys->fetchSetting(kSystem, kUpdateAutoCheck) == QLatin1String("1")) {
    const QDate last = sys->fetchSysDataDate(kSystem, kUpdateLastCheck);
    // Checks automatically only when switched on with "1" and due by IsAutoCheckDue.
    if (IsAutoCheckDue(last, days, QDate::currentDate())) {
      // Quiet unless a newer version is found.
      IsAutoCheck = true;
      UpdateChecker->UpdateCheck(IsAutoCheck);
      // Reset at once, so checks from the menu run as manual ones.
      IsAutoCheck = false;
    }
  }
}

void TfrmMainRibbon::CreateChildForms() {
  // Each child form is made once; later calls find it and leave it alone.
  if (!frmTabs) {
    auto *tabs = new TfrmTabs(fModules, pnlClient);
    frmTabs = tabs;
    // Added to the stacked layout and made current, so it covers the logo.
    static_cast<QStackedLayout *>(pnlClient->layout())->addWidget(tabs);
    static_cast<QStackedLayout *>(pnlClient->layout())->setCurrentWidget(tabs);
    // The main window receives the tabs form's messages, which drive the command states in
    // HandleMessage.
    tabs->addMessageReciever(this);
    tabs->SetUseMetric(fUseMetric);
    tabs->RefreshScreen();
  }
  if (!frmRecipeList) {
    auto *tree = new TfrmRecipeList(fModules, pnlList);
    frmRecipeList = tree;
    pnlList->layout()->addWidget(tree);
    tree->addMessageReciever(this);
    if (TfrmTabs *tabs = Tabs()) {
      // The tabs form must exist before the tree: the tree receives its messages and is handed it
      // through SetTabsForm.
      tabs->addMessageReciever(tree);
      tree->SetTabsForm(tabs);
      // Rows dragged out of a tab (a meal's grid) go back to that tab.
      tree->SetExternalDropHandler([tabs = QPointer<TfrmTabs>(tabs)](const QMimeData *aData, bool aDrop) {
        // The guarded pointer makes drops fail quietly once the tabs form is gone.
        return tabs && tabs->TakeTreeDrop(aData, aDrop);
      });
    }
    tree->show();
  }
}

void TfrmMainRibbon::ShowHelp() {
  if (!THelpWindow::GuideAvailable()) {
    ShowInfoMessage(QStringLiteral("Nothing here yet"), true);
    return;
  }
  // -1 stands for no open tab; PageForTabKind picks the help page from the kind.
  int kind = -1;
  if (TfrmTabs *t = Tabs(); t && t->TabCount() > 0 && t->ActiveIndex() >= 0)
    kind = THelpWindow::TabKindOfTag(t->Page(t->ActiveIndex())->Tag);
  // One help window per main window, made at first use and brought to the front on each later
  // call.
  if (!frmHelp)
    frmHelp = new THelpWindow(this);
  frmHelp->ShowPage(THelpWindow::PageForTabKind(kind));
  frmHelp->show();
  frmHelp->raise();
  frmHelp->activateWindow();
}

// Null until CreateChildForms has made the form; every caller checks for that.
TfrmRecipeList *TfrmMainRibbon::Tree() const { return qobject_cast<TfrmRecipeList *>(frmRecipeList.data()); }

int TfrmMainRibbon::DefaultTreeWidth() const {
  // A recipe title of usual length, two levels down (top collection,
  // category): indentation per level, icon, text, scroll bar and frame.
  const QStyle *s = style();
  const int indent = s->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this);
  const int icon = s->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  const int text = fontMetrics().horizontalAdvance(QStringLiteral("ME-104 - Baked Macaroni and Cheese"));
  const int chrome = s->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) +
                     2 * s->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  // Example: an indentation of 20, an icon of 16, text of 250, a scroll bar of 16 and a frame of 2
  // give 60 + 16 + 12 + 250 + 20 = 358 pixels.
  return 3 * indent + icon + 12 + text + chrome;
}

TfrmTabs *TfrmMainRibbon::Tabs() const { return qobject_cast<TfrmTabs *>(frmTabs.data()); }

void TfrmMainRibbon::SaveSettings() {
  using namespace vlk::sysdata;
  // Nothing is written while either store is read-only or the settings store is closed, so a
  // read-only session keeps the stored layout.
  if (!fModules.dmSystem || !fModules.dmSystem->Connected() || fModules.dmSystem->ReadOnly() ||
      (fModules.dmTolvRec && fModules.dmTolvRec->ReadOnly()))
    return;
  Store(kSystem, kTempDir, tmpDirectory);
  Store(kSystem, kSkin, fSkinName);
  // A maximised window leaves its stored normal geometry alone, so leaving the maximised state
  // next time restores the old size.
  if (isMaximized()) {
    Store(kfrmMain, kMaxed, QStringLiteral("1"));
  } else {
    Store(kfrmMain, kMaxed, QStringLiteral("0"));
    const QRect g = geometry();
    Store(kfrmMain, kLeft, QString::number(g.left()));
    Store(kfrmMain, kTop, QString::number(g.top()));
    Store(kfrmMain, kHeight, QString::number(g.height()));
    Store(kfrmMain, kWidth, QString::number(g.width()));
  }
  // Only the tree pane's width is stored; value(0) gives 0 when the splitter has no panes.
  Store(kfrmMain, kSplitterMainPosition, QString::number(splitterMain->sizes().value(0)));
}

void TfrmMainRibbon::CloseDatabases() {
  // Closing only touches stores that opened. The recipe database closes
  // before the settings store, which then records that it closed cleanly.
  vlk::TdmTolvRec *rec = fModules.dmTolvRec;
  vlk::TdmSystem *sys = fModules.dmSystem;
  const bool wasWritable = rec && rec->Connected() && !rec->ReadOnly();
  if (rec && !rec->CloseDatabase())
    return;
  // The clean close is recorded only after a writable session; a read-only run leaves the flag as
  // the last writable run set it.
  if (sys && wasWritable && sys->Connected())
    sys->UpdateSysDataValue(vlk::sysdata::kSystem, kDataClosedCleanly, QStringLiteral("1"), false);
  // The skins store closes while the settings store can still take the date
  // of its vacuum.
  if (fModules.dmSkins)
    fModules.dmSkins->CloseDatabase();
  if (sys)
    sys->CloseDatabase();
}

void TfrmMainRibbon::SetLogo(const QString &aValue) {
  QString v = aValue.trimmed();
  // Empty means the drawn default, "None" means no logo, and anything else names a picture file.
  if (v.isEmpty()) {
    imgLogo->setPixmap(imgDefLogo);
  } else if (v == QLatin1String("None")) {
    imgLogo->clear();
  } else {
    QPixmap pm;
    if (QFileInfo(v).isFile() && pm.load(v)) {
      imgLogo->setPixmap(pm);
    } else {
      imgLogo->setPixmap(imgDefLogo);
      // The file could not be used, so an empty value is stored and the next start shows the
      // default.
      v.clear();
    }
  }
  // Stored only while the settings store is open and no store is read-only, which TellReadOnly
  // records in fReadOnlyReason.
  if (fModules.dmSystem && fModules.dmSystem->Connected() && fReadOnlyReason.isEmpty())
    Store(vlk::sysdata::kfrmMain, vlk::sysdata::kLogo, v);
}

void TfrmMainRibbon::SetUseMetric(bool aValue) {
  fUseMetric = aValue;
  // The tabs form gets the value when it exists; CreateChildForms passes fUseMetric to a tabs form
  // made later.
  if (TfrmTabs *t = Tabs())
    t->SetUseMetric(aValue);
}

void TfrmMainRibbon::actionOptionsOptionsExecute() {
  vlk::TdmSystem *sys = fModules.dmSystem;
  // A cancelled or failed options dialog changes nothing here.
  if (!sys || !sys->Connected() || !RunOptionsDialog(*sys, this))
    return;
  // What takes effect at once: cleaning on exit and the metric display.
  using namespace vlk::sysdata;
  const bool clean = sys->fetchSetting(kSystem, kDataCleanOnExit) == QLatin1String("1");
  sys->SetAutoVacuum(clean);
  if (fModules.dmTolvRec)
    fModules.dmTolvRec->SetAutoVacuum(clean);
  if (WeGotSkins && fModules.dmSkins)
    fModules.dmSkins->SetAutoVacuum(clean);
  SetUseMetric(sys->fetchSetting(kSystem, kOverrideMetric) == QLatin1String("1"));
}

void TfrmMainRibbon::SetSkinName(const QString &aName) {
  // An unchanged name does nothing, including the load and the recolouring.
  if (aName == fSkinName)
    return;
  // The base class records the new name first; a failed load below puts back the look actually in
  // use.
  TVLKBaseRibbonForm::SetSkinName(aName);
  if (WeGotSkins) {
    // Guards the combo's change slot while the selection is set from code.
    IsThemeLoading = true;
    vlk::TdmSkins *sk = fModules.dmSkins;
    sk->ClearLastError();
    if (sk->LoadSkin(aName)) {
      // findData gives -1 when the name is not listed, which clears the selection.
      cbTheme->setCurrentIndex(cbTheme->findData(aName));
    } else {
      if (!sk->LastError().isEmpty()) {
        // The file failed under us (told already): the selector goes, the look stays.
        LoseSkins();
      } else {
        // Not loadable (told when broken): the selector shows the look in use.
        cbTheme->setCurrentIndex(cbTheme->findData(vlk::TSkinController::Instance().Name()));
      }
      // The look in use is the one to keep, not the one that failed.
      if (vlk::TSkinController::Instance().Active())
        TVLKBaseRibbonForm::SetSkinName(vlk::TSkinController::Instance().Name());
    }
    IsThemeLoading = false;
  }
  // Colours are applied even when there is no skins file.
  ApplySkinColours();
}

void TfrmMainRibbon::ApplySkinColours() {
  TakeLayoutControlColor({splitterMain, pnlClient});
  if (TfrmTabs *t = Tabs())
    t->AdaptSkinChange();
}

bool TfrmMainRibbon::LoadThemeList() {
  // Skipped without skins; a failure while reading the icons drops the skins the same way a failed
  // open does.
  if (!WeGotSkins)
    return false;
  vlk::TdmSkins *sk = fModules.dmSkins;
  sk->ClearLastError();
  sk->LoadSkinIcons();
  if (!sk->LastError().isEmpty()) {
    LoseSkins();
    return false;
  }
  IsThemeLoading = true;
  cbTheme->clear();
  cbTheme->setIconSize(QSize(16, 16));
  for (const vlk::TVLK_Skin_Rec &r : sk->Skins) {
    QPixmap icon;
    // An entry without an icon gets an empty one; icon data is read as PNG.
    if (!r.iconSmall.isEmpty())
      icon.loadFromData(r.iconSmall, "PNG");
    cbTheme->addItem(QIcon(icon), r.caption, r.name);
  }
  // Selects the current skin's entry, or none when it is not in the list.
  cbTheme->setCurrentIndex(cbTheme->findData(fSkinName));
  IsThemeLoading = false;
  return true;
}

void TfrmMainRibbon::JvThreadTimer1Timer() {
  // Called every second by fClock and once at start.
  StatusClock->setText(ClockText(QDateTime::currentDateTime()));
}

void TfrmMainRibbon::splitterMainChange() {
  // Qt lays both panes out again by itself; only the re-entry guard remains.
  if (IsSplitterMoving)
    return;
  IsSplitterMoving = true;
  IsSplitterMoving = false;
}

void TfrmMainRibbon::UpdateKeyState() {
  QStringList parts;
  // Empty parts are removed, so with Caps Lock on and insert mode the label reads "CAPS INS";
  // overwrite mode shows "OVR".
  parts << (fCaps ? QStringLiteral("CAPS") : QString()) << (fNum ? QStringLiteral("NUM") : QString())
        << (fScroll ? QStringLiteral("SCRL") : QString())
        << (fInsert ? QStringLiteral("INS") : QStringLiteral("OVR"));
  parts.removeAll(QString());
  StatusKeys->setText(parts.join(QLatin1Char(' ')));
}

bool TfrmMainRibbon::eventFilter(QObject *aWatched, QEvent *e) {
  // Lock keys cannot be queried portably; follow their presses instead.
  if (e->type() == QEvent::KeyPress && !static_cast<QKeyEvent *>(e)->isAutoRepeat() &&
      aWatched->isWindowType()) {
    switch (static_cast<QKeyEvent *>(e)->key()) {
    case Qt::Key_CapsLock: fCaps = !fCaps; break;
    case Qt::Key_NumLock: fNum = !fNum; break;
    case Qt::Key_ScrollLock: fScroll = !fScroll; break;
    case Qt::Key_Insert: fInsert = !fInsert; break;
    default: return false;
    }
    UpdateKeyState();
  }
  return false;
}

bool TfrmMainRibbon::event(QEvent *e) {
  // Status tips are shown in the hint label instead of QStatusBar's own message, and are consumed
  // here.
  if (e->type() == QEvent::StatusTip) {
    StatusHint->setText(static_cast<QStatusTipEvent *>(e)->tip());
    return true;
  }
  return TVLKBaseRibbonForm::event(e);
}

void TfrmMainRibbon::HandleMessage(const vlk::TVLKMessageEvent &m) {
  switch (m.msg()) {
  case vlk::UM_REFRESH:
    // The tree only: a saving tab has shown its page already, and no other
    // sender changes what a tab holds.
    if (TfrmRecipeList *t = Tree())
      t->RequestRefresh();
    break;
  case vlk::UM_TRASH_EMPTY:
    // The trash messages also switch the command's icon between two images.
    actionEditEmptyTrash->setIcon(TImageList::Icon(14));
    SetAvailableEnabled(actionEditEmptyTrash, false);
    SetAvailableEnabled(actionEditRestore, false);
    break;
  case vlk::UM_TRASH_FULL:
    actionEditEmptyTrash->setIcon(TImageList::Icon(15));
    SetAvailableEnabled(actionEditEmptyTrash, true);
    SetAvailableEnabled(actionEditRestore, true);
    break;
  case vlk::UM_ENABLE_SAVE: SetAvailableEnabled(actionFileSave, true); break;
  case vlk::UM_DISABLE_SAVE: SetAvailableEnabled(actionFileSave, false); break;
  case vlk::UM_ENABLE_SAVEALL: SetAvailableEnabled(actionFileSaveAll, true); break;
  case vlk::UM_DISABLE_SAVEALL: SetAvailableEnabled(actionFileSaveAll, false); break;
  case vlk::UM_ENABLE_SAVEAS: SetAvailableEnabled(actionFileSaveAs, true); break;
  case vlk::UM_DISABLE_SAVEAS: SetAvailableEnabled(actionFileSaveAs, false); break;
  case vlk::UM_ENABLE_ADJUST: SetAvailableEnabled(actionEditAdjustRecipe, true); break;
  case vlk::UM_DISABLE_ADJUST: SetAvailableEnabled(actionEditAdjustRecipe, false); break;
  case vlk::UM_ENABLE_EDIT: SetAvailableEnabled(actionEditEditRecipe, true); break;
  case vlk::UM_DISABLE_EDIT: SetAvailableEnabled(actionEditEditRecipe, false); break;
  case vlk::UM_ENABLE_PRINT: SetAvailableEnabled(actionFilePrint, true); break;
  case vlk::UM_DISABLE_PRINT: SetAvailableEnabled(actionFilePrint, false); break;
  case vlk::UM_ENABLE_PREVIEW: SetAvailableEnabled(actionFilePrintPreview, true); break;
  case vlk::UM_DISABLE_PREVIEW: SetAvailableEnabled(actionFilePrintPreview, false); break;
  case vlk::UM_ENABLE_COPY: SetAvailableEnabled(actionEditCopy, true); break;
  case vlk::UM_DISABLE_COPY: SetAvailableEnabled(actionEditCopy, false); break;
  case vlk::UM_ENABLE_CUT: SetAvailableEnabled(actionEditCut, true); break;
  case vlk::UM_DISABLE_CUT: SetAvailableEnabled(actionEditCut, false); break;
  case vlk::UM_ENABLE_PASTE: SetAvailableEnabled(actionEditPaste, true); break;
  case vlk::UM_DISABLE_PASTE: SetAvailableEnabled(actionEditPaste, false); break;
  case vlk::UM_ENABLE_DELETE: SetAvailableEnabled(actionEditDelete, true); break;
  case vlk::UM_DISABLE_DELETE: SetAvailableEnabled(actionEditDelete, false); break;
  // The export flag alone changes no action; UpdateExportButton below uses it for the menu button.
  case vlk::UM_ENABLE_EXPORT: fExportAllowed = true; break;
  case vlk::UM_DISABLE_EXPORT: fExportAllowed = false; break;
  case vlk::UM_ENABLE_EXPORT_TEXT: SetAvailableEnabled(actionDataExportText, true); break;
  case vlk::UM_DISABLE_EXPORT_TEXT: SetAvailableEnabled(actionDataExportText, false); break;
  case vlk::UM_ENABLE_EXPORT_XML: SetAvailableEnabled(actionDataExportXML, true); break;
  case vlk::UM_DISABLE_EXPORT_XML: SetAvailableEnabled(actionDataExportXML, false); break;
  case vlk::UM_ENABLE_EXPORT_HTML: SetAvailableEnabled(actionDataExportHTML, true); break;
  case vlk::UM_DISABLE_EXPORT_HTML: SetAvailableEnabled(actionDataExportHTML, false); break;
  case vlk::UM_ENABLE_IMPORT_XML: SetAvailableEnabled(actionDataImportXML, true); break;
  case vlk::UM_DISABLE_IMPORT_XML: SetAvailableEnabled(actionDataImportXML, false); break;
  default: break;
  }
  // After any change to export state, the Export menu button is worked out again.
  switch (m.msg()) {
  case vlk::UM_ENABLE_EXPORT:
  case vlk::UM_DISABLE_EXPORT:
  case vlk::UM_ENABLE_EXPORT_TEXT:
  case vlk::UM_DISABLE_EXPORT_TEXT:
  case vlk::UM_ENABLE_EXPORT_XML:
  case vlk::UM_DISABLE_EXPORT_XML:
  case vlk::UM_ENABLE_EXPORT_HTML:
  case vlk::UM_DISABLE_EXPORT_HTML: UpdateExportButton(); break;
  default: break;
  }
}

void TfrmMainRibbon::UpdateExportButton() {
  // The menu opens only when one of its entries can be used.
  const QList<QAction *> items{actionDataExportHTML, actionDataExportText, actionDataExportXML};
  // When no entry is available the reason is "not yet"; otherwise the export flag from the active
  // tab chooses between nothing exportable and no suitable tab.
  const bool anyAvailable = std::any_of(items.begin(), items.end(), [](QAction *a) { return !IsUnavailable(a); });
  const bool anyEnabled = std::any_of(items.begin(), items.end(), [](QAction *a) { return a->isEnabled(); });
  // The button opens only when the active tab allows export and at least one entry is enabled.
  btnExport->setEnabled(fExportAllowed && anyEnabled);
  TCommandTips::SetWhyDisabled(btnExport, !anyAvailable ? kNotYet
                                          : fExportAllowed
                                              ? tr("The active tab has nothing that can be exported.")
                                              : tr("Open a recipe, document or meal in a tab to export it."));
}

void TfrmMainRibbon::showEvent(QShowEvent *e) {
  TVLKBaseRibbonForm::showEvent(e);
  // A restore from minimised shows the window again: the user's ribbon page stays.
  if (fShownOnce)
    return;
  fShownOnce = true;
  Ribbon->setCurrentIndex(0); // "Home"
}

bool TfrmMainRibbon::FormCloseQuery() {
  // The converter, a backup or a restore works on a closed file meanwhile
  // (the window keeps painting); the window waits for it.
  if (IsImportRunning)
    return false;
  // A backup or restore in progress on either store blocks closing.
  for (const vlk::TdmUniSQLiteBase *db : {static_cast<vlk::TdmUniSQLiteBase *>(fModules.dmTolvRec),
                                          static_cast<vlk::TdmUniSQLiteBase *>(fModules.dmSystem)})
    if (db && db->Restoring())
      return false;
  // The tabs form decides last; a false answer keeps the window open.
  if (TfrmTabs *t = Tabs(); t && !t->CanClose())
    return false;
  return true;
}

void TfrmMainRibbon::FormClose() {
  // Set first, so closeEvent and the destructor do not run this again.
  fClosed = true;
  fClock.stop();
  // Ends the lock-key tracking for the rest of the close.
  qApp->removeEventFilter(this);
  // The window goes at once; the close-time work (a vacuum may take a
  // while) runs out of sight.
  emit Closing();
  hide();
  // Lets the hide reach the screen; user input is held back, so no command starts during the close
  // work.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The temp folder is removed before SaveSettings, which still stores its path; the next start
  // reuses that path only through PrepareTempFolder's checks.
  if (!tmpDirectory.isEmpty())
    RemoveTempFolder(tmpDirectory);
  SaveSettings();
  // Last, after the settings are written to the settings store while it is still open.
  CloseDatabases();
}

void TfrmMainRibbon::closeEvent(QCloseEvent *e) {
  // A window that FormClose has already shut closes again without asking.
  if (fClosed) {
    e->accept();
    return;
  }
  if (!FormCloseQuery()) {
    e->ignore();
    return;
  }
  FormClose();
  e->accept();
}
