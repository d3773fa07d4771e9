/*
 * Builds and runs a recipe editing window: a general and nutrition pane and a tabbed pane with the
 * ingredient grid, method and notes, stacked in a splitter whose order can be swapped. DoLoadData
 * copies a tab's recipe into the private oRecipe and fills the widgets with IsLoading set, so that
 * filling does not count as an edit. Any later field change marks the editor unsaved, and
 * FetchData writes the widgets back into a recipe. Save and close go to the host through the
 * HostCalls copied at construction. Window geometry, splitter position and pane order are read
 * from fSettings before the first show and written back on close.
 */
#include "editing/unitFormRecipeEditor.h"

#include "model/classRecipeUtils.h"
#include "storage/datamoduleSystem.h"
#include "editing/editingCatalogue.h"
#include "editing/editingControls.h"
#include "model/uiService.h"
#include "editing/unitDlgModifyPortion.h"
#include "editing/unitFormRecipeIngrEditor.h"
#include "model/unitUtilities.h"
#include "model/unitVLKMessages.h"
#include "shell/skinLook.h"
#include "shell/unitWinUtilities.h"
#include "widgets/skinController.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kDesignedWidth = 900;
constexpr int kDesignedHeight = 700;
constexpr double kUpperPaneShare = 0.27;
constexpr int kMinimumWidth = 798;
// Data role that holds each grid cell's raw value; DisplayRole holds the text shown, and FetchData
// and the edit commands read only this role.
constexpr int kValueRole = Qt::UserRole + 1;

TEditorHostCalls &DefaultCallsSlot() {
  // The one shared set of host calls; each editor copies it at construction, so a later
  // SetDefaultEditorHostCalls reaches only editors built afterwards.
  static TEditorHostCalls calls;
  return calls;
}

QString MsrDisplay(double aMsr, const QString &aType) {
  // Volume measures go through the volume formatter; any other type shows its number, a space and
  // the type text when the amount is positive. For example 2 with "tbsp" shows the number text
  // then " tbsp", while 0 or a negative amount shows nothing.
  if (aType == vlk::MSR_TYPE_VOLUME)
    return vlk::FormatVolume(false, false, false, aMsr);
  if (aMsr > 0.0)
    return vlk::FloatToStr(aMsr) + QLatin1Char(' ') + aType;
  return QString();
}

// The tooltip names the command's keys (and any other way to reach it).
void ShowKeysInToolTip(QAction *aAction, const QString &aAlso = {}) {
  // Builds the text "caption (key1 or key2 or extra)" from the action's shortcuts in the
  // platform's native form. For example Edit Ingredient with Ctrl+E and "double-click" reads "Edit
  // Ingredient (Ctrl+E or double-click)" where Ctrl is the native name; without keys or extra it
  // is the bare caption.
  QStringList ways;
  for (const QKeySequence &k : aAction->shortcuts())
    ways << k.toString(QKeySequence::NativeText);
  if (!aAlso.isEmpty())
    ways << aAlso;
  QString text = aAction->text();
  text.remove(QStringLiteral("..."));
  aAction->setToolTip(ways.isEmpty() ? text : text + QStringLiteral(" (") + ways.join(QStringLiteral(" or ")) + QLatin1Char(')'));
}

QStringList Lines(const QString &aText) {
  // Empty text gives an empty list rather than one empty line, which is what QString::split would
  // return.
  return aText.isEmpty() ? QStringList() : aText.split(QLatin1Char('\n'));
}

} // namespace

void SetDefaultEditorHostCalls(const TEditorHostCalls &aCalls) { DefaultCallsSlot() = aCalls; }

const TEditorHostCalls &DefaultEditorHostCalls() { return DefaultCallsSlot(); }

