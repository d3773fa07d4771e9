#pragma once
// The meal editor: header, recipe grid with staff, yields, prep times and
// special instructions, notes, and the consolidated ingredient list. It
// fills a meal or meal-event tab and keeps the meal as a TTolvaneRecipeMenu,
// read and written through the recipe module only.
#include "meals/mealPrinting.h"
#include "model/classRecipe.h"
#include "shell/unitDataModules.h"
#include "shell/unitVLKBaseForm.h"
#include "storage/datamoduleTolvRecipesConst.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QTime>
#include <QTimeZone>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimeEdit;
class QVBoxLayout;
class QToolBar;
class QToolButton;
class TfrmTabs;
class TMealRecipesModel;
struct TMealRow;
namespace vlk {
class THtmlView;
}

class TfrmMenu : public TVLKBaseForm {
  Q_OBJECT
public:
  // aTabs is the host (may be null); aNewNumber the host's meal counter for
  // the title of a new meal.
  explicit TfrmMenu(const TDataModules &aModules, TfrmTabs *aTabs = nullptr, int aNewNumber = 0,
                    QWidget *aParent = nullptr);
  ~TfrmMenu() override;

  // The host's part: the tab's tag, the stored meal (assigning the id loads
  // it; false when a stored meal could not be read), the calendar event (the
  // category shows only without one), the unit display, and the loading mark
  // under which no change handler acts.
  void SetTag(qint64 aTag) { fTag = aTag; }
  bool SetMenuID(qint64 aID);
  void SetEventID(qint64 aID);
  void SetUseMetric(bool aValue);
  void SetLoading(bool aValue) { fIsLoading = aValue; }
  qint64 Tag() const { return fTag; }
  qint64 MenuID() const { return fMenuID; }
  qint64 EventID() const { return fEventID; }
  bool UseMetric() const { return fUseMetric; }
  bool IsLoading() const { return fIsLoading; }

  // Unsaved changes. The setter tells the receivers when the value changes
  // (not while loading); the host's own mark sends nothing back.
  bool NeedToSave() const { return fNeedToSave; }
  void SetNeedToSave(bool aValue);
  void MarkNeedToSave(bool aValue) { fNeedToSave = aValue; }

  QString GetTitle() const;
  int DefaultMealYield() const;
  QString DefaultUnitName() const { return fDefaultUnitName; }

  void Clear();
  bool LoadMenu();
  void EditsToMeal();
  bool SaveMenu();
  void DeleteRows();
  void UpdateIngrListing();
  void PrintPrepSheet(bool aPreview);
  void Print();
  // The tree nodes dropped on the grid, in selection order.
  void DropTreeNodes(const QList<qint64> &aIDs);
  // "View In New Tab" / "View in Editor" for the focused row.
  void ViewInNewTab();
  void ViewInEditor();
  void AddEvent();
  // The tree renamed or moved the stored meal: nothing becomes unsaved.
  void ItemRenamed(const QString &aTitle);
  bool ItemMoved(qint64 aNewParent);
  // The ingredient page as the editor shows it (built afresh).
  QString IngredientPage() const;
  TMealPrintJob PrintJob();

  vlk::TTolvaneRecipeMenu &Meal() { return oMenu; }
  TMealRecipesModel *RecipesModel() const { return fModel; }

