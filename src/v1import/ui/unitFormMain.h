#pragma once
// The conversion utility's window: Import and Cancel, the information text
// and the progress bar. The work itself is the session's; the window asks
// the questions, shows progress and the outcome, and refuses to close
// while the import runs.
#include "v1import/v1ImportSession.h"

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class TfrmMain : public QWidget {
  Q_OBJECT
public:
  explicit TfrmMain(vlk::TV1ImportSession &aSession, QWidget *aParent = nullptr);

  // Window creation after the constructor: folders, version-1 tables,
  // destination. With AutoClose a failure here closes the window.
  void FormCreate();

  bool IsImporting() const { return fIsImporting; }
  bool Processing() const { return fProcessing; }
  bool WantToCancel() const { return fWantToCancel; }
  // 0 after a complete import, 1 when none was completed, 2 after a failure.
  int ExitCode() const { return fExitCode; }
  const QString &OrigMsg() const { return fOrigMsg; }

  QPushButton *btnImport = nullptr;
  QPushButton *btnCancel = nullptr;
  QPushButton *btnChooseFolder = nullptr; // shown when the version-1 folder is missing
  QLabel *lblInfo = nullptr;
  QProgressBar *ProgressBar = nullptr;

  static const QString kInfoText;

public slots:
  void btnImportClick();
  void btnCancelClick();
  // Chooses the version-1 data folder, stores it in the configuration and
  // opens the tables there.
  void btnChooseFolderClick();

protected:
  void closeEvent(QCloseEvent *aEvent) override;

private:
  void SetImporting(bool aValue);
  bool Step(int aCount, int aTotal);

  vlk::TV1ImportSession &fSession;
  bool fIsImporting = false;
  bool fProcessing = false;
  bool fWantToCancel = false;
  int fExitCode = 1;
  QString fOrigMsg;
  QElapsedTimer fSinceRefresh;
};
