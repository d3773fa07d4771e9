#pragma once
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>

namespace vlk {

// A posted application message: the event type is the message number.
class TVLKMessageEvent : public QEvent {
public:
  TVLKMessageEvent(int aMsg, qintptr aWParam, qintptr aLParam)
      : QEvent(static_cast<QEvent::Type>(aMsg)), wParam(aWParam), lParam(aLParam) {}
  int msg() const { return static_cast<int>(type()); }
  const qintptr wParam;
  const qintptr lParam;
};

// True when the event is one of our application messages (see unitVLKMessages.h).
bool IsVLKMessage(const QEvent *e);

// The receiver list every window and data module keeps. Posting is
// asynchronous and ordered; receivers that were destroyed are skipped.
class TMessageReceivers {
public:
  void addMessageReciever(QObject *aReceiver); // no duplicate check, by design
  void SendMsgToReceivers(int iMsg, qintptr wParam = 0, qintptr lParam = 0) const;
  void Clear() { fReceivers.clear(); }
  int Count() const { return int(fReceivers.size()); }

private:
  QList<QPointer<QObject>> fReceivers;
};

// Posts one message to one receiver; a null receiver is ignored.
void PostVLKMessage(QObject *aReceiver, int iMsg, qintptr wParam = 0, qintptr lParam = 0);

} // namespace vlk