TfrmRecipeEditor::TfrmRecipeEditor(TEditingCatalogue *aCatalogue, vlk::TdmSystem *aSettings, QWidget *aParent)
    : TRecipeItemEditor(aParent), HostCalls(DefaultEditorHostCalls()), fCatalogue(aCatalogue), fSettings(aSettings) {
  setObjectName(QStringLiteral("frmRecipeEditor"));
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumWidth(kMinimumWidth);
  resize(kDesignedWidth, kDesignedHeight);

  // --- actions and tool bars
  auto makeAction = [this](const char *aName, const char *aCaption, void (TfrmRecipeEditor::*aSlot)()) {
    // Each action is parented to the window, named for lookup and wired to its slot; the caller
    // sets its keys.
    auto *a = new QAction(QString::fromLatin1(aCaption), this);
    a->setObjectName(QString::fromLatin1(aName));
    connect(a, &QAction::triggered, this, aSlot);
    return a;
  };
  actionAddIngredient =
      makeAction("actionAddIngredient", "Add Ingredient...", &TfrmRecipeEditor::actionAddIngredientExecute);
  actionEditIngredient =
      makeAction("actionEditIngredient", "Edit Ingredient...", &TfrmRecipeEditor::actionEditIngredientExecute);
  actionDeleteIngredient =
      makeAction("actionDeleteIngredient", "Delete Ingredient", &TfrmRecipeEditor::actionDeleteIngredientExecute);
  actionModifyPortion =
      makeAction("actionModifyPortion", "Modify Portion...", &TfrmRecipeEditor::actionModifyPortionExecute);
  actionSave = makeAction("actionSave", "Save", &TfrmRecipeEditor::actionSaveExecute);
  actionReload = makeAction("actionReload", "Reload", &TfrmRecipeEditor::actionReloadExecute);
  actionSwapPanes = makeAction("actionSwapPanes", "Swap Panes", &TfrmRecipeEditor::actionSwapPanesExecute);

  // Keys: the line commands act in the ingredient grid only, so Ins, Del and
  // Ctrl+E keep their meaning in the text fields; Save and Reload work
  // anywhere in the window.
  actionAddIngredient->setShortcut(QKeySequence(Qt::Key_Insert));
  // These three actions are added to gridIngr below, and the widget shortcut context makes their
  // keys fire only while the grid has focus.
  actionDeleteIngredient->setShortcut(QKeySequence::Delete);
  actionEditIngredient->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  for (QAction *a : {actionAddIngredient, actionDeleteIngredient, actionEditIngredient})
    a->setShortcutContext(Qt::WidgetShortcut);
  actionSave->setShortcut(QKeySequence::Save);
  actionReload->setShortcuts(QKeySequence::Refresh);
  ShowKeysInToolTip(actionAddIngredient);
  ShowKeysInToolTip(actionDeleteIngredient);
  ShowKeysInToolTip(actionEditIngredient, tr("double-click"));
  ShowKeysInToolTip(actionSave);
  ShowKeysInToolTip(actionReload);
  // Save and Reload are added to the window itself, so their default window context makes them
  // work from any field.
  addActions({actionSave, actionReload});

  auto *tbIngredients = new QToolBar(this);
  tbIngredients->setObjectName(QStringLiteral("tbIngredients"));
  tbIngredients->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tbIngredients->addActions({actionAddIngredient, actionEditIngredient, actionDeleteIngredient, actionModifyPortion});
  auto *tbMain = new QToolBar(this);
  tbMain->setObjectName(QStringLiteral("tbMain"));
  tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tbMain->addActions({actionSave, actionReload, actionSwapPanes});
  auto *bars = new QHBoxLayout;
  bars->addWidget(tbIngredients);
  bars->addWidget(tbMain);
  bars->addStretch();

  // --- general information pane
  pnlLeft = new QWidget(this);
  pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
  auto *gbGeneral = new QGroupBox(QStringLiteral(" General Information"), pnlLeft);
  gbGeneral->setObjectName(QStringLiteral("gbGeneral"));
  editTolvID = new QLineEdit(gbGeneral);
  editTolvID->setObjectName(QStringLiteral("editTolvID"));
  editTolvID->setMaxLength(24);
  editTolvID->setPlaceholderText(QStringLiteral("Tolv ID"));
  editTitle = new QLineEdit(gbGeneral);
  editTitle->setObjectName(QStringLiteral("editTitle"));
  editTitle->setMaxLength(254);
  editTitle->setPlaceholderText(QStringLiteral("Document Title"));
  cbCategory = new QComboBox(gbGeneral);
  cbCategory->setObjectName(QStringLiteral("cbCategory"));
  // TNumberEdit is used as a QDoubleSpinBox below; the 4 is passed to its constructor as is.
  editYield = new TNumberEdit(4, gbGeneral);
  editYield->setObjectName(QStringLiteral("editYield"));
  editPortion = new QLineEdit(gbGeneral);
  editPortion->setObjectName(QStringLiteral("editPortion"));
  // The portion is changed only through the Modify Portion dialog, which Space or a double-click
  // on this field also opens through eventFilter.
  editPortion->setReadOnly(true);
  auto *gl = new QGridLayout(gbGeneral);
  const std::pair<const char *, QWidget *> general[] = {{" Tolv ID: ", editTolvID},
                                                        {" Title: ", editTitle},
                                                        {" Category: ", cbCategory},
                                                        {" Yield: ", editYield},
                                                        {" Portion: ", editPortion}};
  // The count 5 must match the general array; each row is a label in column 0 and its field in
  // column 1.
  for (int i = 0; i < 5; ++i) {
    gl->addWidget(new QLabel(QString::fromLatin1(general[i].first), gbGeneral), i, 0);
    gl->addWidget(general[i].second, i, 1);
  }
  gl->setColumnStretch(1, 1);

  auto *gbNutrition = new QGroupBox(QStringLiteral("Nutritional Information"), pnlLeft);
  gbNutrition->setObjectName(QStringLiteral("gbNutrition"));
  auto makeNumber = [gbNutrition](const char *aName) {
    auto *e = new TNumberEdit(4, gbNutrition);
    e->setObjectName(QString::fromLatin1(aName));
    return e;
  };
  editCalcium = makeNumber("editCalcium");
  editCalories = makeNumber("editCalories");
  editCarbs = makeNumber("editCarbs");
  editChloresterol = makeNumber("editChloresterol");
  editFat = makeNumber("editFat");
  editProtein = makeNumber("editProtein");
  editSodium = makeNumber("editSodium");
  auto *nl = new QGridLayout(gbNutrition);
  const std::pair<const char *, QWidget *> nutrition[] = {
      {" Calcium: ", editCalcium}, {" Calories: ", editCalories}, {" Carbs: ", editCarbs},
      {" Cholesterol: ", editChloresterol}, {" Fat: ", editFat}, {" Protein: ", editProtein},
      {" Sodium: ", editSodium}};
  for (int i = 0; i < 7; ++i) {
    // Lays the seven fields out four to a column pair: for example i = 5 (Protein) goes to row 1,
    // columns 2 and 3, so the first pair holds four and the second three.
    nl->addWidget(new QLabel(QString::fromLatin1(nutrition[i].first), gbNutrition), i % 4, (i / 4) * 2);
    nl->addWidget(nutrition[i].second, i % 4, (i / 4) * 2 + 1);
  }
  auto *leftLayout = new QHBoxLayout(pnlLeft);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(gbGeneral, 3);
  leftLayout->addWidget(gbNutrition, 2);

  // --- page pane
  pnlRight = new QWidget(this);
  pnlRight->setObjectName(QStringLiteral("pnlRight"));
  pcPages = new QTabWidget(pnlRight);
  pcPages->setObjectName(QStringLiteral("pcPages"));
  // The in-memory ingredient table; one row per recipe line, with the col* constants as column
  // indices.
  memtblIngr = new QStandardItemModel(0, colCount, this);
  memtblIngr->setObjectName(QStringLiteral("memtblIngr"));
  // The raw names stay as headers of the columns hidden below, and the four visible columns get
  // readable captions next.
  const char *const headers[colCount] = {"IngrID",        "IngrName",       "IngrWt",     "IngrMsr",
                                         "IngrMsrType",   "IngrWtDisplay",  "IngrMsrDisplay", "IngrIssue",
                                         "RowKey",        "IngrProcess",    "IngrIsLiquid"};
  for (int c = 0; c < colCount; ++c)
    memtblIngr->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(headers[c]));
  memtblIngr->setHeaderData(colIngrName, Qt::Horizontal, QStringLiteral(" Ingredient"));
  memtblIngr->setHeaderData(colIngrWtDisplay, Qt::Horizontal, QStringLiteral(" Weight"));
  memtblIngr->setHeaderData(colIngrMsrDisplay, Qt::Horizontal, QStringLiteral(" Measure"));
  memtblIngr->setHeaderData(colIngrIssue, Qt::Horizontal, QStringLiteral(" Issue"));
  gridIngr = new QTableView(pnlRight);
  gridIngr->setObjectName(QStringLiteral("gridIngr"));
  gridIngr->setModel(memtblIngr);
  gridIngr->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridIngr->setSelectionMode(QAbstractItemView::ExtendedSelection);
  gridIngr->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridIngr->verticalHeader()->hide();
  // Hidden columns hold only data for FetchData and the edit dialog; the grid shows name, weight
  // text, measure text and issue.
  for (int c : {colIngrID, colIngrWt, colIngrMsr, colIngrMsrType, colRowKey, colIngrProcess, colIngrIsLiquid})
    gridIngr->setColumnHidden(c, true);
  gridIngr->horizontalHeader()->setSectionResizeMode(colIngrName, QHeaderView::Stretch);
  connect(gridIngr, &QTableView::doubleClicked, this, [this] { actionEditIngredientExecute(); });
  // Giving the grid these actions is what makes their WidgetShortcut keys active while it has
  // focus.
  gridIngr->addActions({actionAddIngredient, actionEditIngredient, actionDeleteIngredient});
  memoMethod = new QPlainTextEdit(pnlRight);
  memoMethod->setObjectName(QStringLiteral("memoMethod"));
  memoNotes = new QPlainTextEdit(pnlRight);
  memoNotes->setObjectName(QStringLiteral("memoNotes"));
  for (QPlainTextEdit *m : {memoMethod, memoNotes}) {
    // Tab types a tab character in the method and notes text instead of moving focus.
    m->setTabChangesFocus(false);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  pcPages->addTab(gridIngr, QStringLiteral(" Ingredients "));
  pcPages->addTab(memoMethod, QStringLiteral(" Method "));
  pcPages->addTab(memoNotes, QStringLiteral(" Notes "));
  auto *rightLayout = new QVBoxLayout(pnlRight);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(pcPages);

  // --- splitter with the two panes
  splitterBase = new QSplitter(Qt::Vertical, this);
  splitterBase->setObjectName(QStringLiteral("splitterBase"));
  // Neither pane can be dragged to zero height.
  splitterBase->setChildrenCollapsible(false);
  // Two fixed host panes; actionSwapPanesExecute moves pnlLeft and pnlRight between them, so the
  // splitter's children never change.
  fUpperPane = new QWidget(splitterBase);
  fUpperPane->setObjectName(QStringLiteral("pnlUpper"));
  fLowerPane = new QWidget(splitterBase);
  fLowerPane->setObjectName(QStringLiteral("pnlLower"));
  for (QWidget *pane : {fUpperPane, fLowerPane}) {
    auto *l = new QVBoxLayout(pane);
    l->setContentsMargins(0, 0, 0, 0);
  }
  fUpperPane->layout()->addWidget(pnlLeft);
  fLowerPane->layout()->addWidget(pnlRight);
  splitterBase->addWidget(fUpperPane);
  splitterBase->addWidget(fLowerPane);
  // Default upper pane height before RestoreLayout: 700 × 0.27 = 189 pixels.
  fSplitterPos = int(kDesignedHeight * kUpperPaneShare);

  auto *main = new QVBoxLayout(this);
  main->setContentsMargins(4, 4, 4, 4);
  main->addLayout(bars);
  main->addWidget(splitterBase, 1);

  // --- change tracking
  connect(editTolvID, &QLineEdit::textChanged, this, [this] { FieldChange(editTolvID); });
  // Every edit of a tracked widget goes through FieldChange, which ignores changes made while
  // IsLoading is set.
  connect(editTitle, &QLineEdit::textChanged, this, [this] { FieldChange(editTitle); });
  connect(memoMethod, &QPlainTextEdit::textChanged, this, [this] { FieldChange(memoMethod); });
  connect(memoNotes, &QPlainTextEdit::textChanged, this, [this] { FieldChange(memoNotes); });
  for (TNumberEdit *e : {editYield, editCalcium, editCalories, editCarbs, editChloresterol, editFat, editProtein,
                         editSodium})
    connect(e, &QDoubleSpinBox::valueChanged, this, [this, e] { FieldChange(e); });
  // The combo's item data is the category ID; fCategoryID is updated only for user changes, since
  // SetCategoryID and LoadCategories set IsLoading around their own index changes.
  connect(cbCategory, &QComboBox::currentIndexChanged, this, [this](int aIndex) {
    if (IsLoading)
      return;
    fCategoryID = aIndex >= 0 ? cbCategory->itemData(aIndex).toLongLong() : 0;
    FieldChange(cbCategory);
  });

  // --- keys
  fKeyCycle = {editTolvID,  editTitle,    cbCategory, editYield,        editPortion, editCalcium,
               editCalories, editCarbs,   editChloresterol, editFat,     editProtein, editSodium};
  // Enter and Shift+Enter step through these fields in this order, wrapping at both ends (see
  // NextField).
  for (QWidget *w : fKeyCycle)
    w->installEventFilter(this);

  // --- creation state
  IsLoading = true;
  // IsLoading stays set through the rest of setup so that loading the categories, Clear and the
  // setters do not mark the new editor unsaved.
  LoadCategories();
  pcPages->setCurrentIndex(0);
  oRecipe = std::make_unique<vlk::TTolvaneRecipe>();
  // The recipe's messages come back to HandleMessage through this receiver.
  oRecipe->MsgReceiver = this;
  // The designed size, grown to what the desktop's font needs (both tool bars in full).
  resize(QSize(kDesignedWidth, kDesignedHeight).expandedTo(sizeHint()));
  // RestoreLayout reads the stored geometry and pane order; the pane order is applied on the first
  // show.
  RestoreLayout();
  Clear();
  // With IsLoading still set, this clears the flag without fetching the empty fields into oRecipe.
  SetNeedToSave(false);
  IsLoading = false;
  connect(&vlk::TSkinController::Instance(), &vlk::TSkinController::skinChanged, this,
          &TfrmRecipeEditor::AdaptSkinChange);
}

