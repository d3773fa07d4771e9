#pragma once
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// One running instance per user and data folder. A second start hands its
// command line to the first, which raises its window.
class TSingleInstance : public QObject {
  Q_OBJECT
public:
  explicit TSingleInstance(const QString &aKey, QObject *aParent = nullptr);
  // True when another instance took the command line: this process should end.
  bool HandOver(const QStringList &aArgs, int aTimeoutMs = 2000);
  // Starts listening; false when the server cannot be created.
  bool Listen();
  void SetWindow(QWidget *aWindow) { fWindow = aWindow; }
  QString ServerName() const { return fName; }

signals:
  void CommandLineReceived(const QStringList &aArgs);

private:
  void OnConnection();
  QString fName;
  QLocalServer fServer;
  QPointer<QWidget> fWindow;
};

// Brings a window to the front, restoring it when minimised.
void BringToFront(QWidget *aWindow);

// A stored window place: kept when it overlaps a screen, else the same size
// (at most the screen's) centred on the main window's screen, or on the
// primary screen without a main window. A monitor unplugged since must not
// leave a window out of sight.
QRect PlaceOnAScreen(const QRect &aBounds);

// Turns SIGTERM/SIGINT/SIGHUP into a queued call on the GUI thread.
class TSignalWatcher : public QObject {
  Q_OBJECT
public:
  explicit TSignalWatcher(QObject *aParent = nullptr);
  ~TSignalWatcher() override;
  bool IsValid() const { return fValid; }

signals:
  void TerminationRequested(int aSignal);

private:
  bool fValid = false;
};