  // Controls (named as in the form's design).
  // " General Information"
  QLineEdit *editTitle = nullptr, *editUnitOverride = nullptr;
  QLabel *lblCategory = nullptr;
  QComboBox *lutvCategory = nullptr;
  QSpinBox *editYield = nullptr;
  QToolButton *btnYieldReset = nullptr, *btnUnitReset = nullptr;
  QPushButton *btnUnitDefault = nullptr, *btnAddEvent = nullptr;
  QDateEdit *editSrvDate = nullptr;
  QTimeEdit *editServiceStart = nullptr, *editServiceStop = nullptr;
  QCheckBox *chkMealType[vlk::MEALTYPE_COUNT] = {}; // by TMealTypePosition
  // The pages
  QTabWidget *pcMenu = nullptr;
  QWidget *tsRecipes = nullptr, *tsNotes = nullptr, *tsIngrList = nullptr;
  // "Recipes": the grid, its navigator and context menu, the options below it
  QTableView *grdRecipes = nullptr;
  QToolBar *navRecipes = nullptr;
  QAction *navFirst = nullptr, *navPrior = nullptr, *navNext = nullptr, *navLast = nullptr, *navDelete = nullptr,
          *navEdit = nullptr, *navPost = nullptr, *navCancel = nullptr, *navRefresh = nullptr;
  QAction *actionViewInEditor = nullptr, *actionViewInNewTab = nullptr;
  QCheckBox *chkShowRank = nullptr, *chkTolvSpecs = nullptr;
  QPushButton *btnPreviewPrepSheet = nullptr;
  // " Notes"
  QPlainTextEdit *editNotes = nullptr;
  // " Ingredient List " (its view made when the page is first shown)
  vlk::THtmlView *wbIngrList = nullptr;
  QRadioButton *rbSortName = nullptr, *rbSortWeight = nullptr, *rbSortMeasure = nullptr;
  QCheckBox *chkDescending = nullptr;
  QPushButton *btnPrintList = nullptr;

  static const QString kNoTabsMessage;
  static const QString kSaveFirstQuestion;
  static const QString kEventErrorPrefix;

protected:
  bool eventFilter(QObject *aObject, QEvent *aEvent) override;

private:
  // The event times of the service date (today without one) and the service
  // times; an end before the start is on the next day, and an all-day event
  // keeps its whole days (only the date moves).
  void ServiceTimesInto(vlk::TDM_Tolvane_Task_Rec &aTask, const QTimeZone &aZone) const;
  // The service date and times differ from those loaded or last saved.
  bool ServiceTimesChanged() const;
  void RememberServiceTimes();
  // Saves the event meal with its event aTask in one transaction: the event
  // takes the title, and the service date and times only when they changed;
  // a series changes through the calendar's series handling after the
  // question "this occurrence / the whole series".
  bool SaveWithEvent(const vlk::TDM_Tolvane_Task_Rec &aTask);
  void BuildControls();
  QWidget *BuildHeader();
  QWidget *BuildRecipesPage();
  QWidget *BuildIngredientsPage();
  void ConnectHeaderEdits();
  // The service date field's value; null when it shows no date.
  QDateTime ServiceDate() const;
  void SetServiceDate(const QDateTime &aDate);
  void ShowCategory(qint64 aID);
  // A grid row filled from a member (special instructions only when asked).
  TMealRow RowOf(const vlk::TTolvaneRecipe &aItem, bool aWithInstructions) const;
  // Appends a copy of aItem (rescaled to aYield when a recipe) as a member and a posted row.
  void AddMember(const vlk::TTolvaneRecipe &aItem, int aYield);
  // Scales a member to aYield portions; quantities that cannot follow come
  // from the stored recipe.
  void ScaleMember(vlk::TTolvaneRecipe &aItem, int aYield);
  void RowPosted(int aRow);
  // The staff list changed in the database: names and ranks shown again, a
  // member who is gone cleared from the rows and the meal.
  void StaffChanged();
  void YieldChanged(int aValue);
  void TimesChanged(bool aStartChanged);
  void UpdateNavigator();
  void ShowRankColumn();
  int FocusedRow() const;
  void ViewRow(bool aEditor);
  bool IngrPageShowing() const;

  TDataModules fModules;
  QPointer<TfrmTabs> fTabs;
  int fNewNumber = 0;
  qint64 fTag = 0;
  qint64 fMenuID = 0;
  qint64 fEventID = 0;
  bool fNeedToSave = false;
  bool fUseMetric = false;
  bool fIsLoading = false;
  // The service date field and times as loaded or last saved.
  QDate fSavedDate;
  QTime fSavedStart, fSavedEnd;
  QString fTmpDir;
  QString fDefaultUnitName;
  vlk::TTolvaneRecipeMenu oMenu;
  // The rows' yields when the meal yield began to change (by recipe id).
  struct TScaleBase {
    int MealYield = 0;
    QHash<qint64, int> RowYields;
  };
  std::optional<TScaleBase> fScaleBase;
  bool fRescaling = false;
  QVBoxLayout *fIngrListLayout = nullptr;
  QList<QWidget *> fKeyCycle; // the Enter / Shift+Enter order of the header fields
  TMealRecipesModel *fModel = nullptr;
};
