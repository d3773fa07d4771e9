#include "shell/unitCustomDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Presses Enter on the dialog as soon as it shows, recording its text.
void PressEnterWhenShown(QString *aText) {
  QTimer::singleShot(0, [aText] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box) {
      PressEnterWhenShown(aText);
      return;
    }
    *aText = box->text();
    QTest::keyClick(box, Qt::Key_Return);
  });
}

// The real dialogs: Enter at once gives the documented default button.
TEST(StandardDialogs, EnterAtOnceGivesTheDefaultButton) {
  TWidgetUiService ui;
  QString shown;
  const struct {
    std::function<vlk::TModalResult()> ask;
    vlk::TModalResult want;
  } cases[] = {
      {[&] { return ui.AskYesNo("Delete?", true); }, vlk::TModalResult::No},
      {[&] { return ui.AskYesNoCancel("Save?", true); }, vlk::TModalResult::Cancel},
      {[&] { return ui.AskYesNo("Delete?", false); }, vlk::TModalResult::Yes},
      // A question whose usual answer is to go on gives Yes at Enter.
      {[&] { return ui.AskYesNo("Add it?", true, vlk::TModalResult::Yes); }, vlk::TModalResult::Yes},
  };
  for (const auto &c : cases) {
    PressEnterWhenShown(&shown);
    EXPECT_EQ(c.ask(), c.want);
  }
  PressEnterWhenShown(&shown);
  ui.ShowErrorMessage("  ", true);
  EXPECT_EQ(shown, "Fatal Error");
  PressEnterWhenShown(&shown);
  ui.ShowInfoMessage("", false);
  EXPECT_EQ(shown, "Information");
}

} // namespace
