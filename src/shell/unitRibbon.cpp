/*
 * Draws the program's numbered pictures and its own icon as vector paintings, and builds the
 * ribbon's pages, groups and large buttons. A TImageList call turns an index into a QIcon whose
 * TDrawnIconEngine paints the matching kImages entry, or the pot picture for -1, each time Qt asks
 * for a size; for standard commands the desktop theme is tried first. Each TRibbon page holds its
 * groups in a row that ends in a stretch, and every new group goes in before that stretch with a
 * separator after it. RibbonCaption breaks button captions onto two balanced lines.
 */
#include "shell/unitRibbon.h"

#include <QApplication>
#include <QIconEngine>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// One picture: the text drawn on the tile and the tile's base colour, read as ARGB by
// QColor::fromRgba.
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

namespace {

// Theme names of the pictures that show standard commands.
const char *ThemeName(int aIndex) {
  // Only these indices have a theme name; any other index gets null, so Icon uses the drawing
  // alone.
  switch (aIndex) {
  case 0: return "folder-new";
  case 1: return "document-new";
  case 4: return "edit-copy";
  case 5: return "edit-cut";
  case 6: return "edit-paste";
  case 7: return "edit-delete";
  case 9: return "document-print";
  case 10: return "document-print-preview";
  case 14: return "user-trash";
  case 15: return "user-trash-full";
  case 16: return "document-save";
  case 17: return "document-save-as";
  case 29: return "help-contents";
  case 30: return "help-about";
  case 31: return "system-software-update";
  case 34: return "edit-find";
  case 37: return "x-office-calendar";
  default: return nullptr;
  }
}

// An index outside 0..Count-1 or an empty rect draws nothing.
void DrawImage(QPainter &aPainter, const QRectF &aRect, int aIndex, bool aDisabled) {
  if (aIndex < 0 || aIndex >= TImageList::Count || aRect.isEmpty())
    return;
  const TImageDef &d = kImages[aIndex];
  // The tile is the largest square centred in the rect: a 48x32 rect gives a 32-pixel square
  // shifted 8 pixels right.
  const qreal size = qMin(aRect.width(), aRect.height());
  const QRectF box(aRect.center() - QPointF(size / 2, size / 2), QSizeF(size, size));
  QColor c = QColor::fromRgba(d.colour);
  // A disabled picture keeps the brightness of its colour as a half-transparent grey (alpha 120),
  // and its glyph is drawn at alpha 170.
  if (aDisabled) {
    const int grey = qGray(c.rgb());
    c = QColor(grey, grey, grey, 120);
  }
  // save and restore leave the caller's painter hints, pen and font as they were.
  aPainter.save();
  aPainter.setRenderHint(QPainter::Antialiasing);
  aPainter.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient g(box.topLeft(), box.bottomLeft());
  g.setColorAt(0, c.lighter(135));
  g.setColorAt(1, c);
  // The pen grows with the tile and is at least one pixel: 32 gives 1, 64 gives 2.
  const qreal pen = qMax(1.0, size / 32.0);
  QPainterPath path;
  // The outline is inset by half the pen so the stroke stays inside the box; the corner radius is
  // a fifth of the side.
  path.addRoundedRect(box.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), size / 5.0, size / 5.0);
  aPainter.fillPath(path, g);
  aPainter.setPen(QPen(c.darker(140), pen));
  aPainter.drawPath(path);
  QFont f = QApplication::font();
  f.setBold(true);
  // The glyph is 68% of the side: 32 pixels gives qRound(21.76) = 22; qMax keeps at least one
  // pixel for tiny sizes.
  f.setPixelSize(qMax(1, qRound(size * 0.68)));
  aPainter.setFont(f);
  aPainter.setPen(aDisabled ? QColor(255, 255, 255, 170) : QColor(Qt::white));
  aPainter.drawText(box, Qt::AlignCenter, QString::fromUtf8(d.glyph));
  aPainter.restore();
}

