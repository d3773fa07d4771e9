#pragma once
// The recipe editor: a top-level window per recipe tab, found by the tab's
// tag. It never touches the database: the tab loads it, fetches from it and
// saves.
#include "model/classRecipe.h"
#include "shell/itemTabContent.h"

#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolBar;
class TEditingCatalogue;
class TNumberEdit;

namespace vlk {
class TdmSystem;
}

// How an editor reaches its host tabs form; RegisterEditingWindows installs
// the calls into TfrmTabs. A call whose host is not a tabs form does nothing.
struct TEditorHostCalls {
  std::function<void(TfrmTabs *aTabs, qint64 aTag)> Save;
  std::function<void(TfrmTabs *aTabs, qint64 aTag)> UpdateRecObj;
};
void SetDefaultEditorHostCalls(const TEditorHostCalls &aCalls);
const TEditorHostCalls &DefaultEditorHostCalls();

class TfrmRecipeEditor : public TRecipeItemEditor {
  Q_OBJECT
public:
  // Columns of the ingredient table memtblIngr; RowKey tells lines apart.
  enum TIngrColumn : int {
    colIngrID = 0,
    colIngrName,
    colIngrWt,
    colIngrMsr,
    colIngrMsrType,
    colIngrWtDisplay,
    colIngrMsrDisplay,
    colIngrIssue,
    colRowKey,       // hidden: the line's own key
    colIngrProcess,  // hidden: carried through unchanged
    colIngrIsLiquid, // hidden: carried through unchanged
    colCount
  };

  // The catalogue is not owned and must outlive the editor.
  TfrmRecipeEditor(TEditingCatalogue *aCatalogue, vlk::TdmSystem *aSettings, QWidget *aParent = nullptr);
  // The editor owns its catalogue.
  TfrmRecipeEditor(std::unique_ptr<TEditingCatalogue> aCatalogue, vlk::TdmSystem *aSettings,
                   QWidget *aParent = nullptr);
  ~TfrmRecipeEditor() override;

  // TRecipeItemEditor
  void LoadData(TfrmTabs *aTabs, const vlk::TTolvaneRecipe &aItem) override;
  void FetchData(vlk::TTolvaneRecipe &aItem) override;
  bool FieldsReadable() override;
  void SetNeedToSave(bool aValue) override;

  void Clear();
  void RefreshScreen();
  // The form, the splitter and both panes take the skin's LayoutControlColor.
  void AdaptSkinChange();

  // Properties through the controls.
  QString TolvID() const;
  void SetTolvID(const QString &aValue);
  QString Title() const;
  void SetTitle(const QString &aValue);
  qint64 CategoryID() const { return fCategoryID; }
  void SetCategoryID(qint64 aValue);
  QString CategoryName() const;
  double Yield() const;
  void SetYield(double aValue);
  double Calcium() const;
  double Calories() const;
  double Carbs() const;
  double Chloresterol() const;
  double Fat() const;
  double Protein() const;
  double Sodium() const;
  QString Method() const;
  void SetMethod(const QString &aValue);
  QString Notes() const;
  void SetNotes(const QString &aValue);

  double PortionAmt() const { return fPortionAmt; }
  void SetPortionAmt(double aValue);
  bool PortionIsLiquid() const { return fPortionIsLiquid; }
  void SetPortionIsLiquid(bool aValue);
  const QString &PortionType() const { return fPortionType; }
  void SetPortionType(const QString &aValue);
  qint64 TagID() const { return Tag(); }
  bool IsGeneralLeft() const { return fIsGeneralLeft; }
  const vlk::TTolvaneRecipe &LoadedRecipe() const { return *oRecipe; }
  TfrmTabs *ParentDataForm() const { return fParentDataForm; }

  // Commands.
  void actionAddIngredientExecute();
  void actionEditIngredientExecute();
  void actionDeleteIngredientExecute();
  void actionModifyPortionExecute();
  void actionReloadExecute();
  void actionSaveExecute();
  void actionSwapPanesExecute();

  // The Enter / Shift+Enter cycle of the single-line fields.
  QWidget *NextField(QWidget *aFrom, bool aBackward) const;

  // Host calls of this editor (the defaults unless a test replaces them).
  TEditorHostCalls HostCalls;

  QAction *actionSave, *actionReload, *actionSwapPanes, *actionAddIngredient, *actionEditIngredient,
      *actionDeleteIngredient, *actionModifyPortion;
  QSplitter *splitterBase;
  QWidget *pnlLeft, *pnlRight;
  QLineEdit *editTolvID, *editTitle, *editPortion;
  QComboBox *cbCategory;
  TNumberEdit *editYield;
  TNumberEdit *editCalcium, *editCalories, *editCarbs, *editChloresterol, *editFat, *editProtein, *editSodium;
  QTabWidget *pcPages;
  QTableView *gridIngr;
  QStandardItemModel *memtblIngr;
  QPlainTextEdit *memoMethod, *memoNotes;

protected:
  void HandleMessage(const vlk::TVLKMessageEvent &m) override;
  void showEvent(QShowEvent *aEvent) override;
  void closeEvent(QCloseEvent *aEvent) override;
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
  void DoLoadData(bool aFromSelf, const vlk::TTolvaneRecipe &aItem);
  void FieldChange(QObject *aSender);
  void UpdateCaptionText();
  void ShowPortion();
  void LoadCategories();
  void AppendRow(qint64 aID, const QString &aName, double aWt, double aMsr, const QString &aMsrType,
                 const QString &aIssue, const QString &aProcess = {}, bool aIsLiquid = false);
  void SetDisplayTexts(int aRow);
  QList<int> SelectedRows() const;
  void RestoreLayout();
  void SaveLayout();

  std::unique_ptr<TEditingCatalogue> fOwnedCatalogue;
  TEditingCatalogue *fCatalogue;
  vlk::TdmSystem *fSettings;
  TfrmTabs *fParentDataForm = nullptr;
  std::unique_ptr<vlk::TTolvaneRecipe> oRecipe;
  bool IsLoading = false;
  bool fIsGeneralLeft = true;
  double fPortionAmt = 0.0;
  bool fPortionIsLiquid = false;
  QString fPortionType;
  qint64 fCategoryID = 0;
  qint64 fNextRowKey = 1;
  int fSplitterPos = -1;
  bool fShownOnce = false;
  bool fLayoutSaved = false;
  QList<QWidget *> fKeyCycle;
  QWidget *fUpperPane = nullptr;
  QWidget *fLowerPane = nullptr;
};
