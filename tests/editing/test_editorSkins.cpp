// Open editor windows follow a skin change: the application's colours, their
// panes' LayoutControlColor, and the preview page's surroundings.
#include "recipeEditingTestUtil.h"
#include "editing/unitFormDocEditor.h"
#include "editing/unitFormRecipeEditor.h"
#include "shell/skinLook.h"
#include "shell/unitHtmlView.h"
#include "widgets/skinController.h"

#include <QFile>
#include <QLineEdit>
#include <QSplitter>
#include <QTest>
#include <QWebEnginePage>
#include <gtest/gtest.h>

namespace {

// Reads a skin shipped in the Qt resources. A missing file gives an empty array, which is expected
// to make the skin assertions below fail.
QByteArray Shipped(const char *aName) {
  QFile f(QStringLiteral(":/skins/%1.skinres").arg(QLatin1String(aName)));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The document editor is built with empty data modules because only its look is checked.
TEST(EditorSkins, ApplyingTheDarkSkinRecoloursOpenEditors) {
  recipeedit::TFakeCatalogue catalogue;
  TfrmRecipeEditor recipe(&catalogue, nullptr);
  TfrmDocEditor doc({});
  recipe.show();
  doc.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&recipe));
  // The base colour before any skin is applied, kept so the test can check it comes back later.
  const QColor lightBase = recipe.editTolvID->palette().color(QPalette::Base);

  // The skin is parsed on its own to learn the colours expected once ApplySkinData has applied it.
  const auto look = SkinLookFromData(Shipped("Dark"));
  ASSERT_TRUE(look);
  ASSERT_TRUE(ApplySkinData("Dark", Shipped("Dark")));
  const QColor layout = look->LayoutControlColor;
  const QColor base = look->Palette.color(QPalette::Base);
  // If the dark base matched the light one, the checks below would pass without proving anything.
  ASSERT_NE(base, lightBase);
  for (QWidget *field : {static_cast<QWidget *>(recipe.editTolvID), static_cast<QWidget *>(doc.edTolvID)})
    EXPECT_EQ(field->palette().color(QPalette::Base), base) << field->window()->objectName().toStdString();
  for (QWidget *w : {static_cast<QWidget *>(&recipe), static_cast<QWidget *>(recipe.splitterBase), recipe.pnlLeft,
                     recipe.pnlRight, static_cast<QWidget *>(&doc), static_cast<QWidget *>(doc.splitterBase),
                     doc.pnlLeft, doc.pnlRight})
    EXPECT_EQ(w->palette().color(QPalette::Window), layout) << w->objectName().toStdString();
  // The preview page's background follows the skin's layout colour as well.
  EXPECT_EQ(doc.WebBrowser->page()->backgroundColor(), layout);

  // Back to the platform look: the panes follow the application again.
  vlk::TSkinController::Instance().Clear();
  EXPECT_EQ(recipe.editTolvID->palette().color(QPalette::Base), lightBase);
  EXPECT_NE(recipe.pnlLeft->palette().color(QPalette::Window), layout);
  EXPECT_EQ(doc.WebBrowser->page()->backgroundColor(), QColor(Qt::white));
}

} // namespace