// Reapplies the skin's layout colour to the window, splitter and both panels; RefreshScreen also
// calls it on each refresh.
void TfrmRecipeEditor::AdaptSkinChange() { TakeLayoutControlColor({this, splitterBase, pnlLeft, pnlRight}); }

// Delegates with the raw pointer and then keeps the catalogue alive for the editor's life in
// fOwnedCatalogue; the argument still owns it while the delegated constructor runs.
TfrmRecipeEditor::TfrmRecipeEditor(std::unique_ptr<TEditingCatalogue> aCatalogue, vlk::TdmSystem *aSettings,
                                   QWidget *aParent)
    : TfrmRecipeEditor(aCatalogue.get(), aSettings, aParent) {
  fOwnedCatalogue = std::move(aCatalogue);
}

TfrmRecipeEditor::~TfrmRecipeEditor() {
  // The ingredient rows and the recipe copy are released first, then the layout is written unless
  // closeEvent has done so since the last show.
  memtblIngr->removeRows(0, memtblIngr->rowCount());
  oRecipe.reset();
  // Closing wrote the layout already; a later write would undo what an
  // editor opened since has stored.
  if (!fLayoutSaved)
    SaveLayout();
}

// ---------------------------------------------------------------------------
// Loading and fetching

void TfrmRecipeEditor::LoadData(TfrmTabs *aTabs, const vlk::TTolvaneRecipe &aItem) {
  // A null tab form keeps the one set by an earlier load, so Save and close still reach a host.
  if (aTabs)
    fParentDataForm = aTabs;
  DoLoadData(false, aItem);
}

