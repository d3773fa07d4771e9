// Skins in the running program: the shipped looks, the theme selector,
// applying at once, the stored choice, and a skins file that fails.
#include "scopedEnv.h"
#include "scriptedUi.h"
#include "shell/skinLook.h"
#include "shell/unitFormMainRibbon.h"
#include "shell/unitFormTabs.h"
#include "storage/appConfig.h"
#include "storage/datamoduleSkins.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "widgets/skinController.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// WCAG contrast ratio of two colours.
double Contrast(const QColor &a, const QColor &b) {
  const auto lum = [](const QColor &c) {
    const auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
  };
  const double x = lum(a), y = lum(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QByteArray Shipped(const QString &aName) {
  QFile f(QStringLiteral(":/skins/") + aName + QStringLiteral(".skinres"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every shipped skin reads, and its text is readable on its surfaces.
TEST(ShippedSkins, ReadAndReadable) {
  const QStringList names = QDir(":/skins").entryList({"*.skinres"}, QDir::Files, QDir::Name);
  ASSERT_EQ(names, QStringList({"Blue.skinres", "Dark.skinres", "HighContrast.skinres", "Terracotta.skinres"}));
  for (QString name : names) {
    name.chop(8);
    SCOPED_TRACE(name.toStdString());
    for (const char *icon : {"_icon_16x16.png", "_icon_48x48.png"})
      EXPECT_FALSE(QPixmap(":/skins/" + name + icon).isNull()) << icon;
    QString why;
    const auto look = SkinLookFromData(Shipped(name), &why);
    ASSERT_TRUE(look) << why.toStdString();
    const QPalette &p = look->Palette;
    const double minimum = name == "HighContrast" ? 7.0 : 4.5;
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::Text, QPalette::Base},          {QPalette::WindowText, QPalette::Window},
        {QPalette::ButtonText, QPalette::Button},  {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase}};
    for (const auto &[fg, bg] : pairs)
      EXPECT_GE(Contrast(p.color(fg), p.color(bg)), minimum) << fg << " on " << bg;
    EXPECT_GE(Contrast(p.color(QPalette::WindowText), look->LayoutControlColor), minimum);
  }
  // A broken resource changes nothing.
  const QPalette before = QApplication::palette();
  QString why;
  EXPECT_FALSE(ApplySkinData("Broken", "[Skin]\nLayoutControlColor=#fff\n[Palette]\nWindow=nocolour\n", &why));
  EXPECT_TRUE(why.contains("Window")) << why.toStdString();
  EXPECT_FALSE(ApplySkinData("Broken", "[Skin]\nLayoutControlColor=#fff\n[Palette]\nWindowShade=#000\n", &why));
  EXPECT_FALSE(vlk::TSkinController::Instance().Active());
  EXPECT_EQ(QApplication::palette(), before);
}

class SkinsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    env.PointProgramInto(root.path());
    tolvtest::TScriptedUi::Instance().Reset();
  }
  void TearDown() override {
    window.reset();
    vlk::TSkinController::Instance().Clear();
  }
  void Start() {
    window.reset();
    skins = std::make_unique<vlk::TdmSkins>();
    sys = std::make_unique<vlk::TdmSystem>();
    rec = std::make_unique<vlk::TdmTolvRec>();
    window = std::make_unique<TfrmMainRibbon>(TDataModules{skins.get(), sys.get(), rec.get()});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void Stop() {
    window.reset();
    rec.reset();
    sys.reset();
    skins.reset();
  }
  QString Data(const char *aFile) const { return root.filePath("pdd/Data/") + aFile; }
  QString StoredSkin() {
    vlk::TdmSystem check;
    check.SetDatabaseFile(Data("appsys.db"));
    check.SetPassword(vlk::DatabaseKey());
    EXPECT_EQ(check.OpenDatabase(), 0);
    return check.fetchSysDataValue(vlk::sysdata::kSystem, vlk::sysdata::kSkin, "", false);
  }
  QColor DarkLayoutColour() const { return SkinLookFromData(Shipped("Dark"))->LayoutControlColor; }

  QTemporaryDir root;
  tolvtest::TScopedEnv env;
  std::unique_ptr<vlk::TdmSkins> skins;
  std::unique_ptr<vlk::TdmSystem> sys;
  std::unique_ptr<vlk::TdmTolvRec> rec;
  std::unique_ptr<TfrmMainRibbon> window;
};

TEST_F(SkinsTest, ChoosingASkinAppliesItAtOnceAndTheNextStartUsesIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  QComboBox *cb = window->cbTheme;
  ASSERT_EQ(cb->count(), 4);
  EXPECT_EQ(cb->itemText(2), "High Contrast");
  for (int i = 0; i < cb->count(); ++i)
    EXPECT_FALSE(cb->itemIcon(i).isNull()) << i;
  // The default skin is active from the start.
  EXPECT_EQ(cb->currentText(), "Blue");
  EXPECT_EQ(vlk::TSkinController::Instance().Name(), "Blue");

  cb->setCurrentIndex(cb->findText("Dark"));
  const QColor dark = DarkLayoutColour();
  EXPECT_EQ(vlk::TSkinController::Instance().Name(), "Dark");
  EXPECT_EQ(window->SkinName(), "Dark");
  EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
  for (QWidget *w : {static_cast<QWidget *>(window->splitterMain), window->pnlClient,
                     static_cast<QWidget *>(window->Tabs())})
    EXPECT_EQ(w->palette().color(QPalette::Window), dark) << w->objectName().toStdString();
  Stop();
  EXPECT_EQ(StoredSkin(), "Dark");
  EXPECT_FALSE(vlk::TSkinController::Instance().Active());

  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(vlk::TSkinController::Instance().Name(), "Dark");
  EXPECT_EQ(window->cbTheme->currentText(), "Dark");
  EXPECT_EQ(window->pnlClient->palette().color(QPalette::Window), dark);
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors.isEmpty());
}

TEST_F(SkinsTest, AStoredHiddenSkinIsNeitherListedNorApplied) {
  ASSERT_NO_FATAL_FAILURE(Start());
  window->cbTheme->setCurrentIndex(window->cbTheme->findText("Dark"));
  Stop();
  {
    vlk::TdmSkins edit;
    edit.SetDatabaseFile(Data("skins.db"));
    edit.SetPassword(vlk::SkinsKey());
    ASSERT_EQ(edit.OpenDatabase(), 0);
    ASSERT_TRUE(edit.ExecQuery("UPDATE [skins] SET [skins_visible] = 0 WHERE [skins_name] = 'Dark'"));
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(window->cbTheme->count(), 3);
  EXPECT_EQ(window->cbTheme->findText("Dark"), -1);
  EXPECT_FALSE(vlk::TSkinController::Instance().Active());
  EXPECT_TRUE(tolvtest::TScriptedUi::Instance().errors.isEmpty());
}

// A skins file that fails only costs the theme selector, at the start and
// when switching; the look in use stays.
TEST_F(SkinsTest, AFailingSkinsFileOnlyHidesTheSelector) {
  ASSERT_NO_FATAL_FAILURE(Start());
  QComboBox *cb = window->cbTheme;
  cb->setCurrentIndex(cb->findText("Terracotta"));
  ASSERT_EQ(vlk::TSkinController::Instance().Name(), "Terracotta");
  {
    vlk::TdmSkins other;
    other.SetDatabaseFile(Data("skins.db"));
    other.SetPassword(vlk::SkinsKey());
    ASSERT_EQ(other.OpenDatabase(), 0);
    ASSERT_TRUE(other.ExecQuery("DROP TABLE [skins]"));
  }
  cb->setCurrentIndex(cb->findText("Dark"));
  EXPECT_TRUE(cb->isHidden());
  EXPECT_FALSE(window->WeGotSkins);
  EXPECT_EQ(vlk::TSkinController::Instance().Name(), "Terracotta");
  EXPECT_FALSE(tolvtest::TScriptedUi::Instance().errors.isEmpty());
  EXPECT_TRUE(window->DatabasesOpen);
  Stop();

  // Not ours at all: told, left as it is, the rest of the start goes on.
  QFile bad(Data("skins.db"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
  bad.write(QByteArray(4096, 'x'));
  bad.close();
  tolvtest::TScriptedUi::Instance().Reset();
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_TRUE(window->DatabasesOpen);
  EXPECT_TRUE(window->cbTheme->isHidden());
  EXPECT_FALSE(tolvtest::TScriptedUi::Instance().errors.isEmpty());
  EXPECT_FALSE(vlk::TSkinController::Instance().Active());
  Stop();
  EXPECT_EQ(QFileInfo(Data("skins.db")).size(), 4096);
}

} // namespace
