#include "widgets/skinController.h"

#include "widgets/skinStyle.h"

#include <QApplication>
#include <QPointer>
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
    // Once, over the platform's style: it outlines the controls only while a
    // skin is active.
    static QPointer<QStyle> skinStyle;
    if (!skinStyle && !aName.isEmpty()) {
      const QString base = QApplication::style()->name();
      skinStyle = new TSkinStyle(base.isEmpty() ? QStringLiteral("fusion") : base);
      QApplication::setStyle(skinStyle);
    }
    app->setPalette(aName.isEmpty() ? app->style()->standardPalette() : aPalette);
    app->setStyleSheet(aStyleSheet);
  }
  emit skinChanged();
}

} // namespace vlk