// With aFromSelf set, the widgets are refilled from oRecipe as it stands, which is how Reload
// discards edits; otherwise aItem is first copied into oRecipe.
void TfrmRecipeEditor::DoLoadData(bool aFromSelf, const vlk::TTolvaneRecipe &aItem) {
  if (!aFromSelf) {
    // The copy reports to this editor only, and copying says nothing.
    oRecipe->MsgReceiver = nullptr;
    // The unsaved flag is copied before Assign, with no receiver attached, so neither step reaches
    // HandleMessage.
    oRecipe->SetNeedToSave(aItem.NeedToSave());
    oRecipe->Assign(aItem);
    oRecipe->MsgReceiver = this;
  }
  const vlk::TTolvaneRecipe &r = aFromSelf ? *oRecipe : aItem;
  // IsLoading stops the setters and FieldChange from marking the editor unsaved while the widgets
  // are filled.
  IsLoading = true;
  const std::pair<TNumberEdit *, double> nutrition[] = {
      {editCalcium, r.Calcium()}, {editCalories, r.Calories()}, {editCarbs, r.Carbs()},
      {editChloresterol, r.Cholesterol()}, {editFat, r.Fat()}, {editProtein, r.Protein()},
      {editSodium, r.Sodium()}};
  for (const auto &[edit, value] : nutrition)
    edit->SetExact(value);
  SetCategoryID(r.CategoryID());
  SetMethod(r.Method().join(QLatin1Char('\n')));
  SetTolvID(r.Tolv_ID());
  SetNotes(r.Notes().join(QLatin1Char('\n')));
  SetPortionAmt(r.PortionAmt());
  SetPortionIsLiquid(r.PortionIsLiquid());
  SetPortionType(r.PortionType());
  SetTitle(r.Title());
  SetYield(r.Yield());

  // The grid is rebuilt in the recipe's line order with painting off; each row gets a new RowKey
  // from fNextRowKey, which is never reset.
  gridIngr->setUpdatesEnabled(false);
  memtblIngr->removeRows(0, memtblIngr->rowCount());
  for (const vlk::TIngredient *line : r.Ingredients())
    AppendRow(line->Ingr_ID(), line->Ingr_Name(), line->Ingr_WT, line->Ingr_Msr, line->Ingr_MsrType,
              line->Ingr_Issue, line->Ingr_Process, line->Ingr_IsLiquid);
  if (memtblIngr->rowCount() > 0)
    gridIngr->setCurrentIndex(memtblIngr->index(0, colIngrName));
  gridIngr->setUpdatesEnabled(true);
  // Both flags are needed: the copied recipe carries unsaved edits from its tab, and this editor
  // still shows its own unsaved state.
  if (oRecipe->NeedToSave() && NeedToSave()) {
    // The tab's item already held unsaved edits when it was loaded: dropping
    // this editor's own edits must not report the item saved.
    const vlk::TMessageReceivers receivers = MessageReceivers;
    MessageReceivers.Clear();
    SetNeedToSave(false);
    MessageReceivers = receivers;
  } else {
    // IsLoading is still set here, so SetNeedToSave skips fetching the widgets back into oRecipe.
    SetNeedToSave(false);
  }
  IsLoading = false;
}

// Writes every widget value into aItem only when the editor holds unsaved edits; otherwise aItem
// is left as it was.
void TfrmRecipeEditor::FetchData(vlk::TTolvaneRecipe &aItem) {
  if (!NeedToSave())
    return;
  aItem.SetCalcium(Calcium());
  aItem.SetCalories(Calories());
  aItem.SetCarbs(Carbs());
  aItem.SetCategoryID(CategoryID());
  // CategoryName gives the plain title of the selected category, without the tree indentation
  // shown in the combo.
  aItem.SetCategoryName(CategoryName());
  aItem.SetCholesterol(Chloresterol());
  aItem.SetFat(Fat());
  // Method and notes are split into lines, so an empty text gives an empty list.
  aItem.SetMethod(Lines(Method()));
  aItem.SetTolv_ID(TolvID());
  aItem.SetNotes(Lines(Notes()));
  aItem.SetPortionAmt(PortionAmt());
  aItem.SetPortionIsLiquid(PortionIsLiquid());
  aItem.SetPortionType(PortionType());
  aItem.SetProtein(Protein());
  aItem.SetSodium(Sodium());
  aItem.SetTitle(Title());
  aItem.SetYield(Yield());
  // The item's lines are replaced by the grid rows in grid order, each built from the raw values
  // in kValueRole.
  aItem.Ingredients().Clear();
  for (int i = 0; i < memtblIngr->rowCount(); ++i) {
    auto line = std::make_unique<vlk::TIngredient>();
    auto v = [this, i](int aCol) { return memtblIngr->index(i, aCol).data(kValueRole); };
    line->SetIngr_ID(v(colIngrID).toLongLong());
    line->Ingr_Issue = v(colIngrIssue).toString();
    line->Ingr_Msr = v(colIngrMsr).toDouble();
    line->Ingr_MsrType = v(colIngrMsrType).toString();
    line->SetIngr_Name(v(colIngrName).toString());
    line->Ingr_WT = v(colIngrWt).toDouble();
    line->Ingr_Process = v(colIngrProcess).toString();
    line->Ingr_IsLiquid = v(colIngrIsLiquid).toBool();
    // Positions are numbered from 1 in grid order, so a row moved or deleted in the grid renumbers
    // the lines after it.
    line->SetIngr_Position(i + 1);
    // The new line is released from its unique_ptr and handed to the recipe's ingredient list.
    aItem.Ingredients().Add(line.release());
  }
  // The item is marked unsaved, so its owner knows it has edits to store.
  aItem.SetNeedToSave(true);
}

// ---------------------------------------------------------------------------
// Ingredient rows

