/*
 * Builds the About dialog: centred labels with the product name, the version passed in and a
 * one-line description, then a row with a Changes button and OK. Changes opens the change list
 * beside the program with the desktop's handler for local files.
 */
#include "shell/unitDlgAbout.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TdlgAbout::TdlgAbout(const QString &aVersion, const QString &aProgramFolder, QWidget *aParent)
    : QDialog(aParent), fChanges(QDir(aProgramFolder).filePath(QStringLiteral("changes.txt"))) {
  setObjectName(QStringLiteral("dlgAbout"));
  setWindowTitle(QStringLiteral("About"));
  auto *layout = new QVBoxLayout(this);
  auto *name = new QLabel(QStringLiteral("<h2>Tolvane</h2>"), this);
  name->setObjectName(QStringLiteral("lblProduct"));
  auto *version = new QLabel(QStringLiteral(" Version") + QLatin1Char(' ') + aVersion, this);
  version->setObjectName(QStringLiteral("lblVersion"));
  auto *what = new QLabel(tr("Recipes for kitchens that cook for many."), this);
  // The project publishes no home page or support address, so none is shown.
  for (QLabel *l : {name, version, what}) {
    l->setAlignment(Qt::AlignCenter);
    layout->addWidget(l);
  }
  auto *buttons = new QHBoxLayout;
  btnChanges = new QPushButton(QStringLiteral(" Changes"), this);
  btnChanges->setObjectName(QStringLiteral("btnChanges"));
  // Existence is checked once here, so a list installed while the dialog is open does not bring up
  // the button.
  btnChanges->setVisible(QFileInfo(fChanges).isFile());
  // Not auto-default, so Enter goes to OK even while Changes has focus.
  btnChanges->setAutoDefault(false);
  connect(btnChanges, &QPushButton::clicked, this,
          [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(fChanges)); });
  btnOK = new QPushButton(QStringLiteral(" OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(btnChanges);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize); // Esc rejects, as " OK" closes
}
