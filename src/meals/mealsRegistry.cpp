/*
 * Plugs meal editors into the shell's tab system. RegisterMealWindows registers two tab kinds,
 * plain meals and meal events, and both share a factory. The factory builds a TfrmMenu, loads it
 * and wraps it in TMealTabContent. The wrapper answers the shell's calls (caption, save state,
 * print, tree drops, renames) by forwarding them to the form. Every forward is guarded, because
 * the form is held through a QPointer and may already have been deleted.
 */
#include "meals/mealsRegistry.h"

#include "meals/calendarServices.h"
#include "meals/mealRecipesModel.h"
#include "meals/unitFormCalendar.h"
#include "meals/unitFormMenu.h"
#include "model/unitVLKMessages.h"
#include "shell/tabContent.h"
#include "shell/unitAppConst.h"
#include "shell/unitDataModules.h"
#include "shell/unitFormTabs.h"

#include <QMimeData>
#include <QPointer>

using namespace vlk;

namespace {

// A meal or meal-event tab: the meal editor filling the tab.
class TMealTabContent final : public TTabContent {
public:
  TMealTabContent(TfrmMenu *aForm, bool aEvent) : fForm(aForm), fEvent(aEvent) {}
  // The QPointer turns null if the form was deleted elsewhere, so the form is deleted here only if
  // it still exists.
  ~TMealTabContent() override {
    if (fForm)
      delete fForm.data();
  }

  TfrmMenu *Form() const { return fForm; }

  QWidget *Widget() const override { return fForm; }
  QString Caption() const override {
    if (!fForm)
      return {};
    // Event tabs get an "Event: " prefix and unsaved changes add "*", so an unsaved event meal
    // titled Lunch reads "Event: Lunch*".
    QString c = fEvent ? QStringLiteral("Event: ") + fForm->GetTitle() : fForm->GetTitle();
    if (fForm->NeedToSave())
      c += QLatin1Char('*');
    return c;
  }
  QString Title() const override { return fForm ? fForm->GetTitle() : QString(); }
  // A meal not yet stored has no positive MenuID and reports 0.
  qint64 StoredID() const override { return fForm && fForm->Meal().MenuID > 0 ? fForm->Meal().MenuID : 0; }
  bool NeedsSave() const override { return fForm && fForm->NeedToSave(); }
  void MarkNeedsSave(bool aValue) override {
    if (fForm)
      fForm->MarkNeedToSave(aValue);
  }
  bool Save() override { return fForm && fForm->SaveMenu(); }
  TTolvaneRecipeMenu *Meal() const override {
    if (!fForm)
      return nullptr;
    // Pending grid edits are pushed into the meal first, so callers see the editor's current
    // values.
    fForm->EditsToMeal();
    return &fForm->Meal();
  }
  void SetUseMetric(bool aValue) override {
    if (fForm)
      fForm->SetUseMetric(aValue);
  }
  QList<int> CommandMessages() const override {
    // Save is enabled only while the form has unsaved changes; all the other commands are fixed
    // for meal tabs.
    return {UM_ENABLE_PRINT,         UM_ENABLE_PREVIEW,
            UM_DISABLE_EXPORT_HTML,  UM_DISABLE_EXPORT_TEXT,
            UM_ENABLE_EXPORT_XML,    NeedsSave() ? UM_ENABLE_SAVE : UM_DISABLE_SAVE,
            UM_DISABLE_ADJUST,       UM_DISABLE_EDIT};
  }
  void Print(bool aPreview) override {
    if (!fForm)
      return;
    // The preview of a meal is its prep sheet; printing chooses the documents.
    if (aPreview)
      fForm->PrintPrepSheet(true);
    else
      fForm->Print();
  }
  bool TreeDrop(const QMimeData *aData, bool aDrop) override {
    // Only a drag of this grid's own rows, tagged with the meal tag, is accepted. With aDrop false
    // this only reports acceptance; on the actual drop the form's DeleteRows is called.
    if (!fForm || TMealRecipesModel::WhereFrom(aData) != TAG_MENU)
      return false;
    if (aDrop)
      fForm->DeleteRows();
    return true;
  }
  void ItemRenamed(const QString &, const QString &aTitle, bool) override {
    if (fForm)
      fForm->ItemRenamed(aTitle);
  }
  bool ItemMoved(qint64 aNewParent) override { return fForm && fForm->ItemMoved(aNewParent); }

protected:
  void TagChanged() override {
    if (fForm)
      fForm->SetTag(Tag());
  }

private:
  QPointer<TfrmMenu> fForm;
  bool fEvent;
};

std::unique_ptr<TTabContent> MakeMealContent(const TTabRequest &aRequest, bool aEvent) {
  auto *form = new TfrmMenu(aRequest.Modules, aRequest.Tabs, aRequest.NewNumber, aRequest.Page);
  auto content = std::make_unique<TMealTabContent>(form, aEvent);
  // Loading is flagged around the set-up calls. NeedToSave is cleared afterwards so a freshly
  // opened meal does not show as changed.
  form->SetLoading(true);
  form->SetUseMetric(aRequest.UseMetric);
  const bool loaded = form->SetMenuID(aRequest.ID);
  form->SetEventID(aRequest.EventID);
  form->SetLoading(false);
  // A stored id that failed to load gives no tab at all. A new meal, with id 0 or less, always
  // gets one.
  if (aRequest.ID > 0 && !loaded)
    return nullptr; // the module has told the user
  form->SetNeedToSave(false);
  if (aRequest.Tabs)
    form->addMessageReciever(aRequest.Tabs);
  return content;
}

} // namespace

void RegisterMealWindows(const TDataModules &aModules) {
  // "Add Event" of a meal editor opens the event editor through the store.
  InstallEventEditor(aModules);
  struct TMealKind {
    int Kind;
    bool Event;
    qint64 TagBase, NewTagOffset;
    int NodeKind;
  };
  static constexpr TMealKind kKinds[] = {
      {TAB_MENU_ID, false, TAG_MENU, NEW_TAG_MENU, rtMeal},
      {TAB_MENUEVENT_ID, true, TAG_MENUEVENT, NEW_TAG_MENUEVENT, rtEventMeal},
  };
  for (const TMealKind &k : kKinds) {
    TTabKind kind;
    // Each kind copies its own Event flag into the lambda, so the factory stays valid after the
    // loop.
    kind.Make = [event = k.Event](const TTabRequest &r) { return MakeMealContent(r, event); };
    kind.TagBase = k.TagBase;
    kind.NewTagOffset = k.NewTagOffset;
    kind.CounterKind = TAB_MENU_ID; // meals and event meals count together
    kind.NodeKind = k.NodeKind;
    kind.Image = IMG_MEAL;
    RegisterTabKind(k.Kind, std::move(kind));
  }
  RegisterCalendarTab();
}
