#include "unitRibbon.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>

namespace {

struct TImageDef {
  const char *glyph;
  QRgb colour;
};

// Drawn pictures keep the program free of binary icon assets; each image number
// has its own glyph and colour family.
const TImageDef kImages[TImageList::Count] = {
    {"\u25A4", 0xFFE0A030}, // 0 new category
    {"\u2263", 0xFF4A7FC1}, // 1 new document
    {"R", 0xFF3C9A4A},      // 2 new recipe
    {"\u2295", 0xFF777777}, // 3
    {"\u29C9", 0xFF4A7FC1}, // 4 copy
    {"\u2702", 0xFFC0504D}, // 5 cut
    {"\u2398", 0xFF8064A2}, // 6 paste
    {"\u2716", 0xFFC0504D}, // 7 delete
    {"\u270E", 0xFF3C9A4A}, // 8 edit
    {"P", 0xFF4F6228},      // 9 print
    {"\u2315", 0xFF4F6228}, // 10 preview
    {"\u25C9", 0xFF4A7FC1}, // 11 view
    {"\u2696", 0xFFE0A030}, // 12 adjust
    {"\u21BA", 0xFF3C9A4A}, // 13 restore
    {"\u2610", 0xFF777777}, // 14 trash empty
    {"\u2612", 0xFFC0504D}, // 15 trash full
    {"\u2B07", 0xFF4A7FC1}, // 16 save
    {"\u21E9", 0xFF4A7FC1}, // 17 save as
    {"\u21CA", 0xFF4A7FC1}, // 18 save all
    {"\u26C1", 0xFF3C9A4A}, // 19 backup
    {"\u26C3", 0xFFE0A030}, // 20 restore backup
    {"\u2727", 0xFF4BACC6}, // 21 clean
    {"1", 0xFF8064A2},      // 22 import v1
    {"\u2191", 0xFF777777}, // 23
    {"\u2193", 0xFF777777}, // 24
    {"\u2190", 0xFF777777}, // 25
    {"\u2192", 0xFF777777}, // 26
    {"\u2605", 0xFF777777}, // 27
    {"\u2606", 0xFF777777}, // 28
    {"?", 0xFF4A7FC1},      // 29 help
    {"i", 0xFF4A7FC1},      // 30 about
    {"\u27F3", 0xFF3C9A4A}, // 31 update
    {"\u2699", 0xFF777777}, // 32 options
    {"\u25A6", 0xFF4BACC6}, // 33 data viewer
    {"\u2315", 0xFFE0A030}, // 34 search
    {"\u2630", 0xFF777777}, // 35
    {"M", 0xFFE36C09},      // 36 meal
    {"\u25A3", 0xFFC0504D}, // 37 calendar
    {"E", 0xFFE36C09},      // 38 event meal
    {"\u2022", 0xFF777777}, // 39
};

} // namespace

QPixmap TImageList::Pixmap(int aIndex, int aSize) {
  QPixmap pm(aSize, aSize);
  pm.fill(Qt::transparent);
  if (aIndex < 0 || aIndex >= Count)
    return pm;
  const TImageDef &d = kImages[aIndex];
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor c = QColor::fromRgba(d.colour);
  QLinearGradient g(0, 0, 0, aSize);
  g.setColorAt(0, c.lighter(135));
  g.setColorAt(1, c);
  QPainterPath path;
  path.addRoundedRect(QRectF(0.5, 0.5, aSize - 1, aSize - 1), aSize / 5.0, aSize / 5.0);
  p.fillPath(path, g);
  p.setPen(c.darker(140));
  p.drawPath(path);
  QFont f = QApplication::font();
  f.setBold(true);
  f.setPixelSize(int(aSize * 0.68));
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, aSize, aSize), Qt::AlignCenter, QString::fromUtf8(d.glyph));
  return pm;
}

QIcon TImageList::Icon(int aIndex) {
  QIcon icon;
  icon.addPixmap(Pixmap(aIndex, 16));
  icon.addPixmap(Pixmap(aIndex, 32));
  return icon;
}

TRibbonGroup::TRibbonGroup(const QString &aCaption, QWidget *aParent)
    : QWidget(aParent), fCaption(aCaption) {
  auto *v = new QVBoxLayout(this);
  v->setContentsMargins(4, 2, 4, 2);
  v->setSpacing(1);
  fItems = new QHBoxLayout;
  fItems->setSpacing(2);
  v->addLayout(fItems, 1);
  auto *cap = new QLabel(aCaption, this);
  cap->setAlignment(Qt::AlignHCenter);
  cap->setEnabled(false);
  v->addWidget(cap);
}

QToolButton *TRibbonGroup::AddLarge(QAction *aAction) {
  auto *b = new QToolButton(this);
  b->setDefaultAction(aAction);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setIconSize(QSize(32, 32));
  b->setAutoRaise(true);
  b->setMinimumWidth(56);
  fItems->addWidget(b);
  return b;
}

QToolButton *TRibbonGroup::AddMenu(const QString &aCaption, int aImage,
                                   const QList<QAction *> &aActions) {
  auto *b = new QToolButton(this);
  auto *m = new QMenu(b);
  m->addActions(aActions);
  b->setMenu(m);
  b->setPopupMode(QToolButton::InstantPopup);
  b->setText(aCaption);
  if (aImage >= 0)
    b->setIcon(TImageList::Icon(aImage));
  b->setToolButtonStyle(aImage >= 0 ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextOnly);
  b->setIconSize(QSize(32, 32));
  b->setAutoRaise(true);
  b->setMinimumWidth(56);
  fItems->addWidget(b);
  return b;
}

void TRibbonGroup::AddWidget(QWidget *aWidget) { fItems->addWidget(aWidget, 0, Qt::AlignVCenter); }

TRibbon::TRibbon(QWidget *aParent) : QTabWidget(aParent) {
  setDocumentMode(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget *TRibbon::AddPage(const QString &aCaption) {
  auto *page = new QWidget(this);
  auto *h = new QHBoxLayout(page);
  h->setContentsMargins(2, 2, 2, 2);
  h->setSpacing(0);
  h->addStretch(1);
  addTab(page, aCaption);
  return page;
}

TRibbonGroup *TRibbon::AddGroup(QWidget *aPage, const QString &aCaption) {
  auto *h = static_cast<QHBoxLayout *>(aPage->layout());
  auto *g = new TRibbonGroup(aCaption, aPage);
  g->setObjectName(aCaption);
  auto *sep = new QFrame(aPage);
  sep->setFrameShape(QFrame::VLine);
  sep->setFrameShadow(QFrame::Sunken);
  h->insertWidget(h->count() - 1, g);
  h->insertWidget(h->count() - 1, sep);
  return g;
}

TRibbonGroup *TRibbon::Group(const QString &aPage, const QString &aGroup) const {
  for (int i = 0; i < count(); ++i)
    if (tabText(i) == aPage)
      return widget(i)->findChild<TRibbonGroup *>(aGroup);
  return nullptr;
}
