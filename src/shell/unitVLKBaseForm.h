#pragma once
#include "model/messageBus.h"

#include <QMainWindow>
#include <QWidget>

// A plain window that keeps a receiver list for the message bus.
class TVLKBaseForm : public QWidget {
  Q_OBJECT
public:
  explicit TVLKBaseForm(QWidget *aParent = nullptr, Qt::WindowFlags aFlags = {});
  ~TVLKBaseForm() override;

  void addMessageReciever(QObject *aReceiver) { MessageReceivers.addMessageReciever(aReceiver); }
  void SendMsgToReceivers(int iMsg, qintptr wParam = 0, qintptr lParam = 0) const {
    MessageReceivers.SendMsgToReceivers(iMsg, wParam, lParam);
  }

protected:
  bool event(QEvent *e) override;
  // Handles one application message; the default ignores it.
  virtual void HandleMessage(const vlk::TVLKMessageEvent &) {}

  vlk::TMessageReceivers MessageReceivers;
};

// A top-level window of its own (not minimised or hidden with the main window).
class TVLKBaseSecondaryForm : public TVLKBaseForm {
  Q_OBJECT
public:
  explicit TVLKBaseSecondaryForm(QWidget *aParent = nullptr);
};

class TRibbon;

// The main window's base: ribbon, status bar and the receiver list.
class TVLKBaseRibbonForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TVLKBaseRibbonForm(QWidget *aParent = nullptr);
  ~TVLKBaseRibbonForm() override;

  void addMessageReciever(QObject *aReceiver) { MessageReceivers.addMessageReciever(aReceiver); }
  void SendMsgToReceivers(int iMsg, qintptr wParam = 0, qintptr lParam = 0) const {
    MessageReceivers.SendMsgToReceivers(iMsg, wParam, lParam);
  }

  QString SkinName() const { return fSkinName; }
  virtual void SetSkinName(const QString &aName);

  TRibbon *Ribbon = nullptr;

protected:
  bool event(QEvent *e) override;
  virtual void HandleMessage(const vlk::TVLKMessageEvent &) {}

  vlk::TMessageReceivers MessageReceivers;
  QString fSkinName;
};