// A cooking pot with steam on a warm tile: the program's own icon.
void DrawAppImage(QPainter &aPainter, const QRectF &aRect) {
  // Every point is a fraction of the square's side through at(): with s = 100 and the box at the
  // origin, at(0.22, 0.50) is (22, 50).
  const qreal s = qMin(aRect.width(), aRect.height());
  const QRectF box(aRect.center() - QPointF(s / 2, s / 2), QSizeF(s, s));
  auto at = [&box, s](qreal x, qreal y) { return box.topLeft() + QPointF(x * s, y * s); };
  aPainter.save();
  aPainter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(box.topLeft(), box.bottomLeft());
  g.setColorAt(0, QColor(0xF0, 0x9A, 0x3E));
  g.setColorAt(1, QColor(0xC8, 0x5A, 0x17));
  QPainterPath tile;
  tile.addRoundedRect(box.adjusted(s * 0.03, s * 0.03, -s * 0.03, -s * 0.03), s * 0.2, s * 0.2);
  aPainter.fillPath(tile, g);
  const QColor white(255, 255, 255);
  // Pot body, rim and handles.
  QPainterPath pot;
  pot.moveTo(at(0.22, 0.50));
  pot.lineTo(at(0.78, 0.50));
  pot.lineTo(at(0.74, 0.80));
  pot.quadTo(at(0.73, 0.84), at(0.68, 0.84));
  pot.lineTo(at(0.32, 0.84));
  pot.quadTo(at(0.27, 0.84), at(0.26, 0.80));
  pot.closeSubpath();
  aPainter.fillPath(pot, white);
  // The rim runs from 0.17 to 0.83, wider than the body (0.22 to 0.78), so it overhangs the pot.
  aPainter.fillRect(QRectF(at(0.17, 0.45), at(0.83, 0.51)), white);
  aPainter.setPen(QPen(white, s * 0.045, Qt::SolidLine, Qt::RoundCap));
  aPainter.drawLine(at(0.10, 0.56), at(0.22, 0.56));
  aPainter.drawLine(at(0.78, 0.56), at(0.90, 0.56));
  // Steam.
  aPainter.setPen(QPen(white, s * 0.04, Qt::SolidLine, Qt::RoundCap));
  aPainter.setBrush(Qt::NoBrush);
  // Three steam strokes, each a cubic curve that bends left and then right while rising from 0.38
  // to 0.17.
  for (const qreal x : {0.36, 0.50, 0.64}) {
    QPainterPath steam;
    steam.moveTo(at(x, 0.38));
    steam.cubicTo(at(x - 0.05, 0.31), at(x + 0.05, 0.25), at(x, 0.17));
    aPainter.drawPath(steam);
  }
  aPainter.restore();
}

// Paints a drawing at the size and pixel ratio it is asked for.
class TDrawnIconEngine final : public QIconEngine {
public:
  explicit TDrawnIconEngine(int aIndex) : fIndex(aIndex) {}
  // The engine draws fresh on every request, so no size is ever scaled from another.
  void paint(QPainter *aPainter, const QRect &aRect, QIcon::Mode aMode, QIcon::State) override {
    if (fIndex < 0)
      DrawAppImage(*aPainter, aRect);
    else
      DrawImage(*aPainter, aRect, fIndex, aMode == QIcon::Disabled);
  }
  // The pixmap is exactly aSize and transparent, painted through paint so both paths give the same
  // picture.
  QPixmap pixmap(const QSize &aSize, QIcon::Mode aMode, QIcon::State aState) override {
    QPixmap pm(aSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(), aSize), aMode, aState);
    return pm;
  }
  // QIcon asks for the device-pixel size and sets the ratio itself.
  QPixmap scaledPixmap(const QSize &aSize, QIcon::Mode aMode, QIcon::State aState, qreal) override {
    return pixmap(aSize, aMode, aState);
  }
  // The square of the smaller side, matching the centred square DrawImage paints: 48x32 gives
  // 32x32.
  QSize actualSize(const QSize &aSize, QIcon::Mode, QIcon::State) override {
    const int side = qMin(aSize.width(), aSize.height());
    return {side, side};
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
  }
  // The clone keeps the index, so a copied QIcon draws the same picture.
  QIconEngine *clone() const override { return new TDrawnIconEngine(fIndex); }
  QString key() const override { return QStringLiteral("TolvaneDrawn"); }

private:
  int fIndex; // -1: the program's icon
};

} // namespace

// A square of aSize pixels in the enabled look, without the theme and without a pixel ratio.
QPixmap TImageList::Pixmap(int aIndex, int aSize) {
  QPixmap pm(aSize, aSize);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  DrawImage(p, QRectF(0, 0, aSize, aSize), aIndex, false);
  return pm;
}

// The index is clamped (-5 gives 0, 99 gives 39), so this path never reaches the program's icon at
// -1.
QIcon TImageList::DrawnIcon(int aIndex) { return QIcon(new TDrawnIconEngine(qBound(0, aIndex, Count - 1))); }

// Outside the range the icon is null; otherwise the theme icon, with the drawing as its fallback.
QIcon TImageList::Icon(int aIndex) {
  if (aIndex < 0 || aIndex >= Count)
    return QIcon();
  const char *name = ThemeName(aIndex);
  return name ? QIcon::fromTheme(QString::fromLatin1(name), DrawnIcon(aIndex)) : DrawnIcon(aIndex);
}

QIcon TImageList::AppIcon() { return QIcon(new TDrawnIconEngine(-1)); }

