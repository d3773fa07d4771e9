#pragma once
// Helpers of the recipe editing tests: a catalogue in memory, dialog
// scripts and access to the named widgets.
#include "editing/editingCatalogue.h"
#include "qstringPrint.h"
#include "scriptedUi.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>


namespace recipeedit {

inline tolvtest::TScriptedUi &ScriptUi() { return tolvtest::TScriptedUi::Instance(); }

// The ingredient catalogue and category list of a test.
class TFakeCatalogue final : public TEditingCatalogue {
public:
  QVector<TCatalogueIngredient> ingredients{{11, QStringLiteral("Flour")}, {12, QStringLiteral("Salt")},
                                            {13, QStringLiteral("Sugar")}};
  QVector<TCategoryEntry> categories{{1, 0, QStringLiteral("Breads")},
                                     {5, 1, QStringLiteral("Rolls")},
                                     {4, 0, QStringLiteral("Soups")}};
  qint64 nextID = 77;
  QStringList inserted;

  QVector<TCatalogueIngredient> Ingredients() override { return ingredients; }
  qint64 InsertIngredient(const QString &aName) override {
    inserted << aName;
    ingredients.push_back({nextID, aName});
    return nextID++;
  }
  QVector<TCategoryEntry> Categories() override { return categories; }
};

// Scripts the next modal dialog: the script works on the dialog as the user
// would (the dialog is not shown); the dialog's result is returned.
template <class T>
void ScriptDialog(std::function<void(T &)> aScript) {
  ScriptUi().dialogScripts.push_back([aScript](QDialog *aDialog) {
    auto *d = qobject_cast<T *>(aDialog);
    EXPECT_NE(d, nullptr) << "unexpected dialog " << aDialog->metaObject()->className();
    if (!d)
      return 0;
    d->setResult(0);
    aScript(*d);
    return d->result();
  });
}

inline void Click(QWidget *aParent, const char *aButton) {
  auto *b = aParent->findChild<QPushButton *>(QString::fromLatin1(aButton));
  ASSERT_NE(b, nullptr) << aButton;
  b->click();
}

} // namespace recipeedit
