/*
 * Builds the fixed-size import window and drives one import through the session. FormCreate
 * prepares the session and sets the buttons, text and exit code from the outcome; it runs after
 * construction and again after a folder is chosen. btnImportClick runs the import with Step as its
 * progress callback and takes the exit code from the result. fProcessing blocks re-entry and
 * closing while the import runs, and btnCancelClick only raises fWantToCancel, which Step notices
 * on its next call and confirms with the user.
 */
#include "v1import/ui/unitFormMain.h"

#include "model/uiService.h"
#include "v1import/ui/converterSkin.h"
#include "widgets/waitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

using namespace vlk;

const QString TfrmMain::kInfoText = QStringLiteral(
    " This utility will import the data from version 1 of the Tolvane Database into\n"
    " version 2.  This will replace ALL the data in the version 2 database.\n"
    "\n"
    " The previous version 2 database is kept first, as a backup named with the date\n"
    " and time (dbv2_backup_YYYYMMDD_HHNNSS.db) in its folder; when the import fails\n"
    " or is cancelled, it stays in place unchanged.\n"
    "\n"
    " Click on <Import> to start the import process.  You can then click on <Cancel> to\n"
    " cancel the import process.");

namespace {
// Repainting for every recipe would cost more than the recipe.
constexpr qint64 kRefreshMs = 50;
} // namespace

