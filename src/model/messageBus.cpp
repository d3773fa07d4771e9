/*
 * Posts application messages as queued Qt events. Receiver lists hold guarded pointers, and
 * SendMsgToReceivers posts a new event for each entry; a destroyed receiver reads as null, and
 * PostVLKMessage drops it.
 */
#include "model/messageBus.h"

#include <QCoreApplication>

namespace vlk {

bool IsVLKMessage(const QEvent *e) {
  return e && dynamic_cast<const TVLKMessageEvent *>(e) != nullptr;
}

void TMessageReceivers::addMessageReciever(QObject *aReceiver) {
  fReceivers.append(QPointer<QObject>(aReceiver));
}

void TMessageReceivers::SendMsgToReceivers(int iMsg, qintptr wParam, qintptr lParam) const {
  for (const auto &r : fReceivers)
    PostVLKMessage(r.data(), iMsg, wParam, lParam);
}

void PostVLKMessage(QObject *aReceiver, int iMsg, qintptr wParam, qintptr lParam) {
  if (!aReceiver)
    return;
  QCoreApplication::postEvent(aReceiver, new TVLKMessageEvent(iMsg, wParam, lParam));
}

} // namespace vlk
