#pragma once
// Records the application messages posted to it, as a window that listens to
// a form or a data module would receive them.
#include "model/messageBus.h"
#include "model/unitVLKMessages.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <utility>

namespace tolvtest {

class TMessageRecorder : public QObject {
public:
  struct TMsg {
    int msg = 0;
    qintptr wParam = 0;
    bool operator==(const TMsg &) const = default;
  };

  QList<TMsg> got;

  bool event(QEvent *aEvent) override {
    if (vlk::IsVLKMessage(aEvent)) {
      const auto *m = static_cast<vlk::TVLKMessageEvent *>(aEvent);
      got.append({m->msg(), m->wParam});
      return true;
    }
    return QObject::event(aEvent);
  }
  // The messages posted to this recorder so far, with their first parameter.
  QList<TMsg> TakeAll() {
    QCoreApplication::sendPostedEvents(this);
    return std::exchange(got, {});
  }
  // Their numbers alone.
  QList<int> Take() { return Numbers(TakeAll()); }
  // The same once every pending message, anyone's, is handled: handlers post
  // further messages, so deliver until the queue is quiet.
  QList<int> TakeSettled() {
    for (int i = 0; i < 5; ++i)
      QCoreApplication::sendPostedEvents();
    return Numbers(std::exchange(got, {}));
  }
  bool Saw(int aMsg) {
    QCoreApplication::sendPostedEvents(this);
    for (const TMsg &m : got)
      if (m.msg == aMsg)
        return true;
    return false;
  }

private:
  static QList<int> Numbers(const QList<TMsg> &aMsgs) {
    QList<int> out;
    for (const TMsg &m : aMsgs)
      out << m.msg;
    return out;
  }
};

} // namespace tolvtest
