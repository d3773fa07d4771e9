/*
 * Tests printing of a document's HTML source. ExpandPrintMacros fills the header and footer
 * macros, TDocSourcePrinter lays a QsciScintilla text out on pages, and TfrmDocEditor's print
 * actions connect both to the scripted print dialog. Output goes to PDF files in a temporary
 * folder through tolvtest::PrintToPdf, and pages are counted in the bytes written. The fixture
 * requires every queued print answer to be used and no error to be left.
 */
#include "docEditorTestUtil.h"
#include "pdfPrinter.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vlk;
using namespace doctest;

namespace {

// The fixed date and time and the C locale let the expected date and time text be computed here in
// the same way. $PAGENUM$ and $PAGECOUNT$ side by side give 12 and 34 joined as 1234. In $$TITLE$$
// the outer dollar signs stay literal, so the title T gives $T$, and an empty text stays empty.
TEST(DocEditorPrintMacros, ExpandTable) {
  const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 42));
  const QLocale c = QLocale::c();
  const QString date = c.toString(when.date(), QLocale::ShortFormat);
  const QString time = c.toString(when.time(), QLocale::ShortFormat);
  ASSERT_FALSE(date.isEmpty());
  ASSERT_FALSE(time.isEmpty());
  const struct {
    QString text, title;
    int page, count;
    QString expected;
  } cases[] = {
      {TDocSourcePrinter::HeaderLeft, QStringLiteral("Menu Notes (Source)"), 1, 3, QStringLiteral("Menu Notes (Source)")},
      {TDocSourcePrinter::HeaderRight, {}, 2, 3, QStringLiteral("Page: 2 of 3")},
      {TDocSourcePrinter::FooterRight, {}, 1, 1, QStringLiteral("Print Date: ") + date + QStringLiteral(". Time: ") + time},
      {QStringLiteral("$PAGENUM$$PAGECOUNT$"), {}, 12, 34, QStringLiteral("1234")},
      // A value is not searched for macros again.
      {QStringLiteral("$TITLE$ $PAGENUM$"), QStringLiteral("Cost $PAGECOUNT$"), 1, 9, QStringLiteral("Cost $PAGECOUNT$ 1")},
      // Unknown or unclosed macros and lower case stay as written.
      {QStringLiteral("$5 for $page$ $FOO$ $PAGENUM"), {}, 4, 5, QStringLiteral("$5 for $page$ $FOO$ $PAGENUM")},
      {QStringLiteral("$$TITLE$$"), QStringLiteral("T"), 1, 1, QStringLiteral("$T$")},
      {QString(), QStringLiteral("T"), 1, 1, QString()},
  };
  for (const auto &k : cases)
    EXPECT_EQ(ExpandPrintMacros(k.text, k.title, k.page, k.count, when, c), k.expected) << k.text.toStdString();
}

class DocSourcePrintTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ui().Reset();
  }
  void TearDown() override {
    EXPECT_TRUE(ui().printAnswers.empty());
    EXPECT_TRUE(ui().errors.isEmpty()) << ui().errors.join('\n').toStdString();
  }
  static tolvtest::TScriptedUi &ui() { return tolvtest::TScriptedUi::Instance(); }
  // The PDF path lies inside this test's own temporary folder, which the fixture creates fresh for
  // each test.
  QString Pdf() const { return dir.filePath(QStringLiteral("source.pdf")); }
  TPrinterSetup ToPdf() const {
    return tolvtest::PrintToPdf(Pdf());
  }
  QTemporaryDir dir;
};

// Print Src of an unsaved document titled Menu Notes: the title has no
// asterisk and every page names the count.
TEST_F(DocSourcePrintTest, UnsavedDocumentPrintsItsTitleWithoutTheMark) {
  // 400 lines of source are enough to span several pages.
  TFakeTab tab;
  QStringList lines;
  for (int i = 1; i <= 400; ++i)
    lines << QStringLiteral("<p class=\"line\">Line %1 of the menu notes</p>").arg(i);
  MakeDocument(tab.item, {}, QStringLiteral("Menu Notes"), lines);
  TfrmDocEditor ed({});
  tab.Attach(ed);
  ed.memoNotes->setPlainText(QStringLiteral("changed"));
  // Editing the notes marks the editor unsaved, so the caption carries *, yet the print title must
  // not.
  ASSERT_EQ(ed.windowTitle(), QStringLiteral("Menu Notes*"));
  EXPECT_EQ(ed.SourcePrintTitle(), QStringLiteral("Menu Notes (Source)"));

  ed.SetPrinterSetup(ToPdf());
  ui().printAnswers = {true};
  ed.actionSrcPrint->trigger();
  // The three texts are the left header, the right header and the right footer of the first page.
  const QStringList texts = ed.LastSourcePrintTexts();
  ASSERT_EQ(texts.size(), 3);
  EXPECT_EQ(texts[0], QStringLiteral("Menu Notes (Source)"));
  EXPECT_GT(ed.LastSourcePageCount(), 1) << "400 lines take more than a page";
  EXPECT_EQ(texts[1], QStringLiteral("Page: 1 of %1").arg(ed.LastSourcePageCount()));
  EXPECT_TRUE(texts[2].startsWith(QStringLiteral("Print Date: ")));
  QFile pdf(Pdf());
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // The page count the editor records must match the number of pages in the PDF that was written.
  EXPECT_EQ(tolvtest::PdfPageCount(bytes),
            ed.LastSourcePageCount());
  // The document itself is untouched by printing.
  EXPECT_EQ(ed.Document(), lines.join('\n'));
}

