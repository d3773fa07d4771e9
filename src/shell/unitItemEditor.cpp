#include "shell/unitItemEditor.h"

#include "model/unitVLKMessages.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

void TItemEditor::SetNeedToSave(bool aValue) {
  if (aValue == fNeedToSave)
    return;
  fNeedToSave = aValue;
  UpdateCaption();
  SendMsgToReceivers(aValue ? vlk::WM_RECIPE_NEED_TO_SAVE : vlk::WM_RECIPE_SAVED, fTag, 0);
}

void TItemEditor::UpdateCaption() {
  setWindowTitle(fBaseCaption + (fNeedToSave ? QStringLiteral("*") : QString()));
}

namespace {

class TPlaceholderEditor final : public TItemEditor {
public:
  explicit TPlaceholderEditor(int aKind) : fKind(aKind) {
    setObjectName(aKind == 2 ? QStringLiteral("frmDocEditor") : QStringLiteral("frmRecipeEditor"));
    auto *form = new QFormLayout(this);
    fTitle = new QLineEdit(this);
    fTitle->setObjectName(QStringLiteral("editTitle"));
    fText = new QPlainTextEdit(this);
    fText->setObjectName(QStringLiteral("memoMethod"));
    form->addRow(tr("Title"), fTitle);
    form->addRow(aKind == 2 ? tr("Document") : tr("Method"), fText);
    resize(640, 480);
    connect(fTitle, &QLineEdit::textEdited, this, [this] { SetNeedToSave(true); });
    connect(fText, &QPlainTextEdit::textChanged, this, [this] {
      if (!fLoading)
        SetNeedToSave(true);
    });
  }
  void LoadData(TfrmTabs *, const vlk::TTolvaneRecipe &aItem) override {
    fLoading = true;
    fTitle->setText(aItem.Title());
    fText->setPlainText(aItem.Method().join(QLatin1Char('\n')));
    fLoading = false;
    fBaseCaption = aItem.Title();
    SetNeedToSave(false);
    UpdateCaption();
  }
  void FetchData(vlk::TTolvaneRecipe &aItem) override {
    aItem.SetTitle(fTitle->text());
    aItem.SetMethod(fText->toPlainText().split(QLatin1Char('\n')));
  }

private:
  int fKind;
  bool fLoading = false;
  QLineEdit *fTitle;
  QPlainTextEdit *fText;
};

} // namespace

TItemEditor *CreatePlaceholderEditor(int aKind) {
  return (aKind == 1 || aKind == 2) ? new TPlaceholderEditor(aKind) : nullptr;
}

namespace {
TEditorFactory &FactorySlot() {
  static TEditorFactory f;
  return f;
}
TAdjustRunner &AdjustSlot() {
  static TAdjustRunner r;
  return r;
}
} // namespace

void RegisterEditorFactory(TEditorFactory aFactory) { FactorySlot() = std::move(aFactory); }

TEditorFactory EditorFactory() { return FactorySlot() ? FactorySlot() : TEditorFactory(CreatePlaceholderEditor); }

void RegisterAdjustRunner(TAdjustRunner aRunner) { AdjustSlot() = std::move(aRunner); }

TAdjustRunner AdjustRunner() { return AdjustSlot(); }
