#pragma once
#include "storage/dataFolderLock.h"

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

// One running instance per user and data folder. A second start hands its
// command line to the first, which raises its window. An instance that is
// closing (its close-time work may take a while) takes nothing: the second
// start waits until it has ended, then runs.
class TSingleInstance : public QObject {
  Q_OBJECT
public:
  // aKey: the data folder.
  explicit TSingleInstance(const QString &aKey, QObject *aParent = nullptr);
  ~TSingleInstance() override;
  // True when a running instance took the command line (it answers once it
  // has read it): this process should end.
  bool HandOver(const QStringList &aArgs, int aTimeoutMs = 2000);
  // Becomes the running instance, or hands over to the one that runs; while
  // that one is closing, waits for it to end (at most aWaitMs, then runs
  // anyway). True when this process should end.
  bool HandOverOrWait(const QStringList &aArgs, int aWaitMs = 120000);
  // Starts listening; false when the server cannot be created.
  bool Listen();
  // From now on nothing is taken over (the window is going).
  void SetClosing();
  void SetWindow(QWidget *aWindow) { fWindow = aWindow; }
  QString ServerName() const { return fName; }

signals:
  void CommandLineReceived(const QStringList &aArgs);

private:
  void OnConnection();
  QString fName;
  QLocalServer fServer;
  QPointer<QWidget> fWindow;
  QString fDataDir;
  std::unique_ptr<vlk::TDataFolderLock> fLock; // held while this instance runs, closing included
  bool fClosing = false;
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
