/*
 * Checks that message boxes give the default button on Enter and the safe answer on Escape,
 * whether centred or not, by pressing keys from a timer once the modal box is up. Also checks that
 * nested wait cursors restore the previous cursor when each scope ends, even when an exception
 * leaves the scope.
 */
#include "widgets/messageBoxes.h"
#include "widgets/waitCursor.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace vlk;

namespace {

// Presses a key on the box as soon as it shows.
void PressWhenShown(Qt::Key aKey) {
  // The timer fires inside the box's own event loop; if no modal message box is active yet, it
  // reschedules itself rather than pressing a key on nothing.
  QTimer::singleShot(0, [aKey] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box) {
      PressWhenShown(aKey);
      return;
    }
    QTest::keyClick(box, aKey);
  });
}

TEST(MessageBoxes, EnterGivesTheDefaultAndEscapeTheSafeAnswer) {
  using B = QMessageBox;
  const struct {
    const char *what;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton def;
    Qt::Key key;
    TModalResult want;
  } cases[] = {
      {"yes/no, Enter on No", B::Yes | B::No, B::No, Qt::Key_Return, TModalResult::No},
      {"yes/no, Enter on Yes", B::Yes | B::No, B::Yes, Qt::Key_Return, TModalResult::Yes},
      {"yes/no, Escape", B::Yes | B::No, B::Yes, Qt::Key_Escape, TModalResult::No},
      {"yes/no/cancel, Escape", B::Yes | B::No | B::Cancel, B::Yes, Qt::Key_Escape, TModalResult::Cancel},
      {"ok, Escape", B::Ok, B::Ok, Qt::Key_Escape, TModalResult::Ok},
  };
  for (const auto &c : cases) {
    for (bool centred : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (centred ? ", centred" : ""));
      // The press must be queued before RunMessageBox, which blocks until the box is answered.
      PressWhenShown(c.key);
      const auto pressed = RunMessageBox(nullptr, QStringLiteral("Go on?"), B::Question, c.buttons, c.def, centred);
      EXPECT_EQ(ModalResultOf(pressed), c.want);
    }
  }
}

TEST(WaitCursor, RestoredOnEveryWayOut) {
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  try {
    const TWaitCursor wait;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    {
      // The busy cursor covers the wait cursor only until this inner scope ends.
      const TWaitCursor busy(Qt::BusyCursor);
      EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    throw std::runtime_error("the printer failed");
  } catch (const std::runtime_error &) {
  }
  // No override cursor is left after the throw, so both destructors removed their cursors.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
