#include "shell/unitFormTabs.h"

#include "storage/appConfig.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "model/recipeHtml.h"
#include "shell/unitCustomDialogs.h"
#include "shell/unitHtmlView.h"
#include "shell/unitRibbon.h"
#include "model/unitStrUtils.h"
#include "model/unitVLKMessages.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

using namespace vlk;

namespace {

// The caption of the first field of the item whose text cannot be stored
// as it stands; empty when all can.
QString UnstorableField(const vlk::TTolvaneRecipe &aItem) {
  using vlk::HasUnpairedSurrogate;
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
    const vlk::TIngredient *l = aItem.Ingredients()[i];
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
  return vlk::ProgramDataDir() + QStringLiteral("Templates/");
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

} // namespace

TTabPage::TTabPage(qint64 aTag, int aKind, QWidget *aParent) : QWidget(aParent), Tag(aTag), Kind(aKind) {
  auto *l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
}

TTabPage::~TTabPage() = default;

TfrmTabs::TfrmTabs(const TDataModules &aModules, QWidget *aParent)
    : TVLKBaseForm(aParent), fModules(aModules) {
  setObjectName(QStringLiteral("frmTabs"));
  auto *l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  pcMain->setTabsClosable(true);
  pcMain->setMovable(true);
  pcMain->setDocumentMode(true);
  pcMain->setUsesScrollButtons(true);
  // A drop-down to go to any tab.
  auto *goTo = new QToolButton(pcMain);
  goTo->setArrowType(Qt::DownArrow);
  goTo->setAutoRaise(true);
  goTo->setPopupMode(QToolButton::InstantPopup);
  auto *menu = new QMenu(goTo);
  goTo->setMenu(menu);
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    for (int i = 0; i < pcMain->count(); ++i)
      menu->addAction(pcMain->tabIcon(i), pcMain->tabText(i), this, [this, i] { pcMain->setCurrentIndex(i); });
  });
  pcMain->setCornerWidget(goTo, Qt::TopRightCorner);
  l->addWidget(pcMain);
  connect(pcMain, &QTabWidget::tabCloseRequested, this, [this](int i) {
    if (pcMainCanCloseEx(i))
      RemoveTab(i);
    RefreshScreen();
  });
  connect(pcMain, &QTabWidget::currentChanged, this, [this](int) { pcMainChange(); });
}

TfrmTabs::~TfrmTabs() {
  for (auto &e : fEditors)
    delete e.data();
}

QString TfrmTabs::Setting(const QString &aName) {
  return fModules.dmSystem ? fModules.dmSystem->fetchSetting(sysdata::kSystem, aName) : QString();
}

int TfrmTabs::TabCount() const { return pcMain->count(); }

TTabPage *TfrmTabs::Page(int aIndex) const {
  return qobject_cast<TTabPage *>(pcMain->widget(aIndex));
}

int TfrmTabs::ActiveIndex() const { return pcMain->currentIndex(); }

