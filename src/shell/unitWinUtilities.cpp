#include "shell/unitWinUtilities.h"

#include "storage/appConfig.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QApplication>
#include <QLocalSocket>
#include <QMainWindow>
#include <QScreen>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

TSingleInstance::TSingleInstance(const QString &aKey, QObject *aParent) : QObject(aParent) {
  fName = vlk::SingleInstanceName(aKey);
  fDataDir = aKey;
  connect(&fServer, &QLocalServer::newConnection, this, &TSingleInstance::OnConnection);
}

TSingleInstance::~TSingleInstance() = default;

namespace {
const char kTaken = '1'; // the answer of an instance that took the command line
}

bool TSingleInstance::HandOver(const QStringList &aArgs, int aTimeoutMs) {
  QLocalSocket s;
  s.connectToServer(fName);
  if (!s.waitForConnected(aTimeoutMs))
    return false;
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out << aArgs;
  s.write(data);
  s.waitForBytesWritten(aTimeoutMs);
  // Only an answer means it was taken: an instance that is closing, or one
  // whose server file is all that is left, answers nothing.
  const bool taken = s.waitForReadyRead(aTimeoutMs) && s.read(1) == QByteArray(1, kTaken);
  s.disconnectFromServer();
  return taken;
}

bool TSingleInstance::HandOverOrWait(const QStringList &aArgs, int aWaitMs) {
  // The lock lives beside the databases as long as the instance, close-time
  // work included, so a start with another temporary folder sees it too; the
  // lock of a process that is gone is taken over (never by its age alone).
  fLock = std::make_unique<vlk::TDataFolderLock>(fDataDir);
  QDeadlineTimer deadline(aWaitMs);
  for (;;) {
    if (fLock->TryLock(0, true) != vlk::TDataFolderLock::TResult::Held)
      return false; // taken, or a folder without a lock (it opens read-only)
    if (HandOver(aArgs))
      return true;
    if (deadline.hasExpired())
      return false; // one that hangs while closing: run as before rather than never
    if (fLock->TryLock(200) != vlk::TDataFolderLock::TResult::Held)
      return false;
  }
}

bool TSingleInstance::Listen() {
  fServer.setSocketOptions(QLocalServer::UserAccessOption);
  if (fServer.listen(fName))
    return true;
  // A server file left by a crashed run blocks the name: remove it and retry.
  QLocalServer::removeServer(fName);
  return fServer.listen(fName);
}

void TSingleInstance::SetClosing() {
  fClosing = true;
  // A start from now on finds no server and waits for the lock.
  fServer.close();
}

void TSingleInstance::OnConnection() {
  while (QLocalSocket *s = fServer.nextPendingConnection()) {
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    if (fClosing) {
      s->abort();
      s->deleteLater();
      continue;
    }
    connect(s, &QLocalSocket::readyRead, this, [this, s] {
      QDataStream in(s);
      in.startTransaction();
      QStringList args;
      in >> args;
      if (!in.commitTransaction())
        return; // the rest is still on its way
      if (fClosing) {
        s->abort();
        s->deleteLater();
        return;
      }
      s->write(QByteArray(1, kTaken));
      s->flush();
      emit CommandLineReceived(args);
      BringToFront(fWindow);
    });
  }
}

void BringToFront(QWidget *aWindow) {
  if (!aWindow)
    return;
  if (aWindow->isMinimized())
    aWindow->showNormal();
  aWindow->show();
  aWindow->raise();
  aWindow->activateWindow();
}

QRect PlaceOnAScreen(const QRect &aBounds) {
  for (const QScreen *s : QGuiApplication::screens())
    if (s->availableGeometry().intersects(aBounds))
      return aBounds;
  const QScreen *screen = QGuiApplication::primaryScreen();
  for (QWidget *w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow *>(w) && w->isVisible()) {
      screen = w->screen();
      break;
    }
  if (!screen)
    return aBounds;
  const QRect area = screen->availableGeometry();
  QRect placed(QPoint(), aBounds.size().boundedTo(area.size()));
  placed.moveCenter(area.center());
  return placed;
}

namespace {
int gSignalFd[2] = {-1, -1};

void OnSignal(int aSig) {
  const char c = static_cast<char>(aSig);
  [[maybe_unused]] const auto n = ::write(gSignalFd[0], &c, 1);
}
} // namespace

TSignalWatcher::TSignalWatcher(QObject *aParent) : QObject(aParent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalFd) != 0)
    return;
  auto *n = new QSocketNotifier(gSignalFd[1], QSocketNotifier::Read, this);
  connect(n, &QSocketNotifier::activated, this, [this] {
    char c = 0;
    if (::read(gSignalFd[1], &c, 1) == 1)
      emit TerminationRequested(c);
  });
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  fValid = ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0 &&
           ::sigaction(SIGHUP, &sa, nullptr) == 0;
}

TSignalWatcher::~TSignalWatcher() {
  struct sigaction sa = {};
  sa.sa_handler = SIG_DFL;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);
  for (int &fd : gSignalFd) {
    if (fd >= 0)
      ::close(fd);
    fd = -1;
  }
}
