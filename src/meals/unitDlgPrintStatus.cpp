/*
 * Shows the progress of printing work and passes Cancel requests to it, without ever closing
 * itself. The work sets caption, range and position as doubles; each change redraws an integer bar
 * through UpdateBar. Cancel and the window's close button only set WantToCancel, which the work
 * reads to decide when to stop. TOtherWindowsDisabled disables the other top-level windows for its
 * lifetime and restores enabled states, the active window and focus afterwards. RunWithPrintStatus
 * puts these together around one synchronous call of the work.
 */
#include "meals/unitDlgPrintStatus.h"

#include "model/unitUtilities.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Rounded as the program rounds everywhere: halves to even.
int BarValue(double aValue) {
  // Values that are not finite, such as NaN or infinity, put the bar at 0.
  if (!std::isfinite(aValue))
    return 0;
  const double r = vlk::RoundHalfEven(aValue);
  // The rounded value is clamped to the int range before conversion. For example, 2.5 gives 2 and
  // 3.5 gives 4.
  return int(std::clamp(r, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

TdlgPrintStatus::TdlgPrintStatus(QWidget *aParent) : QDialog(aParent) {
  setWindowTitle(QStringLiteral("Printing..."));
  lblInfo = new QLabel(this);
  lblInfo->setMinimumWidth(320);
  pbProgress = new QProgressBar(this);
  btnCancel = new QPushButton(QStringLiteral(" Cancel"), this);
  connect(btnCancel, &QPushButton::clicked, this, &TdlgPrintStatus::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lblInfo);
  layout->addWidget(pbProgress);
  layout->addLayout(buttons);
  UpdateBar();
}

void TdlgPrintStatus::SetProgressInfo(const QString &aValue) {
  // An unchanged value is skipped, which avoids redrawing.
  if (aValue == fInfo)
    return;
  fInfo = aValue;
  lblInfo->setText(aValue);
}

void TdlgPrintStatus::SetProgressMin(double aValue) {
  if (aValue == fMin)
    return;
  fMin = aValue;
  UpdateBar();
}

void TdlgPrintStatus::SetProgressMax(double aValue) {
  if (aValue == fMax)
    return;
  fMax = aValue;
  UpdateBar();
}

void TdlgPrintStatus::SetProgressPosition(double aValue) {
  if (aValue == fPosition)
    return;
  fPosition = aValue;
  UpdateBar();
}

void TdlgPrintStatus::UpdateBar() {
  // The maximum is never below the minimum: min 10 with max 5 gives the range 10..10.
  pbProgress->setRange(BarValue(fMin), std::max(BarValue(fMin), BarValue(fMax)));
  // The position is clamped into the range, so a position past either end shows as full or empty.
  pbProgress->setValue(std::clamp(BarValue(fPosition), pbProgress->minimum(), pbProgress->maximum()));
}

// The run decides when to stop; the dialog only asks it to.
void TdlgPrintStatus::reject() { WantToCancel = true; }

void TdlgPrintStatus::closeEvent(QCloseEvent *aEvent) {
  WantToCancel = true;
  // Ignoring the event keeps the dialog open until the work ends.
  aEvent->ignore();
}

// ---------------------------------------------------------------------------
TOtherWindowsDisabled::TOtherWindowsDisabled(const QWidget *aExcept)
    : fFocus(QApplication::focusWidget()), fActive(QApplication::activeWindow()) {
  // Only windows enabled now are recorded, so windows that were already disabled stay disabled
  // afterwards.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w != aExcept && w->isEnabled()) {
      fDisabled << QPointer<QWidget>(w);
      w->setEnabled(false);
    }
}

TOtherWindowsDisabled::~TOtherWindowsDisabled() {
  // QPointer skips windows destroyed while the work ran.
  for (const QPointer<QWidget> &w : fDisabled)
    if (w)
      w->setEnabled(true);
  if (fActive)
    fActive->activateWindow();
  if (fFocus)
    fFocus->setFocus();
}

void RunWithPrintStatus(QWidget *aOwner, const std::function<void(TdlgPrintStatus &)> &aWork) {
  // No parent: disabling the other windows would disable it with them.
  TdlgPrintStatus dialog;
  // The dialog is non-modal: the other windows are disabled by TOtherWindowsDisabled instead of by
  // modality.
  dialog.setWindowModality(Qt::NonModal);
  dialog.adjustSize();
  // Centres the dialog on the owner's window, or on the active window when there is no owner. With
  // neither, it keeps its default position.
  if (const QWidget *owner = aOwner ? aOwner->window() : QApplication::activeWindow())
    dialog.move(owner->frameGeometry().center() - dialog.rect().center());
  // Destroyed in reverse order: hide runs first, then others re-enables the windows and restores
  // focus, and the dialog is destroyed last.
  const TOtherWindowsDisabled others(&dialog);
  // Gone before the others come back, so that the focus stays where it is put.
  struct THide {
    QWidget &Dialog;
    ~THide() { Dialog.hide(); }
  } hide{dialog};
  dialog.show();
  // The work runs on the calling thread, with the dialog passed in so it can report progress and
  // read WantToCancel.
  aWork(dialog);
}
