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
