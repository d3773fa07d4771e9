// The update check against a local web server, and the version comparison.
#include "scratchKitchen.h"
#include "qstringPrint.h"
#include "scriptedUi.h"
#include "shell/unitDlgWhichFlavor.h"
#include "shell/unitINetUtils.h"
#include "shell/updateCheck.h"
#include "storage/appConfig.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Shorthand for the scripted UI singleton, which records infos and errors and plays dialog
// scripts.
tolvtest::TScriptedUi &Ui() { return tolvtest::TScriptedUi::Instance(); }

TEST(CompareVersions, NewerOnlyWhenTheServerVersionIsGreaterAndNeverFails) {
  struct TCase {
    const char *server, *own;
    bool newer;
  };
  const TCase cases[] = {
      {"2.0.0.16", "2.0.0.15", true}, {"2.0.0.15", "2.0.0.15", false}, {"2.0.0.9", "2.1.0.0", false},
      // numbers, not texts
      {"2.0.0.10", "2.0.0.9", true},
      // different lengths: padded with zeros
      {"2.1", "2.0.0.15", true}, {"2.0", "2.0.0.0", false}, {"2.0.0.0.1", "2.0", true}, {"2", "2.0.0.1", false},
      {" 2.0.1\r", "2.0", true},
      // empty or junk is never newer
      {"", "2.0", false}, {"2.0", "", false}, {"2.x.0", "2.0", false}, {"<html>", "2.0", false},
      {"2..1", "2.0", false}, {"3.0.", "2.0", false}, {"-3", "2.0", false}, {"99999999999999999999", "1", false},
      {"3.0", "2.0 beta", false},
  };

  // Both texts are printed on a failure, so the failing case can be told apart.
  for (const TCase &c : cases)
    EXPECT_EQ(CompareVersions(c.server, c.own), c.newer) << c.server << " vs " << c.own;
}

// Full returns FullResult, Partial accepts and Cancel rejects; the update check opens a download
// according to these results.
TEST(WhichFlavor, CaptionTextsAndResults) {
  TdlgWhichFlavor dlg;
  EXPECT_EQ(dlg.windowTitle(), "Which Flavor?");
  EXPECT_EQ(dlg.findChild<QLabel *>("lblHead")->text(), " There is a new version available!");
  EXPECT_EQ(dlg.findChild<QLabel *>("lblInfo")->text(),
            "\n There are 2 flavors of the update available:\n\n    1.) Full Update\n"
            "            - This will replace your data as well as any updated files\n\n"
            "    2.) Partial Update (Recommended)\n"
            "            - This will only update what is necessary leaving your data alone\n\n"
            " To download please click on the appropriate button below.");
  EXPECT_EQ(dlg.btnFull->text(), " Full");
  EXPECT_EQ(dlg.btnPartial->text(), " Partial");
  EXPECT_EQ(dlg.btnCancel->text(), "Cancel");
  dlg.btnFull->click();
  EXPECT_EQ(dlg.result(), TdlgWhichFlavor::FullResult);
  dlg.btnPartial->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  dlg.btnCancel->click();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// A web server on the loopback that answers every request with one text,
// or never (aAnswer empty).
class TLocalServer {
public:
  // Listens on the loopback at a port chosen by the system and collects bytes until the blank line
  // that ends the headers. It then records the request line and, unless the answer is empty,
  // writes it and disconnects.
  explicit TLocalServer(QByteArray aAnswer) : fAnswer(std::move(aAnswer)) {
    EXPECT_TRUE(fServer.listen(QHostAddress::LocalHost));
    QObject::connect(&fServer, &QTcpServer::newConnection, &fServer, [this] {
      while (QTcpSocket *s = fServer.nextPendingConnection()) {
        // Shared so that the bytes of one socket outlive each readyRead call that adds to them.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
          *buffer += s->readAll();
          if (!buffer->contains("\r\n\r\n"))
            return;
          // The request line is the text before the first CRLF, such as "GET
          // /php/current_version.php?item=... HTTP/1.1".
          requests << QString::fromLatin1(buffer->left(buffer->indexOf("\r\n")));
          if (!fAnswer.isEmpty()) {
            s->write(fAnswer);
            s->disconnectFromHost();
          }
        });
      }
    });
  }
  // Builds a whole response; a body of "3.0\n" gives "Content-Length: 4", and Connection: close
  // ends the exchange.
  static QByteArray Http(const QByteArray &aStatus, const QByteArray &aBody) {
    return "HTTP/1.1 " + aStatus + "\r\nContent-Type: text/plain\r\nContent-Length: " +
           QByteArray::number(aBody.size()) + "\r\nConnection: close\r\n\r\n" + aBody;
  }
  QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(fServer.serverPort()); }
  QStringList requests;

private:
  QTcpServer fServer;
  QByteArray fAnswer;
};

class UpdateCheckTest : public ::testing::Test {
protected:
  void SetUp() override {
    Ui().Reset();
    ASSERT_NO_FATAL_FAILURE(kitchen.OpenKitchen());
    check = std::make_unique<TUpdateCheck>(nullptr, &kitchen.sys);
    check->SetOwnVersion("2.0.0.15");
    // 1024 is the byte limit on an answer, and true lets a plain http loopback address be used, as
    // the last two tests show.
    check->SetDownloadOptions({400, 1024, true});
    check->SetUrlOpener([this](const QUrl &aUrl) {
      opened << aUrl.toString();
      return true;
    });
  }
  void TearDown() override { Ui().Reset(); }
  // Server and item code are read from the config; the item code appears in both the version query
  // and the download address.
  void Configure(const QString &aServer, const QString &aItem = "123456789012345") {
    auto cfg = vlk::ConfigSettings();
    cfg->setValue("Update/Server", aServer);
    cfg->setValue("Update/ItemCode", aItem);
  }

