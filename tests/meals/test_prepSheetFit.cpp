// The prep sheet on paper: the whole form at its true size inside the
// printer's margins, on Letter and A4, as paper and the preview get it.
#include "mealPrintTestUtil.h"
#include "meals/mealPrinting.h"
#include "shell/unitHtmlView.h"

#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vlk;
using namespace mealtest;

namespace {

// Where the ink of a page image lands on the paper, in points from the
// paper's top left corner.
struct TInk {
  bool found = false;
  QRectF box;
};

// The one page image of a PDF file Qt wrote, placed as its content stream says.
TInk InkOnPage(const QByteArray &aPdf, qreal aPaperHeight) {
  TInk ink;
  // The page's content stream: the device transform, then the image's.
  static const QRegularExpression streamRe(QStringLiteral(R"(/Filter /FlateDecode\s*>>\s*stream\r?\n)"));
  QByteArray content;
  const QString pdfText = QString::fromLatin1(aPdf);
  for (auto it = streamRe.globalMatch(pdfText); it.hasNext() && content.isEmpty();) {
    const QRegularExpressionMatch m = it.next();
    const qsizetype end = aPdf.indexOf("endstream", m.capturedEnd());
    QByteArray packed = aPdf.mid(m.capturedEnd(), end - m.capturedEnd());
    packed.prepend(QByteArray::fromHex("01000000"));  // qUncompress wants a size hint
    const QByteArray plain = qUncompress(packed);
    if (plain.contains(" Do"))
      content = plain;
  }
  if (content.isEmpty())
    return ink;
  static const QRegularExpression cmRe(
      QStringLiteral(R"(([-\d.]+) 0 0 ([-\d.]+) ([-\d.]+) ([-\d.]+) cm)"));
  QList<QRegularExpressionMatch> cms;
  for (auto it = cmRe.globalMatch(QString::fromLatin1(content)); it.hasNext();)
    cms << it.next();
  if (cms.size() < 2)
    return ink;
  const qreal sx = cms.first().captured(1).toDouble(), sy = cms.first().captured(2).toDouble();
  const qreal ox = cms.first().captured(3).toDouble(), oy = cms.first().captured(4).toDouble();
  const qsizetype jpegAt = aPdf.indexOf("\xff\xd8\xff");
  const qsizetype jpegEnd = aPdf.indexOf("\xff\xd9", jpegAt);
  const QImage image = QImage::fromData(aPdf.mid(jpegAt, jpegEnd + 2 - jpegAt), "JPG").convertToFormat(QImage::Format_Grayscale8);
  if (image.isNull())
    return ink;
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const uchar *line = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      if (line[x] < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  if (right < 0)
    return ink;
  // Image pixels are device pixels: x grows right, y grows down from oy.
  ink.found = true;
  ink.box = QRectF(QPointF(ox + sx * left, aPaperHeight - (oy + sy * top)),
                   QPointF(ox + sx * (right + 1), aPaperHeight - (oy + sy * (bottom + 1))));
  return ink;
}

// Prints the shown page as paper gets it (page images) into a PDF file on
// aSize with 15 mm margins; where its ink lands.
TInk PrintedInk(THtmlView &aView, const QString &aFile, const QPageSize &aSize) {
  QFile::remove(aFile);
  QPrinter printer(QPrinter::HighResolution);
  printer.setResolution(300);
  printer.setPageSize(aSize);
  printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(aFile);
  QEventLoop loop;
  bool ok = false;
  QObject::connect(&aView, &QWebEngineView::printFinished, &loop, [&](bool aOk) {
    ok = aOk;
    loop.quit();
  });
  aView.StartImagePrint(&printer);
  QTimer::singleShot(THtmlView::PrintTimeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_TRUE(ok);
  // The printer keeps the margins it was given, for the preview's next run.
  EXPECT_NEAR(printer.pageLayout().margins(QPageLayout::Millimeter).left(), 15.0, 0.01);
  QFile f(aFile);
  if (!ok || !f.open(QIODevice::ReadOnly))
    return {};
  return InkOnPage(f.readAll(), aSize.size(QPageSize::Point).height());
}

constexpr qreal MarginPt = 15.0 * 72.0 / 25.4;

QRectF Printable(const QPageSize &aSize) {
  const QSizeF paper = aSize.size(QPageSize::Point);
  return QRectF(MarginPt, MarginPt, paper.width() - 2 * MarginPt, paper.height() - 2 * MarginPt);
}

std::string Describe(const QRectF &aInk, const QRectF &aPrintable) {
  return QStringLiteral("ink %1,%2 - %3,%4 printable %5,%6 - %7,%8")
      .arg(aInk.left()).arg(aInk.top()).arg(aInk.right()).arg(aInk.bottom())
      .arg(aPrintable.left()).arg(aPrintable.top()).arg(aPrintable.right()).arg(aPrintable.bottom())
      .toStdString();
}

TEST(PrepSheetOnPaper, WholeFormFitsInsideTheMarginsAtItsTrueSize) {
  TTolvaneRecipeMenu meal;
  AddMembers(meal, 3);
  THtmlView view;
  ASSERT_TRUE(LoadHtmlIntoBrowser(&view, BuildPrepSheet(meal, true, false, {}), QStringLiteral("Lunch")));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  constexpr qreal formWidth = 500.0;
  for (const QPageSize::PageSizeId id : {QPageSize::Letter, QPageSize::A4}) {
    const QPageSize size(id);
    SCOPED_TRACE(size.name().toStdString());
    const TInk ink = PrintedInk(view, dir.filePath(QStringLiteral("page.pdf")), size);
    ASSERT_TRUE(ink.found);
    const QRectF printable = Printable(size);
    EXPECT_TRUE(printable.contains(ink.box)) << Describe(ink.box, printable);
    // Neither grown nor shrunk, and centred between the side margins.
    EXPECT_NEAR(ink.box.width(), formWidth, 4.0);
    EXPECT_NEAR(ink.box.left() - printable.left(), printable.right() - ink.box.right(), 3.0);
  }
}

// A page without margins of its own starts at the printer's margins, not at the paper's edge.
TEST(PrepSheetOnPaper, PageWithoutMarginsStartsAtThePrintersMargins) {
  THtmlView view;
  ASSERT_TRUE(LoadHtmlIntoBrowser(
      &view,
      QStringLiteral("<html><body style=\"margin: 0\"><div style=\"background: black; height: 100px\"></div>"
                     "</body></html>"),
      QString()));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QPageSize size(QPageSize::A4);
  const TInk ink = PrintedInk(view, dir.filePath(QStringLiteral("plain.pdf")), size);
  ASSERT_TRUE(ink.found);
  const QRectF printable = Printable(size);
  EXPECT_NEAR(ink.box.left(), printable.left(), 1.5) << Describe(ink.box, printable);
  EXPECT_NEAR(ink.box.right(), printable.right(), 1.5) << Describe(ink.box, printable);
  EXPECT_NEAR(ink.box.top(), printable.top(), 1.5) << Describe(ink.box, printable);
}

} // namespace
