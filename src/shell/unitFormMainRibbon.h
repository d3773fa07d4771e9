#pragma once
#include "shell/unitVLKBaseForm.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

#include "shell/unitDataModules.h"

class QComboBox;
class TMainDataCommands;
class TUpdateCheck;
class THelpWindow;
class TfrmTabs;
class TfrmRecipeList;
class QStackedLayout;

// True when an automatic update check is due: a last check is stored and
// aDays have passed since.
bool IsAutoCheckDue(const QDate &aLastCheck, int aDays, const QDate &aToday);

// The status bar clock text: two blanks, "ddd, dd MMM yyyy HHmm Hrs".
QString ClockText(const QDateTime &aNow);

class TfrmMainRibbon : public TVLKBaseRibbonForm {
  Q_OBJECT
public:
  explicit TfrmMainRibbon(const TDataModules &aModules, QWidget *aParent = nullptr);
  ~TfrmMainRibbon() override;

  QString ProgramDataDir() const;
  bool UseMetric() const { return fUseMetric; }
  void SetUseMetric(bool aValue);
  void SetSkinName(const QString &aName) override;

  bool OpenDatabases();
  // Why the data is read-only (then every command that writes is off); empty
  // when it can be written.
  const QString &ReadOnlyReason() const { return fReadOnlyReason; }
  void LoadSettings();
  void CreateChildForms();
  void SaveSettings();
  void CloseDatabases();
  void SetLogo(const QString &aValue);
  void ApplySkinColours();
  bool LoadThemeList();
  // "Options...": the options dialog; after OK the options that act at once.
  void actionOptionsOptionsExecute();

signals:
  // The window is closing for good: what follows is the close-time work.
  void Closing();

public:

  QString tmpDirectory;
  bool IsLoading = false;
  bool IsThemeLoading = false;
  bool IsSplitterMoving = false;
  bool IsImportRunning = false;
  bool IsAutoCheck = false;
  bool WeGotSkins = false;
  bool DatabasesOpen = false;
  QPointer<QWidget> frmTabs;
  QPointer<QWidget> frmRecipeList;
  // Backup, restore, clean and the version-1 hand-over.
  TMainDataCommands *DataCommands = nullptr;
  TUpdateCheck *UpdateChecker = nullptr;
  QPointer<THelpWindow> frmHelp;

  // Commands, named as the ribbon names them.
  QAction *actionFileNewCategory, *actionFileNewDocument, *actionFileNewMenu,
      *actionFileNewRecipe, *actionFileNewSearch, *actionFileView, *actionViewCalendar,
      *actionFilePrint, *actionFilePrintPreview, *actionFileSave, *actionFileSaveAs,
      *actionFileSaveAll, *actionEditEditRecipe, *actionEditAdjustRecipe, *actionEditCopy,
      *actionEditCut, *actionEditPaste, *actionEditDelete, *actionEditRestore,
      *actionEditEmptyTrash, *actionDataViewer, *actionDataBackup, *actionDataRestore,
      *actionDataClean, *actionDataImportV1, *actionDataExportHTML, *actionDataExportText,
      *actionDataExportXML, *actionDataImportXML, *actionHelpMain, *actionHelpAbout,
      *actionHelpUpdate, *actionOptionsOptions, *actionLogoClear, *actionLogoDefault,
      *actionLogoLoad;
  // Tab keys that work anywhere in the window, pages included.
  QAction *actionNextTab, *actionPrevTab, *actionCloseTab;
  QToolButton *btnExport = nullptr;
  QToolButton *btnImport = nullptr;
  QComboBox *cbTheme = nullptr;

  QSplitter *splitterMain = nullptr;
  QWidget *pnlList = nullptr;
  QWidget *pnlClient = nullptr;
  QLabel *imgLogo = nullptr;
  QPixmap imgDefLogo;
  QLabel *StatusHint = nullptr, *StatusKeys = nullptr, *StatusClock = nullptr;

  void JvThreadTimer1Timer();
  TfrmTabs *Tabs() const;
  // The user's guide at the page of the active tab's kind.
  void ShowHelp();
  TfrmRecipeList *Tree() const;
  // The tree pane's width on first start: a usual recipe title fits.
  int DefaultTreeWidth() const;

protected:
  void closeEvent(QCloseEvent *e) override;
  void showEvent(QShowEvent *e) override;
  bool event(QEvent *e) override;
  bool eventFilter(QObject *aWatched, QEvent *e) override;
  void HandleMessage(const vlk::TVLKMessageEvent &m) override;

private:
  void FormCreate();
  void OpenSkins(const QString &aFile);
  // The skins file cannot be used: the theme selector goes, the look stays.
  void LoseSkins();
  int OfferBackupForDamagedFile(int aErr);
  void TellReadOnly();
  void PrepareEnvironment();
  bool FormCloseQuery();
  void FormClose();
  void CreateActions();
  // The exchange commands registered at start-up; unavailable without.
  void ConnectExchangeCommands();
  void ConnectDataCommands();
  void CreateRibbon();
  void CreateLayout();
  void UpdateKeyState();
  void splitterMainChange();
  // Enables the Export menu when an open tab allows exporting and one of
  // its entries applies.
  void UpdateExportButton();
  QAction *MakeAction(const char *aName, const QString &aCaption, int aImage, bool aEnabled = true);
  int ReadInt(const QString &aForm, const QString &aName, int aDefault);
  QString Fetch(const QString &aForm, const QString &aName, const QString &aDefault);
  void Store(const QString &aForm, const QString &aName, const QString &aValue);

  TDataModules fModules;
  bool fUseMetric = false;
  bool fExportAllowed = false;
  QString fReadOnlyReason;
  bool fClosed = false;
  bool fShownOnce = false;
  bool fCaps = false, fNum = false, fScroll = false, fInsert = true;
  QTimer fClock;
};