// The skin is applied before any widget is built or the window is sized; a false result just keeps
// the platform look.
TfrmMain::TfrmMain(TV1ImportSession &aSession, QWidget *aParent)
    : QWidget(aParent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      fSession(aSession) {
  // The look the main program was left in (its data folder is our destination).
  ApplyStoredSkin(aSession.Folders().V2DataDir);
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("V1 -> V2 Data Import Utility"));
  btnImport = new QPushButton(QStringLiteral(" Import"), this);
  btnImport->setObjectName(QStringLiteral("btnImport"));
  btnCancel = new QPushButton(QStringLiteral(" Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnChooseFolder = new QPushButton(QStringLiteral(" Choose Folder..."), this);
  btnChooseFolder->setObjectName(QStringLiteral("btnChooseFolder"));
  btnChooseFolder->setToolTip(QStringLiteral("Choose the folder of the version 1 data"));
  lblInfo = new QLabel(kInfoText, this);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  // Plain text, so the angle-bracketed button names such as <Import> show literally instead of
  // being read as markup.
  lblInfo->setTextFormat(Qt::PlainText);
  lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The text carries its own line breaks, so the unwrapped label sets the width that the fixed
  // size below takes.
  lblInfo->setWordWrap(false);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setTextVisible(false);

  auto *buttons = new QVBoxLayout;
  buttons->addWidget(btnImport);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnChooseFolder);
  buttons->addStretch();
  auto *right = new QVBoxLayout;
  right->addWidget(lblInfo, 1);
  right->addWidget(ProgressBar);
  auto *top = new QHBoxLayout(this);
  top->addLayout(buttons);
  top->addLayout(right, 1);

  connect(btnImport, &QPushButton::clicked, this, &TfrmMain::btnImportClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmMain::btnCancelClick);
  connect(btnChooseFolder, &QPushButton::clicked, this, &TfrmMain::btnChooseFolderClick);
  auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Escape acts as Cancel only while an import runs; at other times the shortcut takes the key and
  // does nothing.
  connect(esc, &QShortcut::activated, this, [this] {
    if (fProcessing)
      btnCancelClick();
  });

  // Kept so the information text can be restored after an import or after a successful
  // preparation.
  fOrigMsg = lblInfo->text();
  btnImport->setEnabled(true);
  btnCancel->setEnabled(false);
  ProgressBar->setVisible(false);
  btnChooseFolder->setVisible(false);
  btnImport->setDefault(true);

  // Fixed size, centred on the desktop.
  adjustSize();
  // Pins the window to its laid-out size so it cannot be resized.
  setFixedSize(sizeHint());
  // Centring example: available centre (960,520) minus the centre (299,149) of a 600x300 rect
  // moves the window to (661,371).
  if (const QScreen *s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

void TfrmMain::FormCreate() {
  // Reading the version-1 tables takes a moment on a large kitchen.
  const bool ready = [this] {
    const TWaitCursor wait;
    return fSession.Prepare();
  }();
  // Without the version-1 folder the window offers to choose it.
  btnChooseFolder->setVisible(fSession.DataDirMissing());
  if (ready) {
    // 1: ready, but no import has completed yet.
    fExitCode = 1;
    btnImport->setEnabled(true);
    btnImport->setDefault(true);
    lblInfo->setText(fOrigMsg);
    return;
  }
  // 2: preparation failed, so Import stays disabled.
  fExitCode = 2;
  btnImport->setEnabled(false);
  if (fSession.DataDirMissing()) {
    btnChooseFolder->setDefault(true);
    lblInfo->setText(fSession.StartupError() +
                     QStringLiteral("\n\n Click on <Choose Folder...> to choose the folder of the version 1 data."));
  } else {
    lblInfo->setText(fSession.StartupError());
  }
  if (fSession.CommandLine().AutoClose) {
    // Whoever started us waits for the end: say why, then end.
    Ui().ShowErrorMessage(fSession.StartupError());
    // The close is queued for the event loop instead of happening inside FormCreate, after the
    // error box has been dismissed.
    QTimer::singleShot(0, this, &QWidget::close);
  }
}

void TfrmMain::btnChooseFolderClick() {
  if (fProcessing)
    return;
  const QString dir = Ui().GetExistingDirectory(this, QStringLiteral("Choose the folder of the version 1 data"),
                                                fSession.Folders().DataDir);
  // An empty result means the folder dialog was cancelled: nothing changes.
  if (dir.isEmpty())
    return;
  fSession.SetDataDir(dir);
  // A failure to store is reported but not fatal: the session already uses the folder for this
  // run.
  if (!StoreV1DataDir(dir))
    Ui().ShowErrorMessage(QStringLiteral("The folder could not be stored in the configuration; it is used for now."));
  // Preparing again against the new folder re-decides the buttons, the text and the exit code.
  FormCreate();
}

void TfrmMain::SetImporting(bool aValue) {
  fIsImporting = aValue;
  btnImport->setEnabled(!aValue);
  btnCancel->setEnabled(aValue);
  ProgressBar->setVisible(aValue);
  // Cancel is the only enabled button during an import, so the focus moves there.
  if (aValue)
    btnCancel->setFocus();
}

// Repaints only on the first and last recipe, after kRefreshMs since the last repaint, or when a
// cancel is pending; e.g. 1000 recipes at 1 ms each repaint near 1, 51, 101 and 1000.
// processEvents here is the only point where a Cancel click is delivered during the import.
// Returning false stops the import.
bool TfrmMain::Step(int aCount, int aTotal) {
  if (aCount == 1 || aCount == aTotal || fSinceRefresh.elapsed() >= kRefreshMs || fWantToCancel) {
    ProgressBar->setRange(0, aTotal);
    ProgressBar->setValue(aCount);
    lblInfo->setText(QStringLiteral("Processing recipe %1 of %2 recipes...").arg(aCount).arg(aTotal));
    QApplication::processEvents();
    fSinceRefresh.restart();
  }
  if (!fWantToCancel)
    return true;
  // Yes stops the import; No clears the flag so the import goes on and a later Cancel asks again.
  if (Ui().AskYesNo(QStringLiteral("Are you sure you wish to cancel the import process?")) == TModalResult::Yes)
    return false;
  fWantToCancel = false;
  return true;
}

void TfrmMain::btnImportClick() {
  // Blocks a second click delivered by processEvents inside Step, a disabled button reached
  // through the default key, and an empty source.
  if (fProcessing || !btnImport->isEnabled() || fSession.Source().RecipeCount() == 0)
    return;
  if (Ui().AskYesNo(QStringLiteral("This process can take a fair amount of time.  Are you sure you wish to "
                                   "continue?")) != TModalResult::Yes)
    return;
  SetImporting(true);
  fProcessing = true;
  lblInfo->setText(QStringLiteral("Recreating the database..."));
  ProgressBar->setRange(0, fSession.Source().RecipeCount());
  ProgressBar->setValue(0);
  // Lets the new text and the progress bar paint before the long blocking call.
  QApplication::processEvents();
  // The first refresh interval is measured from here.
  fSinceRefresh.start();
  const TV1ImportResult result = [this] {
    const TWaitCursor busy(Qt::BusyCursor);
    // The keep-partial question switches to the arrow cursor while it is asked and defaults to No,
    // so pressing Enter discards the partial database.
    return fSession.Import([this](int aCount, int aTotal) { return Step(aCount, aTotal); },
                           [](const TV1ImportResult &aSoFar) {
                             const TWaitCursor normal(Qt::ArrowCursor);
                             return Ui().AskYesNo(QStringLiteral("%1\n\nKeep the %2 converted recipes?")
                                                      .arg(aSoFar.FailureList())
                                                      .arg(aSoFar.Imported),
                                                  true, TModalResult::No) == TModalResult::Yes;
                           });
  }();
  // 0 for completed or nothing to import, 1 for cancelled, 2 for incomplete or failed.
  fExitCode = result.ExitCode();
  switch (result.Status) {
  case TV1ImportStatus::Completed:
    Ui().ShowInfoMessage(result.Message());
    break;
  case TV1ImportStatus::Incomplete:
  case TV1ImportStatus::Failed:
    Ui().ShowErrorMessage(result.Message());
    break;
  case TV1ImportStatus::NothingToImport:
  // A cancel was already confirmed by the user, so no further message is shown.
  case TV1ImportStatus::Cancelled:
    break;
  }
  fProcessing = false;
  SetImporting(false);
  fWantToCancel = false;
  lblInfo->setText(fOrigMsg);
  // With AutoClose the window closes after every outcome; closeEvent accepts it because
  // fProcessing is already false.
  if (fSession.CommandLine().AutoClose)
    close();
}

void TfrmMain::btnCancelClick() {
  if (fProcessing)
    fWantToCancel = true;
}

void TfrmMain::closeEvent(QCloseEvent *aEvent) {
  // Closing is refused while the import runs, since the close button stays reachable through
  // processEvents.
  if (fProcessing) {
    aEvent->ignore();
    return;
  }
  // Finish is reached only when the close is accepted.
  fSession.Finish();
  aEvent->accept();
}
