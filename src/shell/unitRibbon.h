#pragma once
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QTabWidget>
#include <QToolButton>

// The program's pictures, addressed by number: vector drawings painted at
// whatever size and pixel ratio they are asked for, so they stay sharp on
// any screen. Standard commands take the desktop theme's icon when it has
// one and fall back to the drawing.
class TImageList {
public:
  static constexpr int Count = 40;
  static QIcon Icon(int aIndex);
  // The drawing alone, without the theme.
  static QIcon DrawnIcon(int aIndex);
  // The drawing as a pixmap of aSize device pixels.
  static QPixmap Pixmap(int aIndex, int aSize);
  // The program's own icon (window and application).
  static QIcon AppIcon();
};

// A command caption for a large ribbon button: several words are broken
// into two balanced lines, so captions wrap instead of being cut.
QString RibbonCaption(const QString &aText);

// One group of a ribbon page: large buttons side by side with a caption below.
class TRibbonGroup : public QWidget {
  Q_OBJECT
public:
  TRibbonGroup(const QString &aCaption, QWidget *aParent);
  // Large buttons show the command's caption on up to two lines and are
  // never narrower than their text.
  QToolButton *AddLarge(QAction *aAction);
  QToolButton *AddMenu(const QString &aCaption, int aImage, const QList<QAction *> &aActions);
  void AddWidget(QWidget *aWidget);
  QString Caption() const { return fCaption; }

private:
  QString fCaption;
  QHBoxLayout *fItems;
};

// A tabbed command bar: one page per ribbon tab, groups on each page.
class TRibbon : public QTabWidget {
  Q_OBJECT
public:
  explicit TRibbon(QWidget *aParent);
  QWidget *AddPage(const QString &aCaption);
  TRibbonGroup *AddGroup(QWidget *aPage, const QString &aCaption);
  TRibbonGroup *Group(const QString &aPage, const QString &aGroup) const;
};
