#include "shell/itemTabContent.h"

#include "model/recipeHtml.h"
#include "model/uiService.h"
#include "model/unitStrUtils.h"
#include "model/unitVLKMessages.h"
#include "model/yieldOverride.h"
#include "shell/tabContent.h"
#include "shell/unitAppConst.h"
#include "shell/unitFormTabs.h"
#include "shell/unitHtmlView.h"
#include "storage/appConfig.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "widgets/waitCursor.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <memory>

using namespace vlk;

namespace {

// The caption of the first field of the item whose text cannot be stored
// as it stands; empty when all can.
QString UnstorableField(const TTolvaneRecipe &aItem) {
  if (HasUnpairedSurrogate(aItem.Title()))
    return QStringLiteral("title");
  if (HasUnpairedSurrogate(aItem.Tolv_ID()))
    return QStringLiteral("Tolv ID");
  if (HasUnpairedSurrogate(aItem.Desc()))
    return QStringLiteral("description");
  if (HasUnpairedSurrogate(aItem.Method().join(QLatin1Char('\n'))))
    return QStringLiteral("method");
  if (HasUnpairedSurrogate(aItem.Notes().join(QLatin1Char('\n'))))
    return QStringLiteral("notes");
  for (int i = 0; i < aItem.Ingredients().Count(); ++i) {
    const TIngredient *l = aItem.Ingredients()[i];
    if (HasUnpairedSurrogate(l->Ingr_Name()) || HasUnpairedSurrogate(l->Ingr_Issue) ||
        HasUnpairedSurrogate(l->Ingr_Process))
      return QStringLiteral("ingredient line %1").arg(i + 1);
  }
  return {};
}

// Template text as lines; an unreadable or missing file gives no lines.
QStringList LoadTextFile(const QString &aFile) {
  QString text, error;
  if (aFile.trimmed().isEmpty() || !ReadHtmlFile(aFile.trimmed(), text, error))
    return {};
  return TextToLines(text);
}

// The folder a page may load files from: its template's folder, else the
// data folder's templates.
QString TemplatesFolderOf(const QString &aTemplateFile) {
  const QString f = aTemplateFile.trimmed();
  if (!f.isEmpty() && QFileInfo(f).isFile())
    return QFileInfo(f).absolutePath() + QLatin1Char('/');
  return ProgramDataDir() + QStringLiteral("Templates/");
}

// Line quantities equal up to the noise of scaling there and back.
bool SameQuantities(const TIngrList &aA, const TIngrList &aB) {
  const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); };
  if (aA.Count() != aB.Count())
    return false;
  for (int i = 0; i < aA.Count(); ++i)
    if (!near(aA[i]->Ingr_WT, aB[i]->Ingr_WT) || !near(aA[i]->Ingr_Msr, aB[i]->Ingr_Msr))
      return false;
  return true;
}

QString Setting(const TDataModules &aModules, const QString &aName) {
  return aModules.dmSystem ? aModules.dmSystem->fetchSetting(sysdata::kSystem, aName) : QString();
}

// The override yield as the options set it; the target is read only when
// the rule is on (a read creates the setting's row).
TYieldOverride OverrideYieldSetting(const TDataModules &aModules) {
  TYieldOverride rule;
  rule.Enabled = aModules.dmSystem && Setting(aModules, sysdata::kOverrideYieldEnabled) == QLatin1String("1");
  if (rule.Enabled)
    rule.Target = aModules.dmSystem->fetchSettingInt(sysdata::kSystem, sysdata::kOverrideYield);
  return rule;
}