void TfrmRecipeEditor::AppendRow(qint64 aID, const QString &aName, double aWt, double aMsr, const QString &aMsrType,
                                 const QString &aIssue, const QString &aProcess, bool aIsLiquid) {
  // Every column gets an item before the row is appended, so the setData calls below always find a
  // cell.
  QList<QStandardItem *> items;
  for (int c = 0; c < colCount; ++c)
    items << new QStandardItem;
  // Raw values are stored in both kValueRole and DisplayRole; the weight and measure columns shown
  // to the user are then filled from them by SetDisplayTexts.
  memtblIngr->appendRow(items);
  const int row = memtblIngr->rowCount() - 1;
  auto set = [this, row](int aCol, const QVariant &aValue) {
    memtblIngr->setData(memtblIngr->index(row, aCol), aValue, kValueRole);
    memtblIngr->setData(memtblIngr->index(row, aCol), aValue, Qt::DisplayRole);
  };
  set(colIngrID, aID);
  set(colIngrName, aName);
  set(colIngrWt, aWt);
  set(colIngrMsr, aMsr);
  set(colIngrMsrType, aMsrType);
  set(colIngrIssue, aIssue);
  set(colRowKey, fNextRowKey++);
  set(colIngrProcess, aProcess);
  set(colIngrIsLiquid, aIsLiquid);
  SetDisplayTexts(row);
}

// Rebuilds the two visible text columns of a row from its raw weight, measure and measure type; it
// must run after any of those three values change.
void TfrmRecipeEditor::SetDisplayTexts(int aRow) {
  const double wt = memtblIngr->index(aRow, colIngrWt).data(kValueRole).toDouble();
  const double msr = memtblIngr->index(aRow, colIngrMsr).data(kValueRole).toDouble();
  const QString type = memtblIngr->index(aRow, colIngrMsrType).data(kValueRole).toString();
  memtblIngr->setData(memtblIngr->index(aRow, colIngrWtDisplay), vlk::FormatWeight(false, false, false, wt),
                      Qt::DisplayRole);
  memtblIngr->setData(memtblIngr->index(aRow, colIngrMsrDisplay), MsrDisplay(msr, type), Qt::DisplayRole);
}

// Returns each selected row once, in selection order; with nothing selected it falls back to the
// current row, and with no current row it returns an empty list.
QList<int> TfrmRecipeEditor::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex &i : gridIngr->selectionModel()->selectedRows())
    if (!rows.contains(i.row()))
      rows << i.row();
  if (rows.isEmpty() && gridIngr->currentIndex().isValid())
    rows << gridIngr->currentIndex().row();
  return rows;
}

void TfrmRecipeEditor::actionAddIngredientExecute() {
  // One dialog is reused for a run of additions, and its fields are reset between rows inside
  // BeginEdit and EndEdit.
  TfrmRecipeIngrEditor editor(fCatalogue, this);
  for (;;) {
    editor.BeginEdit();
    editor.SetIngrID(0);
    editor.SetIngrIssue(QString());
    editor.fMsrType.clear();
    editor.SetIngrMsr(0.0);
    editor.SetIngrWt(0.0);
    editor.EndEdit();
    // Cancelling the dialog ends the run; rows added earlier in the run stay.
    if (vlk::Ui().ExecDialog(&editor) != QDialog::Accepted)
      break;
    try {
      // The getters can throw EConvertError on unreadable input; the error is shown and the run
      // stops without adding the row.
      const double msr = editor.IngrMsr();
      const double wt = editor.IngrWt();
      AppendRow(editor.IngrID(), editor.IngrName(), wt, msr, editor.MsrType(), editor.IngrIssue());
    } catch (const vlk::EConvertError &e) {
      vlk::Ui().ShowErrorMessage(e.Message());
      SetNeedToSave(true);
      break;
    }
    // The new last row becomes current, so a following Edit acts on it.
    gridIngr->setCurrentIndex(memtblIngr->index(memtblIngr->rowCount() - 1, colIngrName));
    SetNeedToSave(true);
    // Entering a recipe's lines is a run of them: Enter goes on to the next.
    if (vlk::Ui().AskYesNo(QStringLiteral("Would you like to add another ingredient?"), true,
                           vlk::TModalResult::Yes) != vlk::TModalResult::Yes)
      break;
  }
}

// Edits the current grid row, or the first row when none is current; it does nothing on an empty
// grid.
void TfrmRecipeEditor::actionEditIngredientExecute() {
  if (memtblIngr->rowCount() == 0)
    return;
  if (!gridIngr->currentIndex().isValid())
    gridIngr->setCurrentIndex(memtblIngr->index(0, colIngrName));
  const int row = gridIngr->currentIndex().row();
  auto value = [this, row](int aCol) { return memtblIngr->index(row, aCol).data(kValueRole); };

  TfrmRecipeIngrEditor editor(fCatalogue, this);
  editor.BeginEdit();
  editor.SetIngrID(value(colIngrID).toLongLong());
  editor.SetIngrName(value(colIngrName).toString());
  editor.SetIngrIssue(value(colIngrIssue).toString());
  editor.fMsrType = value(colIngrMsrType).toString();
  editor.SetIngrMsr(value(colIngrMsr).toDouble());
  editor.SetIngrWt(value(colIngrWt).toDouble());
  editor.EndEdit();
  if (vlk::Ui().ExecDialog(&editor) != QDialog::Accepted)
    return;

  // All new values are read before any cell is written, so a conversion error leaves the row
  // unchanged.
  QVariant newValues[colCount];
  try {
    newValues[colIngrID] = editor.IngrID();
    newValues[colIngrIssue] = editor.IngrIssue();
    newValues[colIngrName] = editor.IngrName();
    newValues[colIngrMsr] = editor.IngrMsr();
    newValues[colIngrMsrType] = editor.MsrType();
    newValues[colIngrWt] = editor.IngrWt();
  } catch (const vlk::EConvertError &e) {
    vlk::Ui().ShowErrorMessage(e.Message());
    return;
  }
  bool changed = false;
  // Only columns whose raw value differs are written; for example changing just the weight from
  // 100 to 150 rewrites colIngrWt alone, then the display texts.
  for (int c : {colIngrID, colIngrIssue, colIngrName, colIngrMsr, colIngrMsrType, colIngrWt}) {
    if (value(c) == newValues[c])
      continue;
    memtblIngr->setData(memtblIngr->index(row, c), newValues[c], kValueRole);
    memtblIngr->setData(memtblIngr->index(row, c), newValues[c], Qt::DisplayRole);
    changed = true;
  }
  SetDisplayTexts(row);
  // Accepting the dialog without any change leaves the unsaved flag as it was.
  if (changed)
    SetNeedToSave(true);
}

