#pragma once
// The progress of a print run, with its Cancel.
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <functional>

// Shown without a modal loop: the run goes on while it is up.
class TdlgPrintStatus : public QDialog {
  Q_OBJECT
public:
  explicit TdlgPrintStatus(QWidget *aParent = nullptr);

  QLabel *lblInfo = nullptr;
  QProgressBar *pbProgress = nullptr;
  QPushButton *btnCancel = nullptr;

  // Each setter changes the window only when the value differs; the bar
  // shows the bounds and position rounded.
  double ProgressMin() const { return fMin; }
  void SetProgressMin(double aValue);
  double ProgressMax() const { return fMax; }
  void SetProgressMax(double aValue);
  // Set by Cancel (also Esc and closing the window); read and cleared by the run.
  bool WantToCancel = false;
  double ProgressPosition() const { return fPosition; }
  void SetProgressPosition(double aValue);
  QString ProgressInfo() const { return fInfo; }
  void SetProgressInfo(const QString &aValue);

public slots:
  void reject() override;

protected:
  void closeEvent(QCloseEvent *aEvent) override;

private:
  void UpdateBar();

  QString fInfo;
  double fMin = 0;
  double fMax = 100;
  double fPosition = 0;
};

// Every enabled top-level window but the given one is disabled while this
// lives; afterwards they are enabled again and the focus goes back where it was.
class TOtherWindowsDisabled {
public:
  explicit TOtherWindowsDisabled(const QWidget *aExcept);
  ~TOtherWindowsDisabled();
  TOtherWindowsDisabled(const TOtherWindowsDisabled &) = delete;
  TOtherWindowsDisabled &operator=(const TOtherWindowsDisabled &) = delete;

private:
  QList<QPointer<QWidget>> fDisabled;
  QPointer<QWidget> fFocus;
  QPointer<QWidget> fActive;
};

// Shows a status dialog (centred on aOwner's window) without a modal loop,
// disables every other window, runs aWork with it, then puts the windows
// back and frees the dialog, also when aWork throws.
void RunWithPrintStatus(QWidget *aOwner, const std::function<void(TdlgPrintStatus &)> &aWork);
