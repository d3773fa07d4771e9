#include "widgets/skinController.h"

#include <QApplication>
#include <QStyle>

namespace vlk {

TSkinController &TSkinController::Instance() {
  static TSkinController controller;
  return controller;
}

void TSkinController::Apply(const QString &aName, const QString &aStyleSheet, const QPalette &aPalette,
                            const QColor &aLayoutControlColor) {
  fName = aName;
  fLayoutControlColor = aName.isEmpty() ? QColor() : aLayoutControlColor;
  if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
    app->setPalette(aName.isEmpty() ? app->style()->standardPalette() : aPalette);
    app->setStyleSheet(aStyleSheet);
  }
  emit skinChanged();
}

} // namespace vlk