class TPlaceholderEditor final : public TRecipeItemEditor {
public:
  explicit TPlaceholderEditor(bool aDocument) {
    setObjectName(aDocument ? QStringLiteral("frmDocEditor") : QStringLiteral("frmRecipeEditor"));
    auto *form = new QFormLayout(this);
    fTitle = new QLineEdit(this);
    fTitle->setObjectName(QStringLiteral("editTitle"));
    fText = new QPlainTextEdit(this);
    fText->setObjectName(QStringLiteral("memoMethod"));
    form->addRow(tr("Title"), fTitle);
    form->addRow(aDocument ? tr("Document") : tr("Method"), fText);
    resize(640, 480);
    connect(fTitle, &QLineEdit::textEdited, this, [this] { SetNeedToSave(true); });
    connect(fText, &QPlainTextEdit::textChanged, this, [this] {
      if (!fLoading)
        SetNeedToSave(true);
    });
  }
  void LoadData(TfrmTabs *, const TTolvaneRecipe &aItem) override {
    fLoading = true;
    fTitle->setText(aItem.Title());
    fText->setPlainText(aItem.Method().join(QLatin1Char('\n')));
    fLoading = false;
    fBaseCaption = aItem.Title();
    SetNeedToSave(false);
    UpdateCaption();
  }
  void FetchData(TTolvaneRecipe &aItem) override {
    aItem.SetTitle(fTitle->text());
    aItem.SetMethod(fText->toPlainText().split(QLatin1Char('\n')));
  }

private:
  bool fLoading = false;
  QLineEdit *fTitle;
  QPlainTextEdit *fText;
};

class TItemTabContent final : public TTabContent {
public:
  TItemTabContent(const TTabRequest &aRequest, bool aDocument, std::shared_ptr<const TItemTabHooks> aHooks,
                  std::unique_ptr<TTolvaneRecipe> aItem)
      : fTabs(aRequest.Tabs), fModules(aRequest.Modules), fDocument(aDocument), fHooks(std::move(aHooks)),
        fItem(std::move(aItem)) {
    fView = new THtmlView(aRequest.Page);
    // Files beside the page's template (a stylesheet, a logo) may be used by it.
    fView->SetTemplatesFolder(TemplatesFolderOf(fItem->TemplateFileName()));
  }
  ~TItemTabContent() override {
    // The editor goes with its tab: it must never outlive the item it edits.
    if (fEditor) {
      fEditor->hide();
      delete fEditor.data();
    }
  }

  QWidget *Widget() const override { return fView; }
  QString Caption() const override {
    QString c;
    if (!fItem->Tolv_ID().trimmed().isEmpty())
      c = fItem->Tolv_ID() + QStringLiteral(" - ");
    c += fItem->Title();
    if (fItem->NeedToSave())
      c += QLatin1Char('*');
    return c;
  }
  QString Title() const override { return fItem->Title(); }
  qint64 StoredID() const override { return fItem->RecipeID() > 0 ? fItem->RecipeID() : 0; }
  bool NeedsSave() const override { return fItem->NeedToSave(); }
  void MarkNeedsSave(bool aValue) override { fItem->SetNeedToSave(aValue); }

  bool Save() override {
    if (!fModules.dmTolvRec)
      return false;
    // Only an open editor's unsaved edits: anything else would overwrite what
    // the item took on since (scaling, a rename) with stale values.
    PullEditorEdits();
    if (const QString field = UnstorableField(*fItem); !field.isEmpty()) {
      Ui().ShowErrorMessage(UnpairedSurrogateMessage(field));
      return false;
    }
    const vlk::TWaitCursor wait;
    return fModules.dmTolvRec->SaveRecipe(*fItem, fItem->CategoryID());
  }
  void Stored() override {
    if (fEditor)
      fEditor->SetNeedToSave(false);
  }
  void Render() override {
    if (fView)
      LoadHtmlIntoBrowser(fView, fItem->generateWebPage(), fItem->Title());
  }
  void SetUseMetric(bool aValue) override { fItem->UseMetric = aValue; }

  QList<int> CommandMessages() const override {
    return {UM_ENABLE_EXPORT_HTML,
            fDocument ? UM_DISABLE_EXPORT_TEXT : UM_ENABLE_EXPORT_TEXT,
            UM_ENABLE_EXPORT_XML,
            fItem->IsNew() || fDocument ? UM_DISABLE_ADJUST : UM_ENABLE_ADJUST,
            fItem->NeedToSave() ? UM_ENABLE_SAVE : UM_DISABLE_SAVE,
            UM_ENABLE_EDIT,
            UM_ENABLE_PRINT,
            UM_ENABLE_PREVIEW};
  }