void TfrmRecipeEditor::actionDeleteIngredientExecute() {
  if (memtblIngr->rowCount() == 0)
    return;
  // Names are gathered for the confirmation text and row keys for matching, so the rows to remove
  // are known by key rather than by row number.
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty())
    return;
  QStringList names;
  QSet<qint64> keys;
  for (int r : rows) {
    names << memtblIngr->index(r, colIngrName).data(kValueRole).toString();
    keys.insert(memtblIngr->index(r, colRowKey).data(kValueRole).toLongLong());
  }
  if (vlk::Ui().AskYesNo(QStringLiteral("Are you sure you wish to delete the following ingredients?") +
                         QStringLiteral("\n\n") + names.join(QLatin1Char('\n'))) != vlk::TModalResult::Yes)
    return;
  // Each line has its own key, so exactly the selected lines go.
  for (int r = memtblIngr->rowCount() - 1; r >= 0; --r)
    if (keys.contains(memtblIngr->index(r, colRowKey).data(kValueRole).toLongLong()))
      memtblIngr->removeRow(r);
  gridIngr->clearSelection();
  if (memtblIngr->rowCount() > 0)
    gridIngr->selectionModel()->setCurrentIndex(memtblIngr->index(0, colIngrName), QItemSelectionModel::NoUpdate);
  SetNeedToSave(true);
}

// ---------------------------------------------------------------------------
// Other commands

void TfrmRecipeEditor::actionModifyPortionExecute() {
  // The dialog starts from the current portion; on accept each setter marks the editor unsaved
  // only if its value differs, and ShowPortion refreshes the read-only text.
  TdlgModifyPortion dlg(this);
  dlg.SetIsLiquid(PortionIsLiquid());
  dlg.SetPortion(PortionAmt());
  dlg.SetPortionType(PortionType());
  dlg.SetAllowChangeType(true);
  if (vlk::Ui().ExecDialog(&dlg) != QDialog::Accepted)
    return;
  SetPortionAmt(dlg.Portion());
  SetPortionIsLiquid(dlg.IsLiquid());
  SetPortionType(dlg.PortionType());
  ShowPortion();
}

// Refills every widget and the grid from oRecipe, which holds the recipe as loaded or as last
// stored (see SetNeedToSave), dropping edits made since.
void TfrmRecipeEditor::actionReloadExecute() { DoLoadData(true, *oRecipe); }

// CheckNumberFields receives the whole window; Save stops here when it returns false.
bool TfrmRecipeEditor::FieldsReadable() { return CheckNumberFields(this); }

void TfrmRecipeEditor::actionSaveExecute() {
  if (!FieldsReadable())
    return;
  // Saved all the same: a new recipe may be finished in several sittings.
  if (!(Yield() > 0.0) && memtblIngr->rowCount() > 0)
    vlk::Ui().ShowInfoMessage(QStringLiteral("This recipe has ingredient lines but a yield of 0. It is saved, but it "
                                             "cannot be scaled, and meals use its quantities as they stand, until "
                                             "its yield is set."));
  // Without a host Save call nothing is stored, and the screen is only refreshed.
  if (HostCalls.Save)
    HostCalls.Save(fParentDataForm, Tag());
  RefreshScreen();
}

// A user click toggles the order; showEvent calls it with IsLoading set to apply the order read by
// RestoreLayout without toggling it.
void TfrmRecipeEditor::actionSwapPanesExecute() {
  if (!IsLoading)
    fIsGeneralLeft = !fIsGeneralLeft;
  QWidget *upper = fIsGeneralLeft ? pnlLeft : pnlRight;
  QWidget *lower = fIsGeneralLeft ? pnlRight : pnlLeft;
  // Both panels are taken out of both pane layouts, so the swap is correct whichever pane holds
  // each one.
  fUpperPane->layout()->removeWidget(pnlLeft);
  fUpperPane->layout()->removeWidget(pnlRight);
  fLowerPane->layout()->removeWidget(pnlLeft);
  fLowerPane->layout()->removeWidget(pnlRight);
  upper->setParent(fUpperPane);
  fUpperPane->layout()->addWidget(upper);
  lower->setParent(fLowerPane);
  fLowerPane->layout()->addWidget(lower);
  // Setting a new parent hides a widget, so each panel is shown again after moving.
  upper->show();
  lower->show();
  RefreshScreen();
}

// ---------------------------------------------------------------------------
// State

void TfrmRecipeEditor::Clear() {
  // Resets text, yield (to 100) and portion only; the nutrition values, category and ingredient
  // rows are left as they are.
  SetTolvID(QString());
  SetTitle(QString());
  SetYield(100.0);
  SetPortionAmt(0.0);
  SetPortionType(QString());
  SetMethod(QString());
  SetNotes(QString());
}

void TfrmRecipeEditor::SetNeedToSave(bool aValue) {
  // Outside loading, false means the host stored the item: what the fields
  // hold is the stored recipe now, so the caption follows it and a later
  // Reload goes back to it.
  if (!aValue && !IsLoading && oRecipe) {
    // The receiver is detached so that the fetch and the flag change on oRecipe do not echo back
    // through HandleMessage.
    oRecipe->MsgReceiver = nullptr;
    if (NeedToSave())
      FetchData(*oRecipe);
    oRecipe->SetNeedToSave(false);
    oRecipe->MsgReceiver = this;
  }
  // Setting true only forwards the flag; in both cases the caption and action states are
  // refreshed.
  TRecipeItemEditor::SetNeedToSave(aValue);
  RefreshScreen();
}

// Called for every tracked widget edit; outside loading it marks the editor unsaved.
void TfrmRecipeEditor::FieldChange(QObject *aSender) {
  if (IsLoading)
    return;
  SetNeedToSave(true);
  // Numeric fields are held at 0 or above; setting 0 fires valueChanged again, which only marks
  // the editor unsaved again.
  if (auto *spin = qobject_cast<QDoubleSpinBox *>(aSender); spin && spin->value() < 0.0)
    spin->setValue(0.0);
}

void TfrmRecipeEditor::RefreshScreen() {
  AdaptSkinChange();
  UpdateCaptionText();
  ShowPortion();
  const bool hasRows = memtblIngr->rowCount() > 0;
  // Save and Reload are enabled only with unsaved edits; Edit and Delete need at least one
  // ingredient row.
  actionSave->setEnabled(NeedToSave());
  actionReload->setEnabled(NeedToSave());
  actionSwapPanes->setEnabled(true);
  actionAddIngredient->setEnabled(true);
  actionEditIngredient->setEnabled(hasRows);
  actionDeleteIngredient->setEnabled(hasRows);
  actionModifyPortion->setEnabled(true);
}

