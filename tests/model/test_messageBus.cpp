/*
 * Checks that TMessageReceivers posts each message to every registered receiver through the Qt
 * event queue. Nothing arrives before posted events are processed, messages keep their send order,
 * a receiver added twice gets each message twice, and a receiver destroyed before delivery
 * receives nothing.
 */
#include "model/messageBus.h"
#include "model/unitVLKMessages.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>
#include <memory>

namespace {

class Recorder : public QObject {
public:
  QList<QPair<int, qintptr>> got;
  // Records the message number and wParam of each TVLKMessageEvent and accepts it; other events go
  // on to QObject.
  bool event(QEvent *e) override {
    if (auto *m = dynamic_cast<vlk::TVLKMessageEvent *>(e)) {
      got.append({m->msg(), m->wParam});
      return true;
    }
    return QObject::event(e);
  }
};

} // namespace

TEST(MessageBus, PostsAsynchronouslyInOrderSkippingDestroyedAndRepeatingDuplicates) {
  vlk::TMessageReceivers list;
  Recorder a;
  auto gone = std::make_unique<Recorder>();
  list.addMessageReciever(&a);
  list.addMessageReciever(gone.get());
  list.addMessageReciever(&a);
  list.SendMsgToReceivers(vlk::UM_REFRESH, 7);
  list.SendMsgToReceivers(vlk::WM_RECIPE_SAVED, 900000001);
  EXPECT_TRUE(a.got.isEmpty()); // nothing is delivered before the loop runs
  gone.reset();
  QCoreApplication::sendPostedEvents();
  const QList<QPair<int, qintptr>> want{{vlk::UM_REFRESH, 7},
                                       {vlk::UM_REFRESH, 7},
                                       {vlk::WM_RECIPE_SAVED, 900000001},
                                       {vlk::WM_RECIPE_SAVED, 900000001}};
  EXPECT_EQ(a.got, want);
}
