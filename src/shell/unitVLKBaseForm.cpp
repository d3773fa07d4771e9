/*
 * Base windows that send the application's message events to HandleMessage and keep a receiver
 * list. The list is emptied when the form is destroyed; the ribbon form also puts a ribbon above
 * its central area and names its status bar.
 */
#include "shell/unitVLKBaseForm.h"

#include "shell/storageDialogs.h"
#include "shell/unitRibbon.h"

#include <QStatusBar>

// Forms keep the desktop's font: no font is set here.
// Storage failures met while working in a window are shown to the user.
TVLKBaseForm::TVLKBaseForm(QWidget *aParent, Qt::WindowFlags aFlags) : QWidget(aParent, aFlags) {
  vlk::ShowStorageMessagesAsDialogs();
}

TVLKBaseForm::~TVLKBaseForm() { MessageReceivers.Clear(); }

bool TVLKBaseForm::event(QEvent *e) {
  // Message events are consumed here, so QWidget never sees them; every other event takes the
  // normal path.
  if (auto *m = dynamic_cast<vlk::TVLKMessageEvent *>(e)) {
    HandleMessage(*m);
    return true;
  }
  return QWidget::event(e);
}

TVLKBaseSecondaryForm::TVLKBaseSecondaryForm(QWidget *aParent)
    : TVLKBaseForm(aParent, Qt::Window) {}

TVLKBaseRibbonForm::TVLKBaseRibbonForm(QWidget *aParent) : QMainWindow(aParent) {
  vlk::ShowStorageMessagesAsDialogs();
  Ribbon = new TRibbon(this);
  Ribbon->setObjectName(QStringLiteral("Ribbon"));
  // As the menu widget, the ribbon sits above the central widget.
  setMenuWidget(Ribbon);
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
}

TVLKBaseRibbonForm::~TVLKBaseRibbonForm() { MessageReceivers.Clear(); }

void TVLKBaseRibbonForm::SetSkinName(const QString &aName) { fSkinName = aName; }

bool TVLKBaseRibbonForm::event(QEvent *e) {
  if (auto *m = dynamic_cast<vlk::TVLKMessageEvent *>(e)) {
    HandleMessage(*m);
    return true;
  }
  return QMainWindow::event(e);
}
