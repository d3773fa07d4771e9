// Writes the window icon as the PNG sizes of the hicolor icon theme:
// iconPng OUTDIR NAME SIZE... -> OUTDIR/SIZExSIZE/apps/NAME.png
#include "shell/unitRibbon.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4) {
    std::fputs("usage: iconPng OUTDIR NAME SIZE...\n", stderr);
    return 1;
  }
  const QIcon icon = TImageList::AppIcon();
  for (const QString &s : args.mid(3)) {
    const int size = s.toInt();
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args.at(1)).arg(size);
    if (size <= 0 || !QDir().mkpath(dir) ||
        !icon.pixmap(size, size).save(QStringLiteral("%1/%2.png").arg(dir, args.at(2)), "PNG")) {
      std::fprintf(stderr, "iconPng: cannot write the %s pixel icon\n", qPrintable(s));
      return 2;
    }
  }
  return 0;
}
