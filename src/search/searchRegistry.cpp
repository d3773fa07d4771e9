/*
 * Registers the search tab kind with the shell. Its factory builds a search form for each tab
 * request, names the tab from the request's number and gives nothing back when the request's
 * modules have no dmTolvRec.
 */
#include "search/searchRegistry.h"

#include "search/unitFormSearch.h"
#include "shell/tabContent.h"
#include "shell/unitAppConst.h"
#include "shell/unitFormTabs.h"

#include <memory>

namespace {

// A search tab: "Search " and the running number of search tabs opened.
class TSearchTabContent final : public TTabContent {
public:
  // The caption takes the request's NewNumber, so 3 gives "Search 3". Tabs is passed on so that
  // View can open recipe and document tabs.
  explicit TSearchTabContent(const TTabRequest &aRequest)
      : fForm(new TfrmSearch(aRequest.Modules, aRequest.Page)),
        fCaption(QStringLiteral("Search %1").arg(aRequest.NewNumber)) {
    fForm->Tabs = aRequest.Tabs;
  }
  QWidget *Widget() const override { return fForm; }
  QString Caption() const override { return fCaption; }
  // Closing the tab empties the results model and the search held by the form.
  void BeginClose() override { fForm->ClearResults(); }

private:
  TfrmSearch *fForm;
  QString fCaption;
};

} // namespace

void RegisterSearchWindows(const TDataModules &) {
  TTabKind kind;
  kind.Make = [](const TTabRequest &r) -> std::unique_ptr<TTabContent> {
    // The form's search binds to *dmTolvRec, so without that module no tab is made.
    if (!r.Modules.dmTolvRec)
      return nullptr;
    return std::make_unique<TSearchTabContent>(r);
  };
  kind.TagBase = TAG_SEARCH;
  kind.NewTagOffset = NEW_TAG_SEARCH;
  kind.Image = IMG_SEARCH;
  RegisterTabKind(TAB_SEARCH_ID, std::move(kind));
}