// Tab texts treat "&" as a shortcut mark; captions are shown as typed.
QString TfrmTabs::TabCaption(int aIndex) const {
  return pcMain->tabText(aIndex).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void TfrmTabs::SetTabCaption(int aIndex, const QString &aCaption) {
  pcMain->setTabText(aIndex, QString(aCaption).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

int TfrmTabs::TabIDByTag(qint64 aTag) const {
  for (int i = 0; i < pcMain->count(); ++i)
    if (Page(i) && Page(i)->Tag == aTag)
      return i;
  return -1;
}

TTolvaneRecipe *TfrmTabs::TabRecipe(int aIndex) const {
  TTabPage *p = Page(aIndex);
  return p ? p->Item.get() : nullptr;
}

bool TfrmTabs::TabNeedsToSave(int aIndex) const {
  const TTabPage *p = Page(aIndex);
  if (!p)
    return false;
  if (p->Kind == TAB_RECIPE_ID || p->Kind == TAB_DOCUMENT_ID)
    return p->Item && p->Item->NeedToSave();
  return false; // meal editors report their own flag once they exist
}

bool TfrmTabs::AnyTabNeedToSave() const {
  for (int i = 0; i < pcMain->count(); ++i)
    if (TabNeedsToSave(i))
      return true;
  return false;
}

TItemEditor *TfrmTabs::EditorByTag(qint64 aTag) const {
  for (const auto &e : fEditors)
    if (e && e->Tag() == aTag)
      return e.data();
  return nullptr;
}

TItemEditor *TfrmTabs::OpenEditorByTag(qint64 aTag) const {
  TItemEditor *e = EditorByTag(aTag);
  return e && e->isVisible() ? e : nullptr;
}

TItemEditor *TfrmTabs::PullEditorEdits(TTabPage *aPage) {
  TItemEditor *e = aPage ? OpenEditorByTag(aPage->Tag) : nullptr;
  if (e && aPage->Item && e->NeedToSave())
    e->FetchData(*aPage->Item);
  return e;
}

void TfrmTabs::ReloadEditor(TTabPage *aPage, TItemEditor *aEditor) {
  if (!aEditor || !aPage->Item)
    return;
  aEditor->LoadData(this, *aPage->Item);
  if (aPage->Item->NeedToSave())
    aEditor->SetNeedToSave(true);
}

int TfrmTabs::ResolveIndex(qint64 aTabID) const {
  if (aTabID < 0)
    return pcMain->currentIndex();
  if (aTabID > TAG_FIRST - 1)
    return TabIDByTag(aTabID);
  return aTabID < pcMain->count() ? int(aTabID) : -1;
}

qint64 TfrmTabs::NewItemTag(int aKind) {
  // S + counter + offset: never the tag of an item with an id up to S + 5000.
  const qint64 s = fModules.dmTolvRec ? fModules.dmTolvRec->FetchLastSequenceID(QStringLiteral("recipe")) : 0;
  switch (aKind) {
  case TAB_RECIPE_ID: return s + RecipeCount + 900005001;
  case TAB_DOCUMENT_ID: return s + DocCount + 910006001;
  case TAB_SEARCH_ID: return s + SearchCount + 940007001;
  case TAB_MENU_ID: return s + MenuCount + 950008001;
  case TAB_MENUEVENT_ID: return s + MenuCount + 970008001;
  default: return TAG_CALENDAR;
  }
}

QString TfrmTabs::ItemCaption(const TTolvaneRecipe &aItem) const {
  QString c;
  if (!aItem.Tolv_ID().trimmed().isEmpty())
    c = aItem.Tolv_ID() + QStringLiteral(" - ");
  c += aItem.Title();
  if (aItem.NeedToSave())
    c += QLatin1Char('*');
  return c;
}

int TfrmTabs::NewTab(QObject *, int aTabType, qint64 aRecipeID, qint64 aCategoryID, const QString &,
                     bool aSetActive, qint64) {
  if (aTabType < 0 || aTabType > TAB_MENUEVENT_ID)
    return -1;
  // Search, meal and calendar tabs get their forms with their own windows.
  if (!Supports(aTabType))
    return -1;
  const bool isNew = aRecipeID <= 0;
  const qint64 base = aTabType == TAB_RECIPE_ID ? TAG_RECIPE : TAG_DOCUMENT;
  qint64 tag = 0;
  if (!isNew) {
    tag = base + aRecipeID;
    const int found = TabIDByTag(tag);
    if (found >= 0) {
      if (aSetActive)
        pcMain->setCurrentIndex(found);
      return found;
    }
  } else {
    tag = NewItemTag(aTabType);
  }

  auto item = std::make_unique<TTolvaneRecipe>();
  item->UseMetric = fUseMetric;
  if (isNew) {
    item->SetCategoryID(int(aCategoryID));
    if (fModules.dmTolvRec)
      item->SetCategoryName(fModules.dmTolvRec->CategoryNameByID(aCategoryID, aCategoryID));
    if (aTabType == TAB_RECIPE_ID) {
      ++RecipeCount;
      item->SetRecipeType(1);
      item->SetTitle(QStringLiteral("New Recipe ") + QString::number(RecipeCount));
    } else {
      ++DocCount;
      item->SetRecipeType(2);
      item->SetTitle(QStringLiteral("New Document ") + QString::number(DocCount));
      item->SetMethod(LoadTextFile(Setting(sysdata::kDocumentTemplate)));
    }
    item->SetNeedToSave(false);
  } else {
    if (!fModules.dmTolvRec || !fModules.dmTolvRec->FetchRecipe(*item, aRecipeID))
      return -1;
  }
  item->MsgReceiver = this;
  if (aTabType == TAB_RECIPE_ID) {
    if (Setting(sysdata::kOverrideYieldEnabled) == QLatin1String("1")) {
      const int whole = int(std::trunc(item->Yield()));
      const int target = fModules.dmSystem->fetchSettingInt(sysdata::kSystem, sysdata::kOverrideYield);
      // A recipe without a yield has nothing to scale from: shown as stored.
      if (item->Yield() > 0.0 && (whole == 0 || whole == 100) && target != 100 && target > 0) {
        try {
          item->AdjustYield(target);
        } catch (const std::exception &e) {
          ShowErrorMessage(QString::fromUtf8(e.what()));
        }
        item->SetNeedToSave(false);
      }
    }
    item->LoadTemplate(Setting(sysdata::kRecipeTemplate));
  }

  auto *page = new TTabPage(tag, aTabType, pcMain);
  page->View = new THtmlView(page);
  // Files beside the page's template (a stylesheet, a logo) may be used by it.
  page->View->SetTemplatesFolder(TemplatesFolderOf(item->TemplateFileName()));
  page->layout()->addWidget(page->View);
  page->Item = std::move(item);
  const int image = aTabType == TAB_RECIPE_ID ? IMG_RECIPE : IMG_DOCUMENT;
  const int index = pcMain->addTab(page, TImageList::Icon(image), QString());
  SetTabCaption(index, ItemCaption(*page->Item));
  RefreshView(page->View, page->Item.get());
  if (aSetActive)
    pcMain->setCurrentIndex(index);
  pcMainChange();
  if (isNew) {
    pcMain->setCurrentIndex(index);
    Edit();
  }
  return index;
}

void TfrmTabs::RefreshView(THtmlView *aBrowser, TTolvaneRecipe *aRecipe) {
  if (aBrowser && aRecipe)
    LoadHtmlIntoBrowser(aBrowser, aRecipe->generateWebPage(), aRecipe->Title());
  RefreshScreen();
}

void TfrmTabs::RefreshView(qint64 aTabID) {
  const int i = ResolveIndex(aTabID);
  TTabPage *p = Page(i);
  if (!p)
    return;
  if (p->Item && p->View) {
    SetTabCaption(i, ItemCaption(*p->Item));
    RefreshView(p->View, p->Item.get());
    return;
  }
  RefreshScreen();
}

void TfrmTabs::pcMainChange() { RefreshScreen(); }

void TfrmTabs::RefreshScreen() {
  const bool visible = pcMain->count() > 0;
  setVisible(visible);
  if (!visible) {
    for (int m : {UM_DISABLE_SAVE, UM_DISABLE_ADJUST, UM_DISABLE_EDIT, UM_DISABLE_PRINT,
                  UM_DISABLE_PREVIEW, UM_DISABLE_EXPORT})
      SendMsgToReceivers(m);
  } else {
    SendMsgToReceivers(UM_ENABLE_EXPORT);
    const TTabPage *p = Page(pcMain->currentIndex());
    const qint64 type = p ? TabDocType(p->Tag) : 0;
    if ((type == TAG_RECIPE || type == TAG_DOCUMENT) && p->Item) {
      SendMsgToReceivers(UM_ENABLE_EXPORT_HTML);
      SendMsgToReceivers(type == TAG_RECIPE ? UM_ENABLE_EXPORT_TEXT : UM_DISABLE_EXPORT_TEXT);
      SendMsgToReceivers(UM_ENABLE_EXPORT_XML);
      SendMsgToReceivers(p->Item->IsNew() || type == TAG_DOCUMENT ? UM_DISABLE_ADJUST : UM_ENABLE_ADJUST);
      SendMsgToReceivers(p->Item->NeedToSave() ? UM_ENABLE_SAVE : UM_DISABLE_SAVE);
      for (int m : {UM_ENABLE_EDIT, UM_ENABLE_PRINT, UM_ENABLE_PREVIEW})
        SendMsgToReceivers(m);
    } else if (type == TAG_RECIPE || type == TAG_DOCUMENT) {
      for (int m : {UM_DISABLE_ADJUST, UM_DISABLE_EXPORT_HTML, UM_DISABLE_EXPORT_TEXT,
                    UM_DISABLE_EXPORT_XML, UM_ENABLE_EDIT, UM_ENABLE_PRINT, UM_ENABLE_PREVIEW})
        SendMsgToReceivers(m);
    } else if (type == TAG_MENU || type == TAG_MENUEVENT) {
      for (int m : {UM_ENABLE_PRINT, UM_DISABLE_PREVIEW, UM_DISABLE_EXPORT_HTML,
                    UM_DISABLE_EXPORT_TEXT, UM_ENABLE_EXPORT_XML})
        SendMsgToReceivers(m);
      SendMsgToReceivers(TabNeedsToSave(pcMain->currentIndex()) ? UM_ENABLE_SAVE : UM_DISABLE_SAVE);
      SendMsgToReceivers(UM_DISABLE_ADJUST);
      SendMsgToReceivers(UM_DISABLE_EDIT);
    } else {
      for (int m : {UM_DISABLE_EXPORT_HTML, UM_DISABLE_EXPORT_TEXT, UM_DISABLE_ADJUST,
                    UM_DISABLE_EDIT, UM_DISABLE_PRINT, UM_DISABLE_PREVIEW})
        SendMsgToReceivers(m);
    }
  }
  SendMsgToReceivers(AnyTabNeedToSave() ? UM_ENABLE_SAVEALL : UM_DISABLE_SAVEALL);
}

void TfrmTabs::ItemRenamed(qint64 aID, int aKind, const QString &aTolvID, const QString &aTitle,
                           bool aTolvIDShown) {
  const qint64 base = TagBaseOfKind(aKind);
  const int i = base ? TabIDByTag(base + aID) : -1;
  TTolvaneRecipe *item = TabRecipe(i);
  if (!item)
    return;
  // The editor's own edits are kept; the new name is already stored.
  TItemEditor *e = PullEditorEdits(Page(i));
  const bool changed = item->NeedToSave();
  item->SetTitle(aTitle);
  if (aTolvIDShown)
    item->SetTolv_ID(aTolvID);
  item->SetNeedToSave(changed);
  ReloadEditor(Page(i), e);
  RefreshView(qint64(i));
}

void TfrmTabs::ItemMoved(qint64 aID, int aKind, qint64 aNewParent) {
  const qint64 base = TagBaseOfKind(aKind);
  const int i = base ? TabIDByTag(base + aID) : -1;
  TTolvaneRecipe *item = TabRecipe(i);
  if (!item || item->CategoryID() == aNewParent)
    return;
  TItemEditor *e = PullEditorEdits(Page(i));
  const bool changed = item->NeedToSave();
  item->SetCategoryID(int(aNewParent));
  if (fModules.dmTolvRec)
    item->SetCategoryName(fModules.dmTolvRec->CategoryNameByID(aNewParent, aNewParent));
  item->SetNeedToSave(changed);
  ReloadEditor(Page(i), e);
  RefreshView(qint64(i));
}

void TfrmTabs::Edit() {
  TTabPage *p = Page(pcMain->currentIndex());
  if (!p)
    return;
  if (TItemEditor *e = EditorByTag(p->Tag)) {
    if (e->isVisible()) {
      e->raise();
      e->activateWindow();
      return;
    }
    // A closed editor handed its edits to the tab; a fresh one shows the
    // tab's current item.
    fEditors.removeAll(e);
    e->deleteLater();
  }
  const TEditorFactory factory = EditorFactory();
  if (!p->Item || (p->Kind != TAB_RECIPE_ID && p->Kind != TAB_DOCUMENT_ID) || !factory)
    return;
  TItemEditor *e = factory(p->Kind == TAB_RECIPE_ID ? 1 : 2);
  if (!e)
    return;
  e->setAttribute(Qt::WA_DeleteOnClose, false);
  e->addMessageReciever(this);
  e->SetTag(p->Tag);
  fEditors.append(e);
  if (p->Kind == TAB_RECIPE_ID)
    LoadRecipeEditorData(p->Tag);
  else
    LoadDocEditorData(p->Tag);
  e->show();
}

void TfrmTabs::LoadRecipeEditorData(qint64 aTagID) {
  TItemEditor *e = EditorByTag(aTagID);
  TTolvaneRecipe *item = TabRecipe(TabIDByTag(aTagID));
  if (e && item)
    e->LoadData(this, *item);
}

void TfrmTabs::LoadDocEditorData(qint64 aTagID) {
  TItemEditor *e = EditorByTag(aTagID);
  TTolvaneRecipe *item = TabRecipe(TabIDByTag(aTagID));
  // Loading leaves the editor unchanged without telling the tab "saved": the
  // tab's item may still hold edits of an earlier editor.
  if (e && item)
    e->LoadData(this, *item);
}

void TfrmTabs::UpdateRecObj(qint64 aTagID) {
  TItemEditor *e = EditorByTag(aTagID);
  TTolvaneRecipe *item = TabRecipe(TabIDByTag(aTagID));
  if (!e || !item)
    return;
  e->FetchData(*item);
  RefreshView(aTagID);
}

void TfrmTabs::UpdateRecObj(qint64 aTagID, const TTolvaneRecipe &aRecObj, bool aInternal) {
  TTolvaneRecipe *item = TabRecipe(TabIDByTag(aTagID));
  if (!item)
    return;
  if (!aInternal) {
    item->Assign(aRecObj);
    item->MsgReceiver = this;
  }
  RefreshView(aTagID);
}

void TfrmTabs::RetagAfterSave(TTabPage *aPage) {
  // A new item keeps no temporary tag once it has an id, so a later View finds it.
  if (!aPage->Item || aPage->Item->RecipeID() <= 0)
    return;
  const qint64 base = aPage->Kind == TAB_RECIPE_ID ? TAG_RECIPE : TAG_DOCUMENT;
  const qint64 tag = base + aPage->Item->RecipeID();
  if (tag == aPage->Tag)
    return;
  if (TItemEditor *e = EditorByTag(aPage->Tag))
    e->SetTag(tag);
  aPage->Tag = tag;
}

bool TfrmTabs::SaveTab(int aIndex) {
  TTabPage *p = Page(aIndex);
  if (!p || !p->Item || !fModules.dmTolvRec)
    return false;
  // An edit the editor cannot read is not saved as the value before it.
  if (TItemEditor *open = OpenEditorByTag(p->Tag); open && open->NeedToSave() && !open->FieldsReadable())
    return false;
  // Only an open editor's unsaved edits: anything else would overwrite what
  // the tab's item took on since (scaling, a rename) with stale values.
  PullEditorEdits(p);
  if (const QString field = UnstorableField(*p->Item); !field.isEmpty()) {
    vlk::Ui().ShowErrorMessage(vlk::UnpairedSurrogateMessage(field));
    return false;
  }
  TItemEditor *e = EditorByTag(p->Tag);
  bool ok = false;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ok = fModules.dmTolvRec->SaveRecipe(*p->Item, p->Item->CategoryID());
    QApplication::restoreOverrideCursor();
  }
  if (ok) {
    RetagAfterSave(p);
    if (e)
      e->SetNeedToSave(false);
  }
  RefreshView(aIndex);
  SendMsgToReceivers(UM_REFRESH, aIndex);
  return ok;
}

void TfrmTabs::Save(qint64 aTagID) {
  if (pcMain->count() == 0)
    return;
  const int i = aTagID > 0 ? TabIDByTag(aTagID) : pcMain->currentIndex();
  if (i >= 0)
    SaveTab(i);
}

void TfrmTabs::SaveAll() {
  for (int i = 0; i < pcMain->count(); ++i) {
    TTabPage *p = Page(i);
    if (!p)
      continue;
    const TItemEditor *e = OpenEditorByTag(p->Tag);
    if (TabNeedsToSave(i) || (e && p->Item && e->NeedToSave()))
      SaveTab(i);
  }
}

void TfrmTabs::AdjustRecipe() {
  TTabPage *p = Page(pcMain->currentIndex());
  const TAdjustRunner run = AdjustRunner();
  if (!p || !p->Item || !run)
    return;
  // Scaling starts from the editor's edits and the editor shows the result,
  // so a later save cannot bring back the unscaled values.
  TItemEditor *e = PullEditorEdits(p);
  if (!p->Item->NeedToSave()) {
    p->ScaleBase = std::make_unique<TTolvaneRecipe>();
    p->ScaleBase->Assign(*p->Item);
  }
  if (run(this, TabCaption(pcMain->currentIndex()), *p->Item)) {
    const TTolvaneRecipe *base = p->ScaleBase.get();
    if (base && p->Item->NeedToSave() && p->Item->Yield() == base->Yield() &&
        p->Item->PortionAmt() == base->PortionAmt() && p->Item->SameButScaled(*base) &&
        SameQuantities(p->Item->Ingredients(), base->Ingredients())) {
      // Back at the stored yield and portion with nothing else changed: the
      // stored quantities exactly (no 100 -> 9 -> 100 noise), nothing to save.
      p->Item->Assign(*base);
      if (e)
        e->SetNeedToSave(false);
    }
    ReloadEditor(p, e);
    RefreshView(qint64(pcMain->currentIndex()));
  }
}

void TfrmTabs::PrintDocument(bool aPreview) {
  TTabPage *p = Page(pcMain->currentIndex());
  if (!p || !p->View)
    return;
  if (aPreview)
    PreviewBrowser(p->View);
  else
    PrintBrowserWithDialog(p->View);
}

bool TfrmTabs::pcMainCanCloseEx(int aIndex) {
  const QPointer<TTabPage> p = Page(aIndex);
  if (!p)
    return true;
  if (!p->Item)
    return true;
  PullEditorEdits(p);
  const QPointer<TItemEditor> e = EditorByTag(p->Tag);
  if (e)
    e->TabClosing(true);
  if (!p->Item->NeedToSave())
    return true;
  QString caption = TabCaption(aIndex);
  if (caption.endsWith(QLatin1Char('*')))
    caption.chop(1);
  if (caption.isEmpty())
    caption = p->Item->Title();
  // The question (and a save's page load) runs an event loop that may remove
  // this tab, e.g. the program closing on a signal: then nothing is decided
  // here, and the caller must not close whatever tab took its place.
  const auto stillHere = [&] { return p && Page(aIndex) == p; };
  const TModalResult answer =
      AskYesNoCancel(caption + QStringLiteral(" has changed.  Would you like to save it?"), true);
  if (!stillHere())
    return false;
  switch (answer) {
  case TModalResult::Yes:
    if (SaveTab(aIndex))
      return stillHere();
    // A failed save keeps the tab and its data.
    if (e)
      e->TabClosing(false);
    return false;
  case TModalResult::No:
    return true;
  default:
    if (e)
      e->TabClosing(false);
    return false;
  }
}

void TfrmTabs::RemoveTab(int aIndex) {
  TTabPage *p = Page(aIndex);
  if (!p)
    return;
  // The editor goes with its tab: it must never outlive the item it edits.
  if (TItemEditor *e = EditorByTag(p->Tag)) {
    fEditors.removeAll(e);
    e->hide();
    delete e;
  }
  pcMain->removeTab(aIndex);
  delete p;
}

bool TfrmTabs::CloseTab(qint64 aDocType, qint64 aDocID, bool aSaveData) {
  return CloseTab(aDocType + aDocID, aSaveData);
}

bool TfrmTabs::CloseTab(qint64 aTag, bool aSaveData) {
  const int i = TabIDByTag(aTag);
  if (i < 0)
    return true;
  if (aSaveData && !pcMainCanCloseEx(i))
    return false;
  RemoveTab(i);
  RefreshScreen();
  return true;
}

void TfrmTabs::CloseActiveTab() {
  const int i = pcMain->currentIndex();
  if (i < 0)
    return;
  if (pcMainCanCloseEx(i))
    RemoveTab(i);
  RefreshScreen();
}

void TfrmTabs::StepTab(int aStep) {
  const int n = pcMain->count();
  if (n < 2)
    return;
  pcMain->setCurrentIndex(((pcMain->currentIndex() + aStep) % n + n) % n);
}

bool TfrmTabs::CloseAllTabs(bool aSilent) {
  while (pcMain->count() > 0) {
    if (!aSilent && !pcMainCanCloseEx(0)) {
      pcMain->setCurrentIndex(0);
      RefreshScreen();
      return false;
    }
    RemoveTab(0);
  }
  RefreshScreen();
  return true;
}

void TfrmTabs::CloseTabsOfDeleted(const QList<qint64> &aIDs) {
  for (qint64 id : aIDs)
    for (qint64 base : {TAG_RECIPE, TAG_DOCUMENT, TAG_MENU, TAG_MENUEVENT})
      CloseTab(base + id, false);
}

bool TfrmTabs::CanClose() { return CloseAllTabs(false); }

void TfrmTabs::SetUseMetric(bool aValue) {
  fUseMetric = aValue;
  for (int i = 0; i < pcMain->count(); ++i) {
    if (TTolvaneRecipe *r = TabRecipe(i))
      r->UseMetric = aValue;
    RefreshView(qint64(i));
  }
}

void TfrmTabs::HandleMessage(const TVLKMessageEvent &m) {
  if (m.msg() != WM_RECIPE_NEED_TO_SAVE && m.msg() != WM_RECIPE_SAVED)
    return;
  if (m.wParam > TAG_FIRST - 1) {
    // From an editor: its edits reach the item only when they are fetched,
    // so the page stays as it is and only the caption shows the mark (an
    // editor sends this for every key typed).
    const int i = TabIDByTag(m.wParam);
    if (TTolvaneRecipe *r = TabRecipe(i)) {
      const bool value = m.msg() == WM_RECIPE_NEED_TO_SAVE;
      if (r->NeedToSave() == value && TabCaption(i) == ItemCaption(*r))
        return; // a further key: nothing new to show
      r->SetNeedToSave(value);
      SetTabCaption(i, ItemCaption(*r));
    }
    RefreshScreen();
    return;
  }
  RefreshScreen();
  SendMsgToReceivers(m.msg(), m.wParam, m.lParam);
}
