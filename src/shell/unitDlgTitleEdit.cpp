/*
 * Builds the fixed-size rename dialog with a catalogue-number field and a title field. OK accepts
 * only when neither field holds an unpaired surrogate. Callers fill and read the fields through
 * the getters and setters and may hide the catalogue field, which also resizes the dialog.
 */
#include "shell/unitDlgTitleEdit.h"

#include "model/uiService.h"
#include "model/unitStrUtils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
// Designed sizes in pixels; SetShowTolvID grows them when the layout needs more room.
constexpr int kWidth = 360;
constexpr int kHeightWithTolvID = 142;
constexpr int kHeightWithoutTolvID = 112;
} // namespace

TdlgTitleEdit::TdlgTitleEdit(QWidget *aParent) : QDialog(aParent) {
  setObjectName(QStringLiteral("dlgTitleEdit"));
  setWindowTitle(QStringLiteral("Rename"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  lblTolvID = new QLabel(QStringLiteral(" Tolv ID "), this);
  editTolvID = new QLineEdit(this);
  editTolvID->setObjectName(QStringLiteral("editTolvID"));
  editTolvID->setMaxLength(24);
  lblTitle = new QLabel(QStringLiteral(" Title "), this);
  editTitle = new QLineEdit(this);
  editTitle->setObjectName(QStringLiteral("editTitle"));
  editTitle->setMaxLength(254);
  lblTolvID->setBuddy(editTolvID);
  lblTitle->setBuddy(editTitle);

  btnOK = new QPushButton(QStringLiteral(" OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral(" Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOK, &QPushButton::clicked, this, [this] {
    // The title is checked before the catalogue number, so with both bad the message names the
    // title and focus goes there; the dialog stays open until OK passes.
    for (QLineEdit *e : {editTitle, editTolvID})
      if (vlk::HasUnpairedSurrogate(e->text())) {
        vlk::Ui().ShowErrorMessage(
            vlk::UnpairedSurrogateMessage(e == editTitle ? QStringLiteral("title") : QStringLiteral("Tolv ID")));
        e->setFocus();
        return;
      }
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto *grid = new QGridLayout;
  grid->addWidget(lblTolvID, 0, 0);
  grid->addWidget(editTolvID, 0, 1);
  grid->addWidget(lblTitle, 1, 0);
  grid->addWidget(editTitle, 1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto *main = new QVBoxLayout(this);
  main->addLayout(grid);
  main->addStretch();
  main->addLayout(buttons);

  // Enter presses OK from either field: renaming is one short entry.
  btnOK->setDefault(true);
  btnCancel->setAutoDefault(false);

  // Sets the fixed size before the centring below, which needs the final rect.
  SetShowTolvID(true);
  if (const QScreen *s = screen())
    move(s->availableGeometry().center() - rect().center());
}

QString TdlgTitleEdit::TolvID() const { return editTolvID->text(); }
void TdlgTitleEdit::SetTolvID(const QString &aValue) { editTolvID->setText(aValue); }
QString TdlgTitleEdit::Title() const { return editTitle->text(); }
void TdlgTitleEdit::SetTitle(const QString &aValue) { editTitle->setText(aValue); }

void TdlgTitleEdit::SetShowTolvID(bool aValue) {
  fShowTolvID = aValue;
  lblTolvID->setVisible(aValue);
  editTolvID->setVisible(aValue);
  // The designed size, grown where the desktop's font needs more room.
  layout()->invalidate();
  const QSize designed(kWidth, aValue ? kHeightWithTolvID : kHeightWithoutTolvID);
  // Each side grows on its own: a layout that needs 300 by 130 without the catalogue field gives
  // 360 by 130.
  setFixedSize(designed.expandedTo(layout()->totalMinimumSize()));
}
