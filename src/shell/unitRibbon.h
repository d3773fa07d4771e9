#pragma once
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QTabWidget>
#include <QToolButton>

// The program's image lists: 40 pictures in a small (16 px) and large (32 px) size,
// addressed by number.
class TImageList {
public:
  static constexpr int Count = 40;
  static QIcon Icon(int aIndex);
  static QPixmap Pixmap(int aIndex, int aSize);
};

// One group of a ribbon page: large buttons side by side with a caption below.
class TRibbonGroup : public QWidget {
  Q_OBJECT
public:
  TRibbonGroup(const QString &aCaption, QWidget *aParent);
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
