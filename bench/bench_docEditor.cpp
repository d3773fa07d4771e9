// Typing into the document editor: 30 keys into the middle of a 3,000-line
// document open in a workspace tab, each key timed until the window has
// handled everything it caused; then the time until the preview shows the
// burst. Beside it the raw twin: the same keys into a bare source editor
// with the same text and lexer. A plain program: the editor and its
// preview need a QApplication and its event loop.
#include "benchData.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "editing/editingRegistry.h"
#include "editing/unitFormDocEditor.h"
#include "shell/unitFormTabs.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kLines = 3000;
constexpr int kKeys = 30;

QStringList Document() {
  QStringList lines{QStringLiteral("<html><head><title>%VK_TITLE%</title></head><body>")};
  for (int i = 1; i < kLines - 1; ++i)
    lines << QStringLiteral("<p class=\"step\">Step %1: season the stock with salt and pepper, simmer for 20 "
                            "minutes &amp; skim.</p> <!-- note %1 -->")
                 .arg(i);
  lines << QStringLiteral("</body></html>");
  return lines;
}

struct TTimes {
  double mean = 0, median = 0, worst = 0;
};

TTimes Summary(std::vector<double> v) {
  TTimes t;
  for (double x : v)
    t.mean += x / double(v.size());
  std::sort(v.begin(), v.end());
  t.median = v[v.size() / 2];
  t.worst = v.back();
  return t;
}

// Types kKeys letters into aTarget, each timed until the events it caused
// are handled.
std::vector<double> Type(QWidget *aTarget) {
  std::vector<double> ms;
  const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
  for (int i = 0; i < kKeys; ++i) {
    const QString ch = letters.mid(i % letters.size(), 1);
    const int key = Qt::Key_A + (i % letters.size());
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, ch);
    QApplication::sendEvent(aTarget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, ch);
    QApplication::sendEvent(aTarget, &release);
    QApplication::processEvents(QEventLoop::AllEvents);
    ms.push_back(t.nsecsElapsed() / 1e6);
  }
  return ms;
}

void Settle(int aMs) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < aMs)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  benchdata::InstallConsoleUi();
  QTemporaryDir dir;
  qputenv("TOLVANE_DATA_DIR", QFile::encodeName(dir.path() + "/"));
  vlk::TdmSystem sys;
  sys.SetDatabaseFile(dir.filePath("appsys.db"));
  sys.SetPassword(QStringLiteral("bench"));
  vlk::TdmTolvRec rec;
  rec.SetDatabaseFile(dir.filePath("tolv_rec_data.db"));
  rec.SetPassword(QStringLiteral("bench"));
  if (sys.OpenDatabase() != 0 || rec.OpenDatabase() != 0) {
    std::fprintf(stderr, "cannot open the databases\n");
    return 1;
  }
  vlk::TTolvaneRecipe doc;
  doc.SetRecipeType(vlk::rtDocument);
  doc.SetTitle(QStringLiteral("Stock book"));
  doc.SetCategoryID(3);
  doc.SetMethod(Document());
  if (!rec.SaveRecipe(doc))
    return 1;

  const TDataModules modules{nullptr, &sys, &rec};
  RegisterEditingWindows(modules);
  TfrmTabs tabs(modules);
  tabs.resize(1000, 700);
  tabs.show();
  tabs.NewTab(nullptr, TAB_DOCUMENT_ID, doc.RecipeID(), 0, QString(), true);
  tabs.Edit();
  auto *ed = qobject_cast<TfrmDocEditor *>(tabs.EditorByTag(TAG_DOCUMENT + doc.RecipeID()));
  if (!ed)
    return 1;
  Settle(1500); // editor, preview and tab page loaded
  ed->editor->setFocus();
  ed->editor->setCursorPosition(kLines / 2, 20);
  QElapsedTimer burst;
  const TTimes keys = Summary(Type(ed->editor));
  burst.start();
  while ((ed->PreviewPending() || ed->WebBrowser->IsLoading()) && burst.elapsed() < 30000)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  const double previewAfter = burst.nsecsElapsed() / 1e6;

  // The raw twin: a bare source editor, same text and lexer, same keys.
  QsciScintilla raw;
  raw.setUtf8(true);
  raw.setLexer(new QsciLexerHTML(&raw));
  raw.setText(Document().join(QLatin1Char('\n')));
  raw.resize(600, 600);
  raw.show();
  Settle(200);
  raw.setFocus();
  raw.setCursorPosition(kLines / 2, 20);
  const TTimes bare = Summary(Type(&raw));

  std::printf("typing %d keys into a %d-line document: %.2f ms a key (median %.2f, worst %.2f; target < 20); "
              "preview %.0f ms after the last key | raw editor %.2f ms a key (median %.2f, worst %.2f)\n",
              kKeys, kLines, keys.mean, keys.median, keys.worst, previewAfter, bare.mean, bare.median, bare.worst);
  return 0;
}