void TfrmRecipeEditor::UpdateCaptionText() {
  // The caption is built from oRecipe, not from the fields, so it changes only when the recipe is
  // loaded or stored. For example ID "A12" with title "Soup" gives "A12 - Soup", and an empty ID
  // gives just "Soup".
  const QString id = oRecipe ? oRecipe->Tolv_ID().trimmed() : QString();
  const QString title = oRecipe ? oRecipe->Title().trimmed() : QString();
  fBaseCaption = id + (id.isEmpty() ? QString() : QStringLiteral(" - ")) + title;
  UpdateCaption();
}

void TfrmRecipeEditor::ShowPortion() {
  // The portion lives in fPortionAmt and fPortionType, not in the read-only field, which only
  // shows their formatted text.
  editPortion->setText(vlk::FormatQuantity(fPortionType, false, false, fPortionAmt));
}

// The recipe's unsaved message marks the editor unsaved, and its saved message runs the store path
// of SetNeedToSave; other messages are ignored.
void TfrmRecipeEditor::HandleMessage(const vlk::TVLKMessageEvent &m) {
  if (m.msg() == vlk::WM_RECIPE_NEED_TO_SAVE)
    SetNeedToSave(true);
  else if (m.msg() == vlk::WM_RECIPE_SAVED)
    SetNeedToSave(false);
}

// ---------------------------------------------------------------------------
// Properties

QString TfrmRecipeEditor::TolvID() const { return editTolvID->text(); }
void TfrmRecipeEditor::SetTolvID(const QString &aValue) {
  // Each setter writes only when the value differs, leaving the widget and its change signals
  // alone when nothing changed.
  if (editTolvID->text() != aValue)
    editTolvID->setText(aValue);
}
QString TfrmRecipeEditor::Title() const { return editTitle->text(); }
void TfrmRecipeEditor::SetTitle(const QString &aValue) {
  if (editTitle->text() != aValue)
    editTitle->setText(aValue);
}
double TfrmRecipeEditor::Yield() const { return editYield->Exact(); }
void TfrmRecipeEditor::SetYield(double aValue) {
  if (editYield->Exact() != aValue)
    editYield->SetExact(aValue);
}
double TfrmRecipeEditor::Calcium() const { return editCalcium->Exact(); }
double TfrmRecipeEditor::Calories() const { return editCalories->Exact(); }
double TfrmRecipeEditor::Carbs() const { return editCarbs->Exact(); }
double TfrmRecipeEditor::Chloresterol() const { return editChloresterol->Exact(); }
double TfrmRecipeEditor::Fat() const { return editFat->Exact(); }
double TfrmRecipeEditor::Protein() const { return editProtein->Exact(); }
double TfrmRecipeEditor::Sodium() const { return editSodium->Exact(); }
QString TfrmRecipeEditor::Method() const { return memoMethod->toPlainText(); }
void TfrmRecipeEditor::SetMethod(const QString &aValue) {
  if (memoMethod->toPlainText() != aValue)
    memoMethod->setPlainText(aValue);
}
QString TfrmRecipeEditor::Notes() const { return memoNotes->toPlainText(); }
void TfrmRecipeEditor::SetNotes(const QString &aValue) {
  if (memoNotes->toPlainText() != aValue)
    memoNotes->setPlainText(aValue);
}

void TfrmRecipeEditor::SetCategoryID(qint64 aValue) {
  // findData gives -1 for an ID missing from the list, which clears the combo's selection, while
  // fCategoryID still takes the new ID.
  const int index = cbCategory->findData(aValue);
  const bool wasLoading = IsLoading;
  // IsLoading is forced around the index change so the combo handler does not overwrite
  // fCategoryID or mark the editor unsaved.
  IsLoading = true;
  cbCategory->setCurrentIndex(index);
  IsLoading = wasLoading;
  if (aValue == fCategoryID)
    return;
  fCategoryID = aValue;
  // Only a changed ID set outside loading marks the editor unsaved.
  if (!IsLoading)
    SetNeedToSave(true);
}

QString TfrmRecipeEditor::CategoryName() const {
  const int index = cbCategory->findData(fCategoryID);
  // kValueRole holds the category's plain title, without the indentation of the display text.
  if (index >= 0)
    return cbCategory->itemData(index, kValueRole).toString();
  // An ID missing from the list falls back to the loaded recipe's own category name when the IDs
  // match, and to an empty name otherwise.
  return oRecipe && oRecipe->CategoryID() == fCategoryID ? oRecipe->CategoryName() : QString();
}

// The three portion setters keep the values in fields, and mark the editor unsaved only for a real
// change outside loading.
void TfrmRecipeEditor::SetPortionAmt(double aValue) {
  if (aValue == fPortionAmt)
    return;
  fPortionAmt = aValue;
  if (!IsLoading)
    SetNeedToSave(true);
}

void TfrmRecipeEditor::SetPortionIsLiquid(bool aValue) {
  if (aValue == fPortionIsLiquid)
    return;
  fPortionIsLiquid = aValue;
  if (!IsLoading)
    SetNeedToSave(true);
}

void TfrmRecipeEditor::SetPortionType(const QString &aValue) {
  if (aValue == fPortionType)
    return;
  fPortionType = aValue;
  if (!IsLoading)
    SetNeedToSave(true);
}

void TfrmRecipeEditor::LoadCategories() {
  // With no catalogue the combo is left empty.
  const QVector<TCategoryEntry> all = fCatalogue ? fCatalogue->Categories() : QVector<TCategoryEntry>();
  const bool wasLoading = IsLoading;
  IsLoading = true;
  cbCategory->clear();
  // The tree under the root value 0, each level in title order (the list
  // comes ordered by title); nodes that do not reach the root go last.
  QSet<qint64> placed;
  // Depth-first: each entry is followed by its children, with four spaces of indentation per
  // level, for example a child of a top-level category shows as four spaces then its title.
  std::function<void(qint64, int)> addChildren = [&](qint64 aParent, int aDepth) {
    for (const TCategoryEntry &c : all) {
      // The placed set keeps each entry from being added twice, which also stops the recursion on
      // a parent cycle.
      if (c.ParentID != aParent || placed.contains(c.ID))
        continue;
      placed.insert(c.ID);
      cbCategory->addItem(QString(aDepth * 4, QLatin1Char(' ')) + c.Title, c.ID);
      cbCategory->setItemData(cbCategory->count() - 1, c.Title, kValueRole);
      addChildren(c.ID, aDepth + 1);
    }
  };
  addChildren(0, 0);
  // Entries whose parent chain never reaches 0 are added in list order as top-level items, with
  // their children indented one level.
  for (const TCategoryEntry &c : all)
    if (!placed.contains(c.ID)) {
      placed.insert(c.ID);
      cbCategory->addItem(c.Title, c.ID);
      cbCategory->setItemData(cbCategory->count() - 1, c.Title, kValueRole);
      addChildren(c.ID, 1);
    }
  // The selection is restored from fCategoryID after the rebuild; an ID no longer in the list
  // leaves no item selected.
  cbCategory->setCurrentIndex(cbCategory->findData(fCategoryID));
  IsLoading = wasLoading;
}

