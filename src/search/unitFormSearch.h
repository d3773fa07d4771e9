#pragma once
// The search tab: words typed into three fields, the hits as a tree under
// their categories, and View opening them in tabs.
#include "search/recipeSearch.h"
#include "search/searchResultModel.h"
#include "shell/unitDataModules.h"
#include "shell/unitVLKBaseForm.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeView;
class TfrmTabs;

class TfrmSearch : public TVLKBaseForm {
  Q_OBJECT
public:
  explicit TfrmSearch(const TDataModules &aModules, QWidget *aParent = nullptr);
  ~TfrmSearch() override;

  // The host tabs form; without it View does nothing.
  QPointer<TfrmTabs> Tabs;

  void btnSearchClick();
  void btnClearClick();
  void btnViewClick();
  void RefreshScreen();
  // The form and the splitter take the skin's layout colour (the platform's
  // without a skin).
  void AdaptSkinChange();
  void ClearResults();

  const vlk::TRecipeSearch &Results() const { return fSearch; }

  QCheckBox *chkDocuments = nullptr, *chkRecipes = nullptr, *chkRanked = nullptr;
  QLineEdit *editAllWords = nullptr, *editExactPhrase = nullptr, *editAnyWords = nullptr, *editNoWords = nullptr;
  QPushButton *btnSearch = nullptr, *btnClear = nullptr, *btnView = nullptr;
  QSplitter *SplitterBase = nullptr;
  QTreeView *tlSearch = nullptr;
  QLabel *lblTotalRecords = nullptr;

protected:
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override;
  void showEvent(QShowEvent *aEvent) override;

private:
  void FillTree();
  void FillRankedList();
  // Brings the word index up to date for a ranked search, with a progress
  // window that can cancel when there is much to do.
  bool RunRanked(const vlk::TSearchCriteria &aCriteria);
  void ShowCount();

  TDataModules fModules;
  vlk::TRecipeSearch fSearch;
  vlk::TSearchResultModel fResults;
  int fSplitterPos = 0;
  bool fShownOnce = false;
  bool fSearching = false; // the progress window lets events through
};