  void Edit() override {
    if (fEditor) {
      if (fEditor->isVisible()) {
        fEditor->raise();
        fEditor->activateWindow();
        return;
      }
      // A closed editor handed its edits to the tab; a fresh one shows the
      // tab's current item.
      fEditor->deleteLater();
      fEditor = nullptr;
    }
    const TRecipeEditorFactory &factory = fDocument ? fHooks->DocumentEditor : fHooks->RecipeEditor;
    TRecipeItemEditor *e = factory ? factory() : CreatePlaceholderEditor(fDocument);
    if (!e)
      return;
    fEditor = e;
    e->setAttribute(Qt::WA_DeleteOnClose, false);
    if (fTabs)
      e->addMessageReciever(fTabs);
    e->SetTag(Tag());
    // Loading leaves the editor unchanged without telling the tab "saved":
    // the item may still hold edits of an earlier editor.
    LoadEditorData();
    e->show();
  }
  TItemEditor *Editor() const override { return fEditor; }
  void TakeEditorData() override {
    if (fEditor)
      fEditor->FetchData(*fItem);
  }
  void LoadEditorData() override {
    if (fEditor)
      fEditor->LoadData(fTabs, *fItem);
  }

  bool Adjust(QWidget *aParent, const QString &aTitle) override {
    if (!fHooks->Adjust)
      return false;
    // Scaling starts from the editor's edits and the editor shows the result,
    // so a later save cannot bring back the unscaled values.
    TRecipeItemEditor *e = PullEditorEdits();
    if (!fItem->NeedToSave()) {
      fScaleBase = std::make_unique<TTolvaneRecipe>();
      fScaleBase->Assign(*fItem);
    }
    if (!fHooks->Adjust(aParent, aTitle, *fItem))
      return false;
    const TTolvaneRecipe *base = fScaleBase.get();
    if (base && fItem->NeedToSave() && fItem->Yield() == base->Yield() &&
        fItem->PortionAmt() == base->PortionAmt() && fItem->SameButScaled(*base) &&
        SameQuantities(fItem->Ingredients(), base->Ingredients())) {
      // Back at the stored yield and portion with nothing else changed: the
      // stored quantities exactly (no 100 -> 9 -> 100 noise), nothing to save.
      fItem->Assign(*base);
      if (e)
        e->SetNeedToSave(false);
    }
    ReloadEditor(e);
    return true;
  }
  void Print(bool aPreview) override {
    if (!fView)
      return;
    if (aPreview)
      PreviewBrowser(fView);
    else
      PrintBrowserWithDialog(fView);
  }
  TTolvaneRecipe *Item() const override { return fItem.get(); }

  void BeginClose() override {
    PullEditorEdits();
    if (fEditor)
      fEditor->TabClosing(true);
  }
  void CloseCancelled() override {
    if (fEditor)
      fEditor->TabClosing(false);
  }

  void ItemRenamed(const QString &aTolvID, const QString &aTitle, bool aTolvIDShown) override {
    // The editor's own edits are kept; the new name is already stored.
    TRecipeItemEditor *e = PullEditorEdits();
    const bool changed = fItem->NeedToSave();
    fItem->SetTitle(aTitle);
    if (aTolvIDShown)
      fItem->SetTolv_ID(aTolvID);
    fItem->SetNeedToSave(changed);
    ReloadEditor(e);
  }
  bool ItemMoved(qint64 aNewParent) override {
    if (fItem->CategoryID() == aNewParent)
      return false;
    TRecipeItemEditor *e = PullEditorEdits();
    const bool changed = fItem->NeedToSave();
    fItem->SetCategoryID(int(aNewParent));
    if (fModules.dmTolvRec)
      fItem->SetCategoryName(fModules.dmTolvRec->CategoryNameByID(aNewParent, aNewParent));
    fItem->SetNeedToSave(changed);
    ReloadEditor(e);
    return true;
  }

protected:
  void TagChanged() override {
    if (fEditor)
      fEditor->SetTag(Tag());
  }

private:
  // The editor while it is open; a closed one handed its edits to the tab
  // when it closed and is stale since.
  TRecipeItemEditor *OpenEditor() const { return fEditor && fEditor->isVisible() ? fEditor.data() : nullptr; }
  // Edits still only in the open editor go into the item first.
  TRecipeItemEditor *PullEditorEdits() {
    TRecipeItemEditor *e = OpenEditor();
    if (e && e->NeedToSave())
      e->FetchData(*fItem);
    return e;
  }
  // After the item changed outside it, the open editor shows the item again
  // and stays marked while the tab is unsaved.
  void ReloadEditor(TRecipeItemEditor *aEditor) {
    if (!aEditor)
      return;
    aEditor->LoadData(fTabs, *fItem);
    if (fItem->NeedToSave())
      aEditor->SetNeedToSave(true);
  }

