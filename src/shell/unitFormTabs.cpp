/*
 * Keeps the workspace as a QTabWidget of TTabPage widgets, each owning one TTabContent built by a
 * registered tab kind and found again by its tag. NewTab turns a kind and item id into a tag,
 * reuses the tab already holding that tag, or asks the kind's Make for new content; new items get
 * a temporary tag that RetagAfterSave later replaces with TagBase plus the stored id. Saving,
 * renames, moves, printing and close questions are all delegated to the page's content. After most
 * changes, RefreshScreen sends enable and disable messages to the receivers, so the ribbon follows
 * the active tab and the unsaved state.
 */
#include "shell/unitFormTabs.h"

#include "model/uiService.h"
#include "model/unitVLKMessages.h"
#include "shell/skinLook.h"
#include "shell/unitCustomDialogs.h"
#include "shell/unitRibbon.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "widgets/skinController.h"

#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vlk;

// Zero margins let the content's widget, added to this layout by SetContent, fill the whole page.
TTabPage::TTabPage(qint64 aTag, int aKind, QWidget *aParent) : QWidget(aParent), Tag(aTag), Kind(aKind) {
  auto *l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
}

TTabPage::~TTabPage() = default;

void TTabPage::SetContent(std::unique_ptr<TTabContent> aContent) {
  fContent = std::move(aContent);
  if (fContent && fContent->Widget())
    layout()->addWidget(fContent->Widget());
}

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
  // The menu is rebuilt on every opening, so it lists the tabs in their current order after moves
  // and closes; each action keeps the index it had when it was built.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    for (int i = 0; i < pcMain->count(); ++i)
      menu->addAction(pcMain->tabIcon(i), pcMain->tabText(i), this, [this, i] { pcMain->setCurrentIndex(i); });
  });
  pcMain->setCornerWidget(goTo, Qt::TopRightCorner);
  l->addWidget(pcMain);
  // RefreshScreen runs even when the close is refused, because answering Yes may already have
  // saved the tab and changed its unsaved state.
  connect(pcMain, &QTabWidget::tabCloseRequested, this, [this](int i) {
    if (pcMainCanCloseEx(i))
      RemoveTab(i);
    RefreshScreen();
  });
  connect(pcMain, &QTabWidget::currentChanged, this, [this](int) { pcMainChange(); });
  connect(&TSkinController::Instance(), &TSkinController::skinChanged, this, &TfrmTabs::AdaptSkinChange);
  AdaptSkinChange();
}

void TfrmTabs::AdaptSkinChange() { TakeLayoutControlColor({this}); }

TfrmTabs::~TfrmTabs() {
  // Contents (and their editor windows) go while the form they report to is whole.
  while (pcMain->count() > 0) {
    QWidget *p = pcMain->widget(0);
    pcMain->removeTab(0);
    delete p;
  }
}

int TfrmTabs::TabCount() const { return pcMain->count(); }

TTabPage *TfrmTabs::Page(int aIndex) const {
  return qobject_cast<TTabPage *>(pcMain->widget(aIndex));
}

int TfrmTabs::ActiveIndex() const { return pcMain->currentIndex(); }

