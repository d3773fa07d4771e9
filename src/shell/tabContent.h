#pragma once
// What a workspace tab shows, and the kinds of tab the libraries provide.
// The tabs form keeps tags, captions, the close question and the ribbon
// state; everything that depends on what a tab shows is asked of its
// content. A library registers its kinds at start-up (RegisterTabKind); the
// tabs form opens only registered kinds and names none of them.
#include "shell/unitDataModules.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QMimeData;
class QObject;
class QWidget;
class TfrmTabs;
class TItemEditor;
namespace vlk {
class TTolvaneRecipe;
class TTolvaneRecipeMenu;
}

class TTabContent {
public:
  virtual ~TTabContent();

  // The widget filling the tab; made with the tab's page as parent.
  virtual QWidget *Widget() const = 0;
  // The tab's text, "*" at the end while unsaved.
  virtual QString Caption() const = 0;
  // The name the close question uses when the caption is empty.
  virtual QString Title() const { return Caption(); }

  // The id under which the item is stored, 0 while it is not: after a save
  // the tab takes the tag of the stored item.
  virtual qint64 StoredID() const { return 0; }
  virtual bool NeedsSave() const { return false; }
  // An editor window of the tab (found by the tag) reports its unsaved flag.
  virtual void MarkNeedsSave(bool) {}
  // Stores the item; false (after telling the user) when nothing was stored.
  virtual bool Save() { return true; }
  // Called after a save that stored the item, once the tab has its new tag.
  virtual void Stored() {}
  // Shows the item again (after a change, a save, a unit switch).
  virtual void Render() {}
  virtual void SetUseMetric(bool) {}

  // The ribbon messages (UM_ENABLE_... / UM_DISABLE_...) telling which
  // commands apply while this tab is active, in the order they are posted;
  // the tabs form posts UM_ENABLE_EXPORT before and the save-all state after.
  virtual QList<int> CommandMessages() const { return DefaultCommandMessages(); }
  // Nothing but export applies (search, calendar).
  static QList<int> DefaultCommandMessages();

  // "Edit...": opens the tab's editor window or brings it to the front.
  virtual void Edit() {}
  // The editor window while it exists (open or closed), else nullptr.
  virtual TItemEditor *Editor() const { return nullptr; }
  // The editor window's values go into the item (UpdateRecObj).
  virtual void TakeEditorData() {}
  // The editor window shows the item again.
  virtual void LoadEditorData() {}
  // "Adjust Recipe...": true when the item was changed.
  virtual bool Adjust(QWidget *, const QString &) { return false; }
  virtual void Print(bool /*aPreview*/) {}
  // The recipe or document the tab shows, for the commands working on it
  // (exports); nullptr for other kinds.
  virtual vlk::TTolvaneRecipe *Item() const { return nullptr; }
  // The meal a meal tab shows, with what is typed in it so far (exports);
  // nullptr for other kinds.
  virtual vlk::TTolvaneRecipeMenu *Meal() const { return nullptr; }

  // Closing: BeginClose before the close question (editor edits taken in,
  // the editor told); CloseCancelled when the tab stays after all.
  virtual void BeginClose() {}
  virtual void CloseCancelled() {}

  // Something dragged out of this tab (rows of a meal's grid) and dropped on
  // the recipe tree: with aDrop false only whether the tab takes it, with
  // aDrop true the tab acts on it.
  virtual bool TreeDrop(const QMimeData * /*aData*/, bool /*aDrop*/) { return false; }

  // The tree renamed or moved the stored item; nothing becomes unsaved.
  // ItemMoved: false when the item was already there.
  virtual void ItemRenamed(const QString & /*aTolvID*/, const QString & /*aTitle*/, bool /*aTolvIDShown*/) {}
  virtual bool ItemMoved(qint64 /*aNewParent*/) { return false; }

  qint64 Tag() const { return fTag; }
  // The tabs form gives the tab's tag, and a new one after the first save.
  void SetTag(qint64 aTag);

protected:
  virtual void TagChanged() {}

private:
  qint64 fTag = 0;
};

// What a provider gets to make the content of a new tab.
struct TTabRequest {
  TfrmTabs *Tabs = nullptr;  // the host: messages of the content go to it
  QWidget *Page = nullptr;   // parent of the content's widget
  TDataModules Modules;
  int Kind = 0;              // TAvailableTabs
  qint64 ID = 0;             // the stored item, 0 for a new one
  qint64 CategoryID = 0;     // where a new item goes
  QString Title;
  qint64 EventID = 0;
  int NewNumber = 0;         // a new item: the kind's counter after counting it
  bool UseMetric = false;
  QObject *Sender = nullptr;
};

// Makes the content of a tab; nullptr when the item cannot be opened (the
// provider has told the user).
using TTabProvider = std::function<std::unique_ptr<TTabContent>(const TTabRequest &aRequest)>;

struct TTabKind {
  TTabProvider Make;
  // A stored item's tag is TagBase + its id. A new item's tag is
  // S + counter + NewTagOffset (S: the recipe table's AUTOINCREMENT counter),
  // so it never equals the tag of an item with an id up to S + 5000; without
  // an offset the kind has one tab, tagged TagBase.
  qint64 TagBase = 0;
  qint64 NewTagOffset = 0;
  // The kind whose counter new tabs count with (kinds may share one); -1: its own.
  int CounterKind = -1;
  // The tree's node kind of the items shown (tree renames and moves reach
  // the tab); 0 for kinds that show no tree node.
  int NodeKind = 0;
  int Image = -1;
};

// Registers (or replaces) the kind; a kind without a provider is removed.
void RegisterTabKind(int aKind, TTabKind aInfo);
// The registered kind, nullptr when none.
const TTabKind *FindTabKind(int aKind);
// The registered kinds, ascending.
QList<int> RegisteredTabKinds();