// ---------------------------------------------------------------------------
// Window

QWidget *TfrmRecipeEditor::NextField(QWidget *aFrom, bool aBackward) const {
  // Widgets outside fKeyCycle get null, so eventFilter lets their Enter key through.
  const qsizetype i = fKeyCycle.indexOf(aFrom);
  if (i < 0)
    return nullptr;
  const qsizetype n = fKeyCycle.size();
  // Stepping wraps: with 12 fields, forward from index 11 gives (11 + 1) % 12 = 0, and backward
  // from 0 gives (0 + 11) % 12 = 11.
  return fKeyCycle[(i + (aBackward ? n - 1 : 1)) % n];
}

bool TfrmRecipeEditor::eventFilter(QObject *aWatched, QEvent *aEvent) {
  auto *w = qobject_cast<QWidget *>(aWatched);
  if (w && aEvent->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(aEvent);
    // Enter in a cycle field moves focus to the next field, or the previous one with Shift, and
    // the key is consumed.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      if (QWidget *next = NextField(w, k->modifiers() & Qt::ShiftModifier)) {
        next->setFocus(Qt::TabFocusReason);
        return true;
      }
    }
    // Space or a double-click on the read-only portion field opens the Modify Portion dialog.
    if (w == editPortion && k->key() == Qt::Key_Space) {
      actionModifyPortionExecute();
      return true;
    }
  }
  if (w == editPortion && aEvent->type() == QEvent::MouseButtonDblClick) {
    actionModifyPortionExecute();
    return true;
  }
  return TRecipeItemEditor::eventFilter(aWatched, aEvent);
}

void TfrmRecipeEditor::showEvent(QShowEvent *aEvent) {
  TRecipeItemEditor::showEvent(aEvent);
  // Each show clears the flag, so the destructor writes the layout unless a close follows this
  // show.
  fLayoutSaved = false;
  if (fShownOnce)
    return;
  // The rest runs on the first show only, when the widgets have real sizes.
  fShownOnce = true;
  AdaptSkinChange();
  RefreshScreen();
  const bool wasLoading = IsLoading;
  IsLoading = true;
  actionSwapPanesExecute();
  IsLoading = wasLoading;
  // The lower pane gets the rest of the splitter's height and at least 1 pixel. For example a
  // splitter 500 high with fSplitterPos 189 gives {189, 311}, and one 100 high gives {189, 1}.
  const int total = std::max(splitterBase->height(), fSplitterPos + 1);
  splitterBase->setSizes({fSplitterPos, std::max(1, total - fSplitterPos)});
  editTolvID->setFocus();
}

// Unsaved edits are handed to the host through UpdateRecObj when a host call is set, except while
// the tab itself is closing.
void TfrmRecipeEditor::closeEvent(QCloseEvent *aEvent) {
  // Unsaved edits move into the tab, which asks when it is closed.
  if (!IsTabClosing() && NeedToSave() && HostCalls.UpdateRecObj)
    HostCalls.UpdateRecObj(fParentDataForm, Tag());
  // Written now, not when the object goes: the next editor reads it at once.
  SaveLayout();
  // Tells the destructor that the layout is already written.
  fLayoutSaved = true;
  aEvent->accept();
}

// Reads the stored geometry, splitter position, maximized state and pane order, each with a
// default for first use; nothing happens without fSettings.
void TfrmRecipeEditor::RestoreLayout() {
  if (!fSettings)
    return;
  const QString &form = vlk::sysdata::kfrmRecipeEditor;
  using namespace vlk::sysdata;
  // First use: centred on the screen.
  QPoint designed = pos();
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    designed = screen->availableGeometry().center() - QPoint(width() / 2, height() / 2);
  const int left = fSettings->fetchSysDataInt(form, kLeft, designed.x());
  const int top = fSettings->fetchSysDataInt(form, kTop, designed.y());
  const int height = fSettings->fetchSysDataInt(form, kHeight, this->height());
  const int width = fSettings->fetchSysDataInt(form, kWidth, this->width());
  fSplitterPos = fSettings->fetchSysDataInt(form, kSplitterBasePosition, fSplitterPos);
  // The stored rectangle is passed through PlaceOnAScreen before it is applied.
  const QRect placed = PlaceOnAScreen(QRect(left, top, width, height));
  move(placed.topLeft());
  resize(placed.size());
  const QString maxed = fSettings->fetchSysDataValue(form, kMaxed, QStringLiteral("0"));
  setWindowState(maxed != QStringLiteral("0") ? Qt::WindowMaximized : Qt::WindowNoState);
  // Pane order defaults to the general pane on top; it is applied in showEvent.
  fIsGeneralLeft = fSettings->fetchSysDataValue(form, kIsLeft, QStringLiteral("1")) == QStringLiteral("1");
}

void TfrmRecipeEditor::SaveLayout() {
  if (!fSettings)
    return;
  const QString &form = vlk::sysdata::kfrmRecipeEditor;
  using namespace vlk::sysdata;
  // When maximized only the flag is written, so the earlier normal geometry is kept for the next
  // restore.
  if (isMaximized()) {
    fSettings->UpdateSysDataValue(form, kMaxed, QStringLiteral("1"));
  } else {
    fSettings->UpdateSysDataValue(form, kMaxed, QStringLiteral("0"));
    fSettings->UpdateSysDataValue(form, kLeft, QString::number(x()));
    fSettings->UpdateSysDataValue(form, kTop, QString::number(y()));
    fSettings->UpdateSysDataValue(form, kHeight, QString::number(height()));
    fSettings->UpdateSysDataValue(form, kWidth, QString::number(width()));
  }
  // Before the first show the splitter has not been sized, so the restored fSplitterPos is written
  // back unchanged.
  const int pos = fShownOnce ? splitterBase->sizes().value(0, fSplitterPos) : fSplitterPos;
  fSettings->UpdateSysDataValue(form, kSplitterBasePosition, QString::number(pos));
  fSettings->UpdateSysDataValue(form, kIsLeft, fIsGeneralLeft ? QStringLiteral("1") : QStringLiteral("0"));
}