// Tab texts treat "&" as a shortcut mark; captions are shown as typed.
QString TfrmTabs::TabCaption(int aIndex) const {
  // For example, a tab text "Salt && Pepper" is returned as "Salt & Pepper".
  return pcMain->tabText(aIndex).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void TfrmTabs::SetTabCaption(int aIndex, const QString &aCaption) {
  // The inverse of TabCaption: "A&B" is stored as "A&&B", so Qt shows a literal ampersand instead
  // of underlining B.
  pcMain->setTabText(aIndex, QString(aCaption).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

// This is a linear scan that returns the first tab with the tag. Widgets that are not TTabPage are
// skipped.
int TfrmTabs::TabIDByTag(qint64 aTag) const {
  for (int i = 0; i < pcMain->count(); ++i)
    if (Page(i) && Page(i)->Tag == aTag)
      return i;
  return -1;
}

TTabPage *TfrmTabs::PageByTag(qint64 aTag) const { return Page(TabIDByTag(aTag)); }

TTolvaneRecipe *TfrmTabs::TabRecipe(int aIndex) const {
  const TTabPage *p = Page(aIndex);
  return p && p->Content() ? p->Content()->Item() : nullptr;
}

bool TfrmTabs::TabNeedsToSave(int aIndex) const {
  const TTabPage *p = Page(aIndex);
  return p && p->Content() && p->Content()->NeedsSave();
}

bool TfrmTabs::AnyTabNeedToSave() const {
  for (int i = 0; i < pcMain->count(); ++i)
    if (TabNeedsToSave(i))
      return true;
  return false;
}

TItemEditor *TfrmTabs::EditorByTag(qint64 aTag) const {
  const TTabPage *p = PageByTag(aTag);
  return p && p->Content() ? p->Content()->Editor() : nullptr;
}

TItemEditor *TfrmTabs::OpenEditorByTag(qint64 aTag) const {
  TItemEditor *e = EditorByTag(aTag);
  return e && e->isVisible() ? e : nullptr;
}

// Negative means the active tab, and TAG_FIRST or above is a tag. Anything else is a plain index,
// so with 3 tabs an id of 5 gives -1.
int TfrmTabs::ResolveIndex(qint64 aTabID) const {
  if (aTabID < 0)
    return pcMain->currentIndex();
  if (aTabID > TAG_FIRST - 1)
    return TabIDByTag(aTabID);
  return aTabID < pcMain->count() ? int(aTabID) : -1;
}

int TfrmTabs::NodeTabIndex(qint64 aID, int aKind) const {
  // Only the first registered kind whose NodeKind matches is tried. Kinds with NodeKind 0 never
  // belong to a tree node.
  for (int kind : RegisteredTabKinds()) {
    const TTabKind *k = FindTabKind(kind);
    if (k && k->NodeKind != 0 && k->NodeKind == aKind)
      return TabIDByTag(k->TagBase + aID);
  }
  return -1;
}

int TfrmTabs::NewTab(QObject *aSender, int aTabType, qint64 aItemID, qint64 aCategoryID, const QString &aTitle,
                     bool aSetActive, qint64 aEventID) {
  // Kinds provided by libraries this build lacks open nothing.
  const TTabKind *registered = FindTabKind(aTabType);
  if (!registered)
    return -1;
  // A copy of the registered kind, used for the rest of this call.
  const TTabKind kind = *registered;
  const bool isNew = aItemID <= 0;
  // A kind with NewTagOffset 0 uses TagBase alone, so it has at most one tab; an existing item of
  // any other kind gets TagBase plus its id.
  qint64 tag = kind.TagBase;
  if (!isNew && kind.NewTagOffset != 0)
    tag = kind.TagBase + aItemID;
  // A new item of a kind with an offset always gets a tab of its own, so only the other cases look
  // for an existing tab.
  if (!isNew || kind.NewTagOffset == 0) {
    const int found = TabIDByTag(tag);
    if (found >= 0) {
      if (aSetActive)
        pcMain->setCurrentIndex(found);
      return found;
    }
  }
  int number = 0;
  if (isNew && kind.NewTagOffset != 0) {
    // S + counter + offset, the counter taken before it is increased.
    const qint64 s = fModules.dmTolvRec ? fModules.dmTolvRec->FetchLastSequenceID(QStringLiteral("recipe")) : 0;
    // For example, with last sequence 40, counter 2 and offset 1000, the tag is 1042 and the tab
    // is numbered 3.
    tag = s + fNewCounts.value(kind.CounterKind) + kind.NewTagOffset;
    number = fNewCounts.value(kind.CounterKind) + 1;
  }

  auto page = std::make_unique<TTabPage>(tag, aTabType, nullptr);
  TTabRequest request;
  request.Tabs = this;
  request.Page = page.get();
  request.Modules = fModules;
  request.Kind = aTabType;
  request.ID = isNew ? 0 : aItemID;
  request.CategoryID = aCategoryID;
  request.Title = aTitle;
  request.EventID = aEventID;
  request.NewNumber = number;
  request.UseMetric = fUseMetric;
  request.Sender = aSender;
  std::unique_ptr<TTabContent> content = kind.Make(request);
  // A failed Make leaves the counter unchanged, and the unique_ptr frees the unused page.
  if (!content)
    return -1;
  if (number > 0)
    fNewCounts[kind.CounterKind] = number;
  content->SetTag(tag);
  // The page is released just before addTab, because from then on the tab widget holds it.
  TTabPage *p = page.release();
  p->SetContent(std::move(content));
  // The caption starts empty; RefreshView then sets it from the content.
  const int index = pcMain->addTab(p, TImageList::Icon(kind.Image), QString());
  RefreshView(qint64(index));
  if (aSetActive)
    pcMain->setCurrentIndex(index);
  pcMainChange();
  // A new item goes straight into its editor, and its tab becomes active even when aSetActive is
  // false.
  if (isNew && kind.NewTagOffset != 0) {
    pcMain->setCurrentIndex(index);
    Edit();
  }
  return index;
}

void TfrmTabs::RefreshView(qint64 aTabID) {
  const int i = ResolveIndex(aTabID);
  TTabPage *p = Page(i);
  if (p && p->Content()) {
    SetTabCaption(i, p->Content()->Caption());
    p->Content()->Render();
  }
  RefreshScreen();
}

void TfrmTabs::pcMainChange() { RefreshScreen(); }

void TfrmTabs::RefreshScreen() {
  const bool visible = pcMain->count() > 0;
  // With no tabs left, the form is hidden and every document command is disabled.
  setVisible(visible);
  if (!visible) {
    for (int m : {UM_DISABLE_SAVE, UM_DISABLE_ADJUST, UM_DISABLE_EDIT, UM_DISABLE_PRINT,
                  UM_DISABLE_PREVIEW, UM_DISABLE_EXPORT})
      SendMsgToReceivers(m);
  } else {
    SendMsgToReceivers(UM_ENABLE_EXPORT);
    const TTabPage *p = Page(pcMain->currentIndex());
    // A page without content falls back to TTabContent's default command set.
    const QList<int> commands = p && p->Content() ? p->Content()->CommandMessages() : TTabContent::DefaultCommandMessages();
    for (int m : commands)
      SendMsgToReceivers(m);
  }
  SendMsgToReceivers(AnyTabNeedToSave() ? UM_ENABLE_SAVEALL : UM_DISABLE_SAVEALL);
}

void TfrmTabs::ItemRenamed(qint64 aID, int aKind, const QString &aTolvID, const QString &aTitle,
                           bool aTolvIDShown) {
  // When no tab shows the node, NodeTabIndex gives -1, Page returns null, and nothing happens.
  const int i = NodeTabIndex(aID, aKind);
  TTabPage *p = Page(i);
  if (!p || !p->Content())
    return;
  p->Content()->ItemRenamed(aTolvID, aTitle, aTolvIDShown);
  RefreshView(qint64(i));
}

void TfrmTabs::ItemMoved(qint64 aID, int aKind, qint64 aNewParent) {
  const int i = NodeTabIndex(aID, aKind);
  TTabPage *p = Page(i);
  // The view is refreshed only when the content reports that the move changed something.
  if (p && p->Content() && p->Content()->ItemMoved(aNewParent))
    RefreshView(qint64(i));
}

void TfrmTabs::Edit() {
  TTabPage *p = Page(pcMain->currentIndex());
  if (p && p->Content())
    p->Content()->Edit();
}

void TfrmTabs::LoadEditorData(qint64 aTagID) {
  if (TTabPage *p = PageByTag(aTagID); p && p->Content())
    p->Content()->LoadEditorData();
}

void TfrmTabs::UpdateRecObj(qint64 aTagID) {
  TTabPage *p = PageByTag(aTagID);
  // Nothing is taken when the tab has no editor window.
  if (!p || !p->Content() || !p->Content()->Editor())
    return;
  p->Content()->TakeEditorData();
  RefreshView(aTagID);
}

void TfrmTabs::RetagAfterSave(TTabPage *aPage) {
  // A new item keeps no temporary tag once it has an id, so a later View finds it.
  const TTabKind *kind = FindTabKind(aPage->Kind);
  // A StoredID of 0 or less means the item has not been stored yet, so the tag is kept.
  const qint64 id = aPage->Content()->StoredID();
  if (!kind || kind->NewTagOffset == 0 || id <= 0)
    return;
  const qint64 tag = kind->TagBase + id;
  if (tag == aPage->Tag)
    return;
  aPage->Tag = tag;
  aPage->Content()->SetTag(tag);
}

bool TfrmTabs::SaveTab(int aIndex) {
  TTabPage *p = Page(aIndex);
  if (!p || !p->Content())
    return false;
  // An edit the editor cannot read is not saved as the value before it.
  if (TItemEditor *open = OpenEditorByTag(p->Tag); open && open->NeedToSave() && !open->FieldsReadable())
    return false;
  // Retagging comes before Stored, so the content is marked stored under its final tag.
  const bool ok = p->Content()->Save();
  if (ok) {
    RetagAfterSave(p);
    p->Content()->Stored();
  }
  // The page is shown again here, once; UM_REFRESH only reloads the tree.
  RefreshView(aIndex);
  SendMsgToReceivers(UM_REFRESH, aIndex);
  return ok;
}

void TfrmTabs::Save(qint64 aTagID) {
  if (pcMain->count() == 0)
    return;
  // An aTagID of 0 or less means the active tab.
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
    // An open editor can hold unsaved edits that the content has not been told about, so it is
    // checked as well.
    if (TabNeedsToSave(i) || (e && e->NeedToSave()))
      SaveTab(i);
  }
}

void TfrmTabs::AdjustRecipe() {
  const int i = pcMain->currentIndex();
  TTabPage *p = Page(i);
  // The index is read again after Adjust, which may have run a dialog in the meantime.
  if (p && p->Content() && p->Content()->Adjust(this, TabCaption(i)))
    RefreshView(qint64(pcMain->currentIndex()));
}

void TfrmTabs::PrintDocument(bool aPreview) {
  TTabPage *p = Page(pcMain->currentIndex());
  if (p && p->Content())
    p->Content()->Print(aPreview);
}

bool TfrmTabs::pcMainCanCloseEx(int aIndex) {
  // A QPointer shows whether the page was deleted while the question or the save ran their event
  // loops.
  const QPointer<TTabPage> p = Page(aIndex);
  if (!p || !p->Content())
    return true;
  p->Content()->BeginClose();
  if (!p->Content()->NeedsSave())
    return true;
  QString caption = TabCaption(aIndex);
  // The unsaved mark is dropped from the caption, so "Bread*" is asked about as "Bread"; an empty
  // caption falls back to the title.
  if (caption.endsWith(QLatin1Char('*')))
    caption.chop(1);
  if (caption.isEmpty())
    caption = p->Content()->Title();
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
    // A successful save closes the tab only if it is still at the same index.
    if (SaveTab(aIndex))
      return stillHere();
    // A failed save keeps the tab and its data.
    if (stillHere())
      p->Content()->CloseCancelled();
    return false;
  case TModalResult::No:
    return true;
  // Cancel, or any other answer, keeps the tab.
  default:
    p->Content()->CloseCancelled();
    return false;
  }
}

void TfrmTabs::RemoveTab(int aIndex) {
  TTabPage *p = Page(aIndex);
  if (!p)
    return;
  pcMain->removeTab(aIndex);
  // The content takes its editor window with it.
  delete p;
}

bool TfrmTabs::CloseTab(qint64 aDocType, qint64 aDocID, bool aSaveData) {
  // The tag is the document type plus the id.
  return CloseTab(aDocType + aDocID, aSaveData);
}

bool TfrmTabs::CloseTab(qint64 aTag, bool aSaveData) {
  const int i = TabIDByTag(aTag);
  // A tag with no tab counts as already closed.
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
  // The double modulo keeps the index in range for negative steps: with 4 tabs, active 0 and step
  // -1, (-1 % 4 + 4) % 4 gives 3.
  pcMain->setCurrentIndex(((pcMain->currentIndex() + aStep) % n + n) % n);
}

bool TfrmTabs::CloseAllTabs(bool aSilent) {
  while (pcMain->count() > 0) {
    // The first refusal stops the loop, and tab 0, the one that was kept, becomes active.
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
  // Each node kind is tried for every id; CloseTab does nothing for a tag that has no tab.
  for (qint64 id : aIDs)
    for (int kind : RegisteredTabKinds())
      if (const TTabKind *k = FindTabKind(kind); k && k->NodeKind != 0)
        CloseTab(k->TagBase + id, false);
}

bool TfrmTabs::TakeTreeDrop(const QMimeData *aData, bool aDrop) {
  TTabPage *p = Page(pcMain->currentIndex());
  return p && p->Content() && p->Content()->TreeDrop(aData, aDrop);
}

bool TfrmTabs::CanClose() { return CloseAllTabs(false); }

void TfrmTabs::SetUseMetric(bool aValue) {
  fUseMetric = aValue;
  for (int i = 0; i < pcMain->count(); ++i) {
    if (TTabPage *p = Page(i); p && p->Content())
      p->Content()->SetUseMetric(aValue);
    // Every tab is redrawn in the new units, including tabs without content.
    RefreshView(qint64(i));
  }
}

void TfrmTabs::HandleMessage(const TVLKMessageEvent &m) {
  if (m.msg() != WM_RECIPE_NEED_TO_SAVE && m.msg() != WM_RECIPE_SAVED)
    return;
  // Tags at or above TAG_FIRST come from an editor window. Lower values come from elsewhere and
  // are forwarded below.
  if (m.wParam > TAG_FIRST - 1) {
    // From an editor: its edits reach the item only when they are fetched,
    // so the page stays as it is and only the caption shows the mark (an
    // editor sends this for every key typed).
    const int i = TabIDByTag(m.wParam);
    if (TTabPage *p = Page(i); p && p->Content()) {
      TTabContent *c = p->Content();
      const bool value = m.msg() == WM_RECIPE_NEED_TO_SAVE;
      if (c->NeedsSave() == value && TabCaption(i) == c->Caption())
        return; // a further key: nothing new to show
      c->MarkNeedsSave(value);
      SetTabCaption(i, c->Caption());
    }
    RefreshScreen();
    return;
  }
  // Messages not from an editor update the ribbon and are then passed on unchanged to the
  // receivers.
  RefreshScreen();
  SendMsgToReceivers(m.msg(), m.wParam, m.lParam);
}
