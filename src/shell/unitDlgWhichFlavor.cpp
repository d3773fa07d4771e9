/*
 * Asks which kind of update to download. Partial accepts, Cancel rejects, and Full ends the dialog
 * with FullResult, so a caller tells the three apart by the exec result.
 */
#include "shell/unitDlgWhichFlavor.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString TdlgWhichFlavor::InfoText() {
  return QStringLiteral("\n"
                        " There are 2 flavors of the update available:\n"
                        "\n"
                        "    1.) Full Update\n"
                        "            - This will replace your data as well as any updated files\n"
                        "\n"
                        "    2.) Partial Update (Recommended)\n"
                        "            - This will only update what is necessary leaving your data alone\n"
                        "\n"
                        " To download please click on the appropriate button below.");
}

TdlgWhichFlavor::TdlgWhichFlavor(QWidget *aParent) : QDialog(aParent) {
  setObjectName(QStringLiteral("dlgWhichFlavor"));
  setWindowTitle(QStringLiteral("Which Flavor?"));
  auto *layout = new QVBoxLayout(this);
  auto *head = new QLabel(QStringLiteral(" There is a new version available!"), this);
  head->setObjectName(QStringLiteral("lblHead"));
  QFont bold = head->font();
  bold.setBold(true);
  head->setFont(bold);
  head->setAlignment(Qt::AlignCenter);
  layout->addWidget(head);
  auto *info = new QLabel(InfoText(), this);
  info->setObjectName(QStringLiteral("lblInfo"));
  // Plain text, so no character of the list is read as rich-text markup.
  info->setTextFormat(Qt::PlainText);
  layout->addWidget(info);
  auto *buttons = new QDialogButtonBox(this);
  // In the action role the box emits neither accepted nor rejected for Full; its own slot ends the
  // dialog with FullResult instead.
  btnFull = buttons->addButton(QStringLiteral(" Full"), QDialogButtonBox::ActionRole);
  // The accept role also makes Partial the button that Ctrl+Enter clicks through the
  // application-wide dialog keys.
  btnPartial = buttons->addButton(QStringLiteral(" Partial"), QDialogButtonBox::AcceptRole);
  btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  btnPartial->setDefault(true);
  connect(btnFull, &QPushButton::clicked, this, [this] { done(FullResult); });
  // Accepted ends with QDialog::Accepted and rejected with QDialog::Rejected, both different from
  // FullResult.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize); // fixed size
}