// Refusing the print dialog writes no file and leaves the recorded page count at 0.
TEST_F(DocSourcePrintTest, CancelledDialogPrintsNothing) {
  TFakeTab tab;
  MakeDocument(tab.item, QStringLiteral("D-1"), QStringLiteral("Menu Notes"), {QStringLiteral("<p/>")});
  TfrmDocEditor ed({});
  tab.Attach(ed);
  ed.SetPrinterSetup(ToPdf());
  ui().printAnswers = {false};
  ed.actionSrcPrint->trigger();
  EXPECT_FALSE(QFile::exists(Pdf()));
  EXPECT_EQ(ed.LastSourcePageCount(), 0);
}

// The output folder does not exist, so writing fails. Exactly one error naming the print title is
// expected, and the list is then cleared so TearDown passes.
TEST_F(DocSourcePrintTest, FailedPrintIsReported) {
  TFakeTab tab;
  MakeDocument(tab.item, {}, QStringLiteral("Menu Notes"), {QStringLiteral("<p/>")});
  TfrmDocEditor ed({});
  tab.Attach(ed);
  const QString file = dir.filePath(QStringLiteral("no/such/folder/source.pdf"));
  ed.SetPrinterSetup(tolvtest::PrintToPdf(file));
  ui().printAnswers = {true};
  ed.actionSrcPrint->trigger();
  ASSERT_EQ(ui().errors.size(), 1);
  EXPECT_TRUE(ui().errors[0].contains(QStringLiteral("Menu Notes (Source)")));
  ui().errors.clear();
}

// setFromTo(2, 3) prints only pages 2 and 3, so the PDF has 2 pages. PageCount still counts the
// whole text, so page 3's header shows the full count.
TEST_F(DocSourcePrintTest, PrinterHonoursThePageRangeAndCountsAllPages) {
  QsciScintilla source;
  QStringList lines;
  for (int i = 1; i <= 300; ++i)
    lines << QStringLiteral("line %1").arg(i);
  source.setText(lines.join('\n'));

  TDocSourcePrinter all;
  all.setOutputFormat(QPrinter::PdfFormat);
  all.setOutputFileName(dir.filePath(QStringLiteral("all.pdf")));
  all.Title = QStringLiteral("T");
  ASSERT_TRUE(all.PrintDocument(&source));
  const int count = all.PageCount();
  ASSERT_GE(count, 3);

  TDocSourcePrinter part;
  part.setOutputFormat(QPrinter::PdfFormat);
  part.setOutputFileName(dir.filePath(QStringLiteral("part.pdf")));
  part.setFromTo(2, 3);
  ASSERT_TRUE(part.PrintDocument(&source));
  EXPECT_EQ(part.PageCount(), count) << "the header counts every page";
  QFile f(dir.filePath(QStringLiteral("part.pdf")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_EQ(tolvtest::PdfPageCount(bytes), 2);
  EXPECT_EQ(part.PageTexts(3)[1], QStringLiteral("Page: 3 of %1").arg(count));

  // An empty source still gives one page with its header.
  QsciScintilla empty;
  TDocSourcePrinter one;
  one.setOutputFormat(QPrinter::PdfFormat);
  one.setOutputFileName(dir.filePath(QStringLiteral("one.pdf")));
  ASSERT_TRUE(one.PrintDocument(&empty));
  EXPECT_EQ(one.PageCount(), 1);
}

// The page print goes through the scripted print dialog, which refuses it here. The preview goes
// through a scripted dialog handler that counts its calls and returns 0, and it must run exactly
// once.
TEST_F(DocSourcePrintTest, PrintAndPreviewOfThePageGoThroughTheDialogs) {
  TFakeTab tab;
  MakeDocument(tab.item, {}, QStringLiteral("Doc"), {QStringLiteral("<p>x</p>")});
  TfrmDocEditor ed({});
  tab.Attach(ed);
  ed.show();
  ui().printAnswers = {false};
  ed.actionDocPrint->trigger();
  EXPECT_TRUE(ui().printAnswers.empty());
  int previews = 0;
  ui().dialogScripts = {[&](QDialog *) {
    ++previews;
    return 0;
  }};
  ed.actionDocPrintPreview->trigger();
  EXPECT_EQ(previews, 1);
}

} // namespace
