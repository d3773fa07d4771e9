// A double-click on an exported file: the main program is started (or handed
// the file) and asks before it imports.
#include "cliTestKitchen.h"

#include "exchange/ui/exchangeCommands.h"
#include "scriptedUi.h"
#include "shell/unitFormCategoryList.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace clitest;

namespace {

// The bread of the kitchen exported as an exchange file, and the modules it
// is offered to.
class OpenFiles : public CliKitchen {
protected:
  void SetUp() override {
    CliKitchen::SetUp();
    ASSERT_TRUE(out.isValid());
    ASSERT_EQ(Tolv({"export", "Kitchen/Breads", "--xml", "-o", out.path()}).Code, 0);
    file = out.filePath("B-7-RyeBread.xml");
    ui.Reset();
  }
  QTemporaryDir out;
  QString file;
  tolvtest::TScriptedUi &ui = tolvtest::TScriptedUi::Instance();
  const TDataModules modules{nullptr, &k.sys, &k.rec};
};

TEST_F(OpenFiles, AnExchangeFileOnTheCommandLineIsImportedOnlyAfterTheUserAgrees) {
  // Nothing that is not an exchange file is asked about.
  OfferImportOfFiles(nullptr, nullptr, modules, {out.filePath("missing.xml"), "--some-option", out.path()});
  EXPECT_TRUE(ui.questions.isEmpty());

  ui.answers.push_back(vlk::TModalResult::No);
  OfferImportOfFiles(nullptr, nullptr, modules, {file});
  ASSERT_EQ(ui.questions.size(), 1);
  EXPECT_TRUE(ui.questions[0].contains("B-7-RyeBread.xml")) << ui.questions[0].toStdString();
  EXPECT_EQ(ui.questionDefaults[0], vlk::TModalResult::No);
  EXPECT_EQ(ChildCount(soups), 3);

  ui.answers.push_back(vlk::TModalResult::Yes);
  ui.dialogScripts.push_back([this](QDialog *d) {
    auto *picker = qobject_cast<TfrmCategoryList *>(d);
    EXPECT_NE(picker, nullptr);
    if (!picker || !picker->FocusID(soups))
      return 0;
    picker->Done();
    return 1;
  });
  OfferImportOfFiles(nullptr, nullptr, modules, {file});
  EXPECT_EQ(ChildCount(soups), 4);
  EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join('\n').toStdString();
}

// A file handed over while a backup has the database closed waits for it to
// open again instead of being asked about (and imported) into a closed file.
TEST_F(OpenFiles, AFileHandedOverDuringABackupIsOfferedOnceTheDatabaseIsBack) {
  QWidget window;
  k.rec.SetRestoring(true);
  k.rec.CloseDatabase();
  OfferImportOfFiles(&window, nullptr, modules, {file});
  QTest::qWait(700);
  EXPECT_TRUE(ui.questions.isEmpty());
  ASSERT_EQ(k.rec.OpenDatabase(), 0);
  k.rec.SetRestoring(false);
  ui.answers.push_back(vlk::TModalResult::No);
  for (int waited = 0; ui.questions.isEmpty() && waited < 3000; waited += 50)
    QTest::qWait(50);
  EXPECT_EQ(ui.questions.size(), 1);
  EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join('\n').toStdString();
}

} // namespace