  QPointer<TfrmTabs> fTabs;
  TDataModules fModules;
  bool fDocument;
  std::shared_ptr<const TItemTabHooks> fHooks;
  std::unique_ptr<TTolvaneRecipe> fItem;
  // The item as stored, kept while only scaling changed it: scaling back to
  // its yield and portion restores it exactly and leaves nothing to save.
  std::unique_ptr<TTolvaneRecipe> fScaleBase;
  QPointer<THtmlView> fView;
  QPointer<TRecipeItemEditor> fEditor;
};

std::unique_ptr<TTabContent> MakeItemContent(const TTabRequest &aRequest, bool aDocument,
                                             const std::shared_ptr<const TItemTabHooks> &aHooks) {
  const TDataModules &m = aRequest.Modules;
  auto item = std::make_unique<TTolvaneRecipe>();
  item->UseMetric = aRequest.UseMetric;
  if (aRequest.ID <= 0) {
    item->SetCategoryID(aRequest.CategoryID);
    if (m.dmTolvRec)
      item->SetCategoryName(m.dmTolvRec->CategoryNameByID(aRequest.CategoryID, aRequest.CategoryID));
    if (aDocument) {
      item->SetRecipeType(rtDocument);
      item->SetTitle(QStringLiteral("New Document ") + QString::number(aRequest.NewNumber));
      item->SetMethod(LoadTextFile(Setting(m, sysdata::kDocumentTemplate)));
    } else {
      item->SetRecipeType(rtRecipe);
      item->SetTitle(QStringLiteral("New Recipe ") + QString::number(aRequest.NewNumber));
    }
    item->SetNeedToSave(false);
  } else if (!m.dmTolvRec || !m.dmTolvRec->FetchRecipe(*item, aRequest.ID)) {
    return nullptr;
  }
  item->MsgReceiver = aRequest.Tabs;
  if (!aDocument) {
    if (const QString error = OverrideYieldSetting(m).ApplyTo(*item); !error.isEmpty())
      Ui().ShowErrorMessage(error);
    item->LoadTemplate(Setting(m, sysdata::kRecipeTemplate));
  }
  return std::make_unique<TItemTabContent>(aRequest, aDocument, aHooks, std::move(item));
}

} // namespace

TRecipeItemEditor *CreatePlaceholderEditor(bool aDocument) { return new TPlaceholderEditor(aDocument); }

void RegisterItemTabKinds(TItemTabHooks aHooks) {
  const auto hooks = std::make_shared<const TItemTabHooks>(std::move(aHooks));
  struct TItemKind {
    int Kind;
    bool Document;
    qint64 TagBase, NewTagOffset;
    int NodeKind, Image;
  };
  static constexpr TItemKind kKinds[] = {
      {TAB_RECIPE_ID, false, TAG_RECIPE, NEW_TAG_RECIPE, rtRecipe, IMG_RECIPE},
      {TAB_DOCUMENT_ID, true, TAG_DOCUMENT, NEW_TAG_DOCUMENT, rtDocument, IMG_DOCUMENT},
  };
  for (const TItemKind &k : kKinds) {
    TTabKind kind;
    kind.Make = [hooks, document = k.Document](const TTabRequest &r) { return MakeItemContent(r, document, hooks); };
    kind.TagBase = k.TagBase;
    kind.NewTagOffset = k.NewTagOffset;
    kind.NodeKind = k.NodeKind;
    kind.Image = k.Image;
    RegisterTabKind(k.Kind, std::move(kind));
  }
}