// Dots are removed and whitespace collapsed first; one word, or an empty text, comes back as it
// is.
QString RibbonCaption(const QString &aText) {
  QString text = aText;
  text.remove(QStringLiteral("..."));
  const QStringList words = text.simplified().split(QLatin1Char(' '));
  if (words.size() < 2)
    return text.trimmed();
  // The break that makes the longer line shortest.
  qsizetype best = 1, bestLonger = -1;
  // Each break i puts words[0..i) on the first line. For "Save all recipes", i=1 gives 4 and 11
  // characters (longer 11), i=2 gives 8 and 7 (longer 8), so the result is "Save all\nrecipes"; on
  // a tie the strict < keeps the earlier break.
  for (qsizetype i = 1; i < words.size(); ++i) {
    const qsizetype first = words.mid(0, i).join(QLatin1Char(' ')).size();
    const qsizetype second = words.mid(i).join(QLatin1Char(' ')).size();
    const qsizetype longer = qMax(first, second);
    if (bestLonger < 0 || longer < bestLonger) {
      best = i;
      bestLonger = longer;
    }
  }
  return words.mid(0, best).join(QLatin1Char(' ')) + QLatin1Char('\n') + words.mid(best).join(QLatin1Char(' '));
}

// The button row takes stretch 1 above the caption label; the label is disabled so it draws in the
// greyed style.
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

namespace {

// A large ribbon button: at least the designed 56 pixels wide, and never
// narrower than its caption needs.
class TRibbonButton final : public QToolButton {
public:
  using QToolButton::QToolButton;
  // At least 56 pixels wide; minimumSizeHint returns the same, so a crowded layout never squeezes
  // the button below its text.
  QSize sizeHint() const override {
    QSize s = QToolButton::sizeHint();
    s.setWidth(qMax(s.width(), 56));
    return s;
  }
  QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

// The two-line caption is written into the action's iconText, so other widgets showing that action
// see it too; setDefaultAction makes the button follow the action's text, icon and enabled state.
QToolButton *TRibbonGroup::AddLarge(QAction *aAction) {
  auto *b = new TRibbonButton(this);
  aAction->setIconText(RibbonCaption(aAction->text()));
  b->setDefaultAction(aAction);
  b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setIconSize(QSize(32, 32));
  b->setAutoRaise(true);
  fItems->addWidget(b);
  return b;
}

// The menu is owned by the button and opens on a plain click; a negative aImage gives a text-only
// button with no icon.
QToolButton *TRibbonGroup::AddMenu(const QString &aCaption, int aImage,
                                   const QList<QAction *> &aActions) {
  auto *b = new TRibbonButton(this);
  auto *m = new QMenu(b);
  m->addActions(aActions);
  b->setMenu(m);
  b->setPopupMode(QToolButton::InstantPopup);
  b->setText(RibbonCaption(aCaption));
  b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  if (aImage >= 0)
    b->setIcon(TImageList::Icon(aImage));
  b->setToolButtonStyle(aImage >= 0 ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextOnly);
  b->setIconSize(QSize(32, 32));
  b->setAutoRaise(true);
  fItems->addWidget(b);
  return b;
}

// Added at its own size, without stretch, centred vertically in the row.
void TRibbonGroup::AddWidget(QWidget *aWidget) { fItems->addWidget(aWidget, 0, Qt::AlignVCenter); }

// A fixed vertical policy keeps the ribbon at its hinted height.
TRibbon::TRibbon(QWidget *aParent) : QTabWidget(aParent) {
  setDocumentMode(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The trailing stretch pushes groups to the left; AddGroup relies on it staying the last item.
QWidget *TRibbon::AddPage(const QString &aCaption) {
  auto *page = new QWidget(this);
  auto *h = new QHBoxLayout(page);
  h->setContentsMargins(2, 2, 2, 2);
  h->setSpacing(0);
  h->addStretch(1);
  addTab(page, aCaption);
  return page;
}

// The page must come from AddPage, whose layout is a QHBoxLayout; groups and separators go in
// before the stretch, so after one group the row is group, separator, stretch, and the next group
// goes in at index 2.
TRibbonGroup *TRibbon::AddGroup(QWidget *aPage, const QString &aCaption) {
  auto *h = static_cast<QHBoxLayout *>(aPage->layout());
  auto *g = new TRibbonGroup(aCaption, aPage);
  // The caption becomes the object name that Group searches by.
  g->setObjectName(aCaption);
  auto *sep = new QFrame(aPage);
  sep->setFrameShape(QFrame::VLine);
  sep->setFrameShadow(QFrame::Sunken);
  h->insertWidget(h->count() - 1, g);
  h->insertWidget(h->count() - 1, sep);
  return g;
}

// The first tab with that text is searched, children of children included; the result is null when
// no page or group matches.
TRibbonGroup *TRibbon::Group(const QString &aPage, const QString &aGroup) const {
  for (int i = 0; i < count(); ++i)
    if (tabText(i) == aPage)
      return widget(i)->findChild<TRibbonGroup *>(aGroup);
  return nullptr;
}