  tolvtest::TScratchKitchen kitchen;
  std::unique_ptr<TUpdateCheck> check;
  QStringList opened;
};

TEST_F(UpdateCheckTest, AnswersOfTheServerManualAndAutomatic) {
  struct TCase {
    const char *name;
    QByteArray answer; // empty: the server never answers
    bool newer;
    const char *manualInfo;  // shown on a manual check
    const char *manualError;
  };
  const QList<TCase> cases = {
      {"newer", TLocalServer::Http("200 OK", "2.0.0.16\r\nnotes that follow\n"), true, "", ""},
      {"same", TLocalServer::Http("200 OK", "2.0.0.15\n"), false, "You are already running the current version!", ""},
      {"junk", TLocalServer::Http("200 OK", "<html><body>Welcome</body></html>"), false, "",
       "did not answer with a version number"},
      {"not found", TLocalServer::Http("404 Not Found", "2.9.9.9\n"), false, "", "error 404"},
      {"silence", QByteArray(), false, "", "did not answer within"},
      {"a long answer is cut at 1 KB", TLocalServer::Http("200 OK", "2.1\n" + QByteArray(200000, 'x')), true, "",
       ""},
  };
  for (const TCase &c : cases) {
    for (const bool automatic : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (automatic ? " (automatic)" : " (manual)"));
      Ui().Reset();
      opened.clear();
      TLocalServer server(c.answer);
      Configure(server.Address());
      // Only a newer version shows the flavor dialog; choosing Full opens download.php without
      // &nodata.
      if (c.newer)
        Ui().dialogScripts.push_back([](QDialog *aDlg) {
          EXPECT_EQ(aDlg->windowTitle(), "Which Flavor?");
          return TdlgWhichFlavor::FullResult;
        });
      EXPECT_EQ(check->UpdateCheck(automatic), c.newer);
      EXPECT_EQ(server.requests, QStringList{"GET /php/current_version.php?item=123456789012345 HTTP/1.1"});
      // Quiet: automatic checks show nothing, and manual checks show nothing for "newer" and the
      // long answer.
      const bool quiet = automatic || (!*c.manualInfo && !*c.manualError);
      EXPECT_EQ(Ui().infos, quiet || !*c.manualInfo ? QStringList() : QStringList{c.manualInfo});
      if (quiet || !*c.manualError) {
        EXPECT_TRUE(Ui().errors.isEmpty()) << Ui().errors.join('\n').toStdString();
      } else {
        ASSERT_EQ(Ui().errors.size(), 1);
        EXPECT_TRUE(Ui().errors[0].contains(c.manualError)) << Ui().errors[0].toStdString();
      }
      EXPECT_EQ(opened, c.newer ? QStringList{server.Address() + "/php/download.php?item=123456789012345"}
                                : QStringList());
      // The last check date is set to today in every case, including silence and errors.
      EXPECT_EQ(kitchen.sys.fetchSysDataDate(vlk::sysdata::kSystem, vlk::sysdata::kUpdateLastCheck),
                QDate::currentDate());
    }
  }
}

TEST_F(UpdateCheckTest, PartialDownloadAndCancel) {
  for (const int choice : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
    Ui().Reset();
    opened.clear();
    TLocalServer server(TLocalServer::Http("200 OK", "3.0\n"));
    // A trailing slash on the server still gives one slash in the addresses opened.
    Configure(server.Address() + "/");
    // Partial (Accepted) opens the download with &nodata=1; Cancel opens nothing, yet the check
    // still reports a newer version.
    Ui().dialogScripts.push_back([choice](QDialog *) { return choice; });
    EXPECT_TRUE(check->UpdateCheck(false));
    EXPECT_EQ(opened, choice == QDialog::Accepted
                          ? QStringList{server.Address() + "/php/download.php?item=123456789012345&nodata=1"}
                          : QStringList());
  }
}

TEST_F(UpdateCheckTest, NothingConfiguredOrNotSecure) {
  // With no server, an automatic check is silent and a manual one says so.
  Configure("", "");
  EXPECT_FALSE(check->UpdateCheck(true));
  EXPECT_TRUE(Ui().infos.isEmpty());
  EXPECT_FALSE(check->UpdateCheck(false));
  EXPECT_EQ(Ui().infos, QStringList{"No update server is configured."});

  // The program itself only asks over HTTPS.
  Ui().Reset();
  TLocalServer server(TLocalServer::Http("200 OK", "9.0\n"));
  Configure(server.Address());
  // With the third option false, the http address is refused before any request reaches the
  // server.
  check->SetDownloadOptions({400, 1024, false});
  EXPECT_FALSE(check->UpdateCheck(false));
  EXPECT_TRUE(server.requests.isEmpty());
  ASSERT_EQ(Ui().errors.size(), 1);
  EXPECT_TRUE(Ui().errors[0].contains("not a secure web address")) << Ui().errors[0].toStdString();
}

TEST(DownloadToFile, ReadsAtMostTheLimit) {
  TLocalServer server(TLocalServer::Http("200 OK", QByteArray(100000, 'a')));
  QByteArray body;
  QString error;
  // The server sends 100000 bytes, but only the first 1024 are kept.
  EXPECT_TRUE(DownloadToFile(QUrl(server.Address() + "/x"), body, error, {2000, 1024, true})) << error.toStdString();
  EXPECT_EQ(body, QByteArray(1024, 'a'));
}

} // namespace
