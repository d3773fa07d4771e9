// An exception escaping an event handler is shown and the program goes on.
#include "scriptedUi.h"
#include "widgets/guardedApplication.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

tolvtest::TScriptedUi &ui() { return tolvtest::TScriptedUi::Instance(); }

TEST(GuardedApplication, AThrowingSlotIsShownAndTheLoopGoesOn) {
  // The test programs run under the same application object as the program.
  ASSERT_NE(qobject_cast<TGuardedApplication *>(QCoreApplication::instance()), nullptr);
  ui().Reset();
  QPushButton button(QStringLiteral("Drop"));
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&clicks] {
    ++clicks;
    throw std::runtime_error("Set the recipe's yield before scaling it.");
  });
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

  // From a mouse event (through the widget's own handlers) and from a timer.
  QTest::mouseClick(&button, Qt::LeftButton);
  bool timerRan = false;
  QTimer::singleShot(0, &button, [&timerRan] {
    timerRan = true;
    throw std::logic_error("no meal");
  });
  QTest::qWait(20);
  EXPECT_TRUE(timerRan);
  // Still running: the button answers again, each fault shown once.
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(ui().errors,
            (QStringList{TGuardedApplication::FaultText(QStringLiteral("Set the recipe's yield before scaling it.")),
                         TGuardedApplication::FaultText(QStringLiteral("no meal")),
                         TGuardedApplication::FaultText(QStringLiteral("Set the recipe's yield before scaling it."))}));
  ui().Reset();
}

} // namespace

namespace {

// Shows a message as a box would: the events that arrive meanwhile are
// handled, among them one that throws again.
class TEventLoopUi final : public vlk::TUiService {
public:
  QStringList errors;
  std::function<void()> whileShown;
  vlk::TModalResult AskYesNo(const QString &, bool, vlk::TModalResult aDefault) override { return aDefault; }
  vlk::TModalResult AskYesNoCancel(const QString &, bool) override { return vlk::TModalResult::Cancel; }
  void ShowErrorMessage(const QString &aText, bool) override {
    errors << aText;
    if (whileShown)
      whileShown();
  }
  void ShowInfoMessage(const QString &, bool) override {}
  QString GetOpenFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString GetSaveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString GetExistingDirectory(QWidget *, const QString &, const QString &) override { return {}; }
  bool ExecPrintDialog(QPrinter *, QWidget *) override { return false; }
  int ExecDialog(QDialog *) override { return 0; }
};

TEST(GuardedApplication, AFaultWhileItsMessageIsUpIsNotShownAgain) {
  TEventLoopUi loopUi;
  vlk::SetUiService(&loopUi);
  QObject target;
  int thrown = 0;
  // Each time the "box" is up, the same handler throws again.
  loopUi.whileShown = [&] {
    if (thrown >= 5) // without the guard, a box over a box over a box
      return;
    QTimer::singleShot(0, &target, [&thrown] {
      ++thrown;
      throw std::runtime_error("paint failed");
    });
    QTest::qWait(10);
  };
  QTimer::singleShot(0, &target, [&thrown] {
    ++thrown;
    throw std::runtime_error("paint failed");
  });
  QTest::qWait(50);
  vlk::SetUiService(&ui());
  EXPECT_EQ(thrown, 2);
  EXPECT_EQ(loopUi.errors, QStringList{TGuardedApplication::FaultText(QStringLiteral("paint failed"))});
}

} // namespace
