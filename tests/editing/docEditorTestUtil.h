#pragma once
// Support of the document editor tests: a message recorder, a host that acts
// like the workspace tab, and waiting for the preview's text.
#include "model/classRecipe.h"
#include "model/messageBus.h"
#include "messageRecorder.h"
#include "qstringPrint.h"
#include "scriptedUi.h"
#include "editing/unitFormDocEditor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <memory>

namespace doctest {

constexpr qint64 kTag = 910000042;

using TRecorder = tolvtest::TMessageRecorder;

// The tab's side of the editor: holds the document object, loads the
// editor from it and takes the editor's values back.
struct TFakeTab {
  vlk::TTolvaneRecipe item;
  int saves = 0, updates = 0, loads = 0;

  void Attach(TfrmDocEditor &aEditor) {
    TfrmDocEditor *e = &aEditor;
    aEditor.SetHost({[this, e](qint64 aTag) {
                       EXPECT_EQ(aTag, e->Tag());
                       ++saves;
                       e->FetchData(item);
                       e->SetNeedToSave(false);
                     },
                     [this, e](qint64 aTag) {
                       EXPECT_EQ(aTag, e->Tag());
                       ++updates;
                       e->FetchData(item);
                     },
                     [this, e](qint64 aTag) {
                       EXPECT_EQ(aTag, e->Tag());
                       ++loads;
                       e->LoadData(nullptr, item);
                     }});
    aEditor.SetTag(kTag);
    aEditor.LoadData(nullptr, item);
  }
};

inline vlk::TTolvaneRecipe &MakeDocument(vlk::TTolvaneRecipe &aItem, const QString &aTolvID,
                                         const QString &aTitle, const QStringList &aLines) {
  aItem.SetRecipeType(2);
  aItem.SetTolv_ID(aTolvID);
  aItem.SetTitle(aTitle);
  aItem.SetMethod(aLines);
  aItem.SetNeedToSave(false);
  return aItem;
}

// The text the preview shows, as the browser reads it out, once edits
// waiting for a pause have reached it and the page has loaded.
inline QString PreviewText(TfrmDocEditor &aEditor) {
  aEditor.FlushPreview();
  QElapsedTimer wait;
  wait.start();
  while (aEditor.WebBrowser->IsLoading() && wait.elapsed() < 15000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  auto state = std::make_shared<std::pair<bool, QString>>(false, QString());
  aEditor.WebBrowser->page()->toPlainText([state](const QString &aText) {
    state->second = aText;
    state->first = true;
  });
  QElapsedTimer t;
  t.start();
  while (!state->first && t.elapsed() < 15000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return state->second;
}

} // namespace doctest
