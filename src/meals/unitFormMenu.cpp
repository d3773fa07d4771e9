/*
 * Edits a meal: a header of fields, a recipes grid over TMealRecipesModel, a notes page and a
 * lazily built ingredient listing. Control signals write into oMenu and call SetNeedToSave, which
 * reports the dirty or saved state to the message receivers. While fIsLoading is set, the handlers
 * do nothing, so LoadMenu and Clear can fill the controls without marking the meal dirty. SaveMenu
 * copies the controls back with EditsToMeal and saves the meal; for an event meal, SaveWithEvent
 * also writes the calendar event in the same transaction. Cell edits return through RowPosted, and
 * yield changes rescale the rows from a base kept in fScaleBase.
 */
#include "meals/unitFormMenu.h"

#include "meals/calendarOccurrenceChoice.h"
#include "meals/calendarServices.h"
#include "meals/mealIngredientPage.h"
#include "meals/mealRecipesModel.h"
#include "model/recipeHtml.h"
#include "model/uiService.h"
#include "model/unitStrUtils.h"
#include "model/unitUtilities.h"
#include "model/unitVLKMessages.h"
#include "shell/unitAppConst.h"
#include "shell/unitFormTabs.h"
#include "shell/unitHtmlView.h"
#include "storage/datamoduleSystem.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/datamoduleUniSQLiteBase.h"
#include "widgets/waitCursor.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <climits>

using namespace vlk;

const QString TfrmMenu::kNoTabsMessage =
    QStringLiteral("Unable to load this in the appropriate editor.  The tabs are not available.");
const QString TfrmMenu::kSaveFirstQuestion =
    QStringLiteral("This meal needs to be saved before you can continue.  Would you like to do it now?");
const QString TfrmMenu::kEventErrorPrefix = QStringLiteral("Error updating the calendar event!\n");

namespace {

// A control with its design name, for tests and style sheets.
template <class W, class... A>
W *Named(const char *aName, A &&...aArgs) {
  // Forwards the arguments to W's constructor and sets the object name, so every control can be
  // found by its design name.
  auto *w = new W(std::forward<A>(aArgs)...);
  w->setObjectName(QString::fromLatin1(aName));
  return w;
}

// The service date field shows no date at its minimum.
const QDate kNoDate(1900, 1, 1);

// The meal's service date for a value of the date field; null for none.
QDateTime ServiceDateOf(const QDate &aDate) {
  // A date at or before the minimum, the minimum itself included, gives a null QDateTime, meaning
  // the meal has no service date.
  return aDate.isValid() && aDate > kNoDate ? PlainDateTime(aDate, QTime(0, 0)) : QDateTime();
}

// A serving period "HHNN-HHNN" as two times; anything unreadable is 00:00.
QTime PeriodTime(QString aPart) {
  // Trace: " 7:30" trims and loses its colon to "730", is padded to "0730", and reads as 07:30.
  // "123045" keeps its last four characters, "3045"; hour 30 is invalid, so the result is 00:00.
  aPart = aPart.trimmed().remove(QLatin1Char(':'));
  if (aPart.size() < 4)
    aPart = QString(4 - aPart.size(), QLatin1Char('0')) + aPart;
  aPart = aPart.right(4);
  bool okH = false, okM = false;
  const int h = aPart.left(2).toInt(&okH);
  const int m = aPart.mid(2, 2).toInt(&okM);
  const QTime t(h, m);
  return okH && okM && t.isValid() ? t : QTime(0, 0);
}

// The meal's type flags by TMealTypePosition.
std::array<bool *, MEALTYPE_COUNT> MealFlags(TTolvaneRecipeMenu &aMeal) {
  // Pointers into aMeal, indexed by TMealTypePosition, so writing through one changes the meal;
  // they are valid only while aMeal lives.
  std::array<bool *, MEALTYPE_COUNT> f{};
  f[MEALTYPE_BREAKFAST] = &aMeal.MealTypeBreakfast;
  f[MEALTYPE_LUNCH] = &aMeal.MealTypeLunch;
  f[MEALTYPE_DINNER] = &aMeal.MealTypeDinner;
  f[MEALTYPE_BRUNCH] = &aMeal.MealTypeBrunch;
  f[MEALTYPE_SUPPER] = &aMeal.MealTypeSupper;
  f[MEALTYPE_SHORTORDER] = &aMeal.MealTypeShortOrder;
  f[MEALTYPE_NIGHT] = &aMeal.MealTypeNight;
  f[MEALTYPE_BOXLUNCH] = &aMeal.MealTypeBoxLunch;
  return f;
}

void ParseServingPeriod(const QString &aPeriod, QTime &aStart, QTime &aEnd) {
  // Only the first dash splits the text: "2200-0100" gives 22:00 and 01:00. With no dash, both
  // times are 00:00.
  const qsizetype dash = aPeriod.indexOf(QLatin1Char('-'));
  if (dash < 0) {
    aStart = aEnd = QTime(0, 0);
    return;
  }
  aStart = PeriodTime(aPeriod.left(dash));
  aEnd = PeriodTime(aPeriod.mid(dash + 1));
}

// The grid's empty text and the rows it may take from the tree.
class TMealGrid final : public QTableView {
public:
  using QTableView::QTableView;
  std::function<void()> DoubleClicked;
  std::function<void()> DeletePressed;

protected:
  // The placeholder is drawn on top of the default painting, and only while the model has no rows.
  void paintEvent(QPaintEvent *aEvent) override {
    QTableView::paintEvent(aEvent);
    if (model() && model()->rowCount() == 0) {
      QPainter p(viewport());
      p.setPen(palette().color(QPalette::PlaceholderText));
      p.drawText(viewport()->rect(), Qt::AlignCenter, QStringLiteral("Drag and drop items from the Recipe Tree"));
    }
  }
  void mouseDoubleClickEvent(QMouseEvent *aEvent) override {
    // A double-click on a cell not being edited shows the item.
    if (state() != EditingState && indexAt(aEvent->position().toPoint()).isValid() && DoubleClicked) {
      DoubleClicked();
      return;
    }
    QTableView::mouseDoubleClickEvent(aEvent);
  }
  void keyPressEvent(QKeyEvent *aEvent) override {
    if (state() != EditingState && aEvent->key() == Qt::Key_Delete) {
      // Ctrl+Delete is consumed even when no DeletePressed handler is set.
      if (aEvent->modifiers().testFlag(Qt::ControlModifier)) {
        if (DeletePressed)
          DeletePressed();
        return;
      }
      // Delete clears the staff member or the yield.
      const int c = currentIndex().column();
      // Setting empty data on these columns is what clears them; Delete in any other column falls
      // through to the default key handling.
      if (c == TMealRecipesModel::colAssigned || c == TMealRecipesModel::colYield) {
        model()->setData(currentIndex(), QVariant());
        return;
      }
    }
    QTableView::keyPressEvent(aEvent);
  }

public:
  // The open cell editor's value goes into the row (aPost) or is dropped.
  void EndCellEdit(bool aPost) {
    // Acts only when the current cell has an open editor and the view is in the editing state;
    // otherwise it does nothing.
    QWidget *w = currentIndex().isValid() ? indexWidget(currentIndex()) : nullptr;
    if (!w || state() != EditingState)
      return;
    // commitData goes through the column's delegate, whose setModelData writes the value into the
    // row.
    if (aPost)
      commitData(w);
    closeEditor(w, QAbstractItemDelegate::NoHint);
  }
};

// The staff drop-down: last name, first name and title, searched as typed.
class TStaffDelegate final : public QStyledItemDelegate {
public:
  TStaffDelegate(const TMealRecipesModel *aModel, QObject *aParent) : QStyledItemDelegate(aParent), fModel(aModel) {}

  QWidget *createEditor(QWidget *aParent, const QStyleOptionViewItem &, const QModelIndex &) const override {
    auto *combo = new QComboBox(aParent);
    // A three-column model fills the drop-down. Its first row is blank with id 0, meaning no staff
    // member, and each staff row keeps its staff_id in UserRole on column 0, the column findData
    // searches.
    auto *items = new QStandardItemModel(0, 3, combo);
    items->setHorizontalHeaderLabels(
        {QStringLiteral(" Last Name "), QStringLiteral(" First Name "), QStringLiteral(" Rank/Title ")});
    QList<QStandardItem *> none{new QStandardItem, new QStandardItem, new QStandardItem};
    none[0]->setData(qint64(0), Qt::UserRole);
    items->appendRow(none);
    for (const TStaffMember &m : fModel->Staff()) {
      QList<QStandardItem *> row{new QStandardItem(m.staff_last), new QStandardItem(m.staff_first),
                                 new QStandardItem(m.staff_title)};
      row[0]->setData(m.staff_id, Qt::UserRole);
      items->appendRow(row);
    }
    combo->setModel(items);
    auto *view = new QTableView(combo);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->setShowGrid(false);
    combo->setView(view);
    for (int c = 0; c < 3; ++c)
      view->setColumnWidth(c, 120);
    // The popup is as wide as the three 120-pixel columns plus 24 pixels.
    view->setMinimumWidth(3 * 120 + 24);
    // The delegate filters the combo's keys so that Delete can pick the blank row.
    combo->installEventFilter(const_cast<TStaffDelegate *>(this));
    // A choice is posted at once.
    connect(combo, &QComboBox::activated, this, [this, combo] { emit const_cast<TStaffDelegate *>(this)->commitData(combo); });
    return combo;
  }
  void setEditorData(QWidget *aEditor, const QModelIndex &aIndex) const override {
    auto *combo = static_cast<QComboBox *>(aEditor);
    const qint64 id = aIndex.data(TMealRecipesModel::StaffIDRole).toLongLong();
    const int i = combo->findData(id, Qt::UserRole);
    // An id that is not in the list selects the blank row, index 0.
    combo->setCurrentIndex(i < 0 ? 0 : i);
  }
  void setModelData(QWidget *aEditor, QAbstractItemModel *aModel, const QModelIndex &aIndex) const override {
    auto *combo = static_cast<QComboBox *>(aEditor);
    // The model receives the chosen row's staff id, with 0 for the blank row.
    aModel->setData(aIndex, combo->currentData(Qt::UserRole));
  }

protected:
  bool eventFilter(QObject *aObject, QEvent *aEvent) override {
    auto *combo = qobject_cast<QComboBox *>(aObject);
    if (combo && aEvent->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(aEvent)->key() == Qt::Key_Delete) {
      // Delete selects the blank row and is consumed. The model gets the empty assignment at the
      // next commit.
      combo->setCurrentIndex(0);
      return true;
    }
    return QStyledItemDelegate::eventFilter(aObject, aEvent);
  }

private:
  const TMealRecipesModel *fModel;
};

class TTimeDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget *createEditor(QWidget *aParent, const QStyleOptionViewItem &, const QModelIndex &) const override {
    auto *e = new QTimeEdit(aParent);
    // Times are edited as 24-hour hours and minutes; seconds are neither shown nor set.
    e->setDisplayFormat(QStringLiteral("HH:mm"));
    return e;
  }
  void setEditorData(QWidget *aEditor, const QModelIndex &aIndex) const override {
    static_cast<QTimeEdit *>(aEditor)->setTime(aIndex.data(Qt::EditRole).toTime());
  }
  void setModelData(QWidget *aEditor, QAbstractItemModel *aModel, const QModelIndex &aIndex) const override {
    aModel->setData(aIndex, static_cast<QTimeEdit *>(aEditor)->time());
  }
};

class TYieldDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget *createEditor(QWidget *aParent, const QStyleOptionViewItem &, const QModelIndex &) const override {
    // No minus sign can be typed: a negative yield is 0.
    auto *e = new QSpinBox(aParent);
    // The range starts at 0, so the lowest value the editor can hand back is 0.
    e->setRange(0, INT_MAX);
    e->setAlignment(Qt::AlignRight);
    return e;
  }
  void setEditorData(QWidget *aEditor, const QModelIndex &aIndex) const override {
    static_cast<QSpinBox *>(aEditor)->setValue(aIndex.data(Qt::EditRole).toInt());
  }
  void setModelData(QWidget *aEditor, QAbstractItemModel *aModel, const QModelIndex &aIndex) const override {
    auto *e = static_cast<QSpinBox *>(aEditor);
    // Takes text typed but not yet accepted, so a number typed just before the editor closes is
    // the value stored.
    e->interpretText();
    aModel->setData(aIndex, e->value());
  }
};

class TInstrDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget *createEditor(QWidget *aParent, const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override {
    // Keeps the default editor; when that editor is a line edit, it is capped at the model's
    // special-instruction length.
    QWidget *w = QStyledItemDelegate::createEditor(aParent, aOption, aIndex);
    if (auto *line = qobject_cast<QLineEdit *>(w))
      line->setMaxLength(TMealRecipesModel::kSpecialInstrLength);
    return w;
  }
};

} // namespace

// ---------------------------------------------------------------------------

TfrmMenu::TfrmMenu(const TDataModules &aModules, TfrmTabs *aTabs, int aNewNumber, QWidget *aParent)
    : TVLKBaseForm(aParent), fModules(aModules), fTabs(aTabs), fNewNumber(aNewNumber) {
  setObjectName(QStringLiteral("frmMenu"));
  TdmSystem *sys = fModules.dmSystem;
  if (sys) {
    // A non-empty temporary directory gets a trailing separator, so file names can be appended
    // directly; an empty one stays empty.
    fTmpDir = sys->fetchSetting(sysdata::kSystem, sysdata::kTempDir);
    if (!fTmpDir.isEmpty() && !fTmpDir.endsWith(QLatin1Char('/')) && !fTmpDir.endsWith(QLatin1Char('\\')))
      fTmpDir += QLatin1Char('/');
    fDefaultUnitName = sys->fetchSetting(sysdata::kSystem, sysdata::kDefaultUnitName);
  }
  // Set before the controls exist, so the handlers fired while building and filling them do not
  // mark the meal dirty.
  fIsLoading = true;
  BuildControls();
  if (sys) {
    // Each option is on only when its stored setting is exactly "1".
    chkShowRank->setChecked(sys->fetchSetting(sysdata::kfrmMenu, sysdata::kShowRank) == QLatin1String("1"));
    chkTolvSpecs->setChecked(sys->fetchSetting(sysdata::kfrmMenu, sysdata::kPrintTolvSpecs) == QLatin1String("1"));
    oMenu.LoadInfoTemplate(sys->fetchSetting(sysdata::kSystem, sysdata::kMealInfoTemplate));
    oMenu.LoadIngrTemplate(sys->fetchSetting(sysdata::kSystem, sysdata::kMealIngrTemplate));
  }
  ShowRankColumn();
  // oMenu reports its messages to this form.
  oMenu.MsgReceiver = this;
  if (fModules.dmTolvRec) {
    fModel->SetStaff(fModules.dmTolvRec->FetchStaff());
    // The staff list is reloaded whenever storage reports a change to it.
    connect(fModules.dmTolvRec, &TdmTolvRec::staffChanged, this, &TfrmMenu::StaffChanged);
  }
  Clear();
  fIsLoading = false;
  // Cleared after Clear, so a freshly opened form starts clean.
  fNeedToSave = false;
}

TfrmMenu::~TfrmMenu() {
  // The two check boxes are written back only when the system store is connected and writable, as
  // "1" or "0".
  if (TdmSystem *sys = fModules.dmSystem; sys && sys->Connected() && !sys->ReadOnly()) {
    sys->UpdateSysDataValue(sysdata::kfrmMenu, sysdata::kShowRank, chkShowRank->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    sys->UpdateSysDataValue(sysdata::kfrmMenu, sysdata::kPrintTolvSpecs, chkTolvSpecs->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  }
}

void TfrmMenu::BuildControls() {
  auto *main = new QVBoxLayout(this);
  main->setContentsMargins(4, 4, 4, 4);
  main->addWidget(BuildHeader());
  pcMenu = Named<QTabWidget>("pcMenu", this);
  tsRecipes = BuildRecipesPage();
  pcMenu->addTab(tsRecipes, QStringLiteral("Recipes"));
  tsNotes = new QWidget;
  {
    auto *l = new QVBoxLayout(tsNotes);
    editNotes = Named<QPlainTextEdit>("editNotes", tsNotes);
    l->addWidget(editNotes);
  }
  pcMenu->addTab(tsNotes, QStringLiteral(" Notes"));
  tsIngrList = BuildIngredientsPage();
  pcMenu->addTab(tsIngrList, QStringLiteral(" Ingredient List "));
  pcMenu->setCurrentIndex(0);
  main->addWidget(pcMenu, 1);
  // The listing is rebuilt each time its page becomes current, so it reflects edits made on the
  // other pages.
  connect(pcMenu, &QTabWidget::currentChanged, this, [this] {
    if (IngrPageShowing())
      UpdateIngrListing();
  });
  // Connected only after every control exists, because the handlers read the notes and time
  // fields.
  ConnectHeaderEdits();
}

QWidget *TfrmMenu::BuildHeader() {
  auto *box = new QGroupBox(QStringLiteral(" General Information"), this);
  auto *g = new QGridLayout(box);
  int row = 0;
  const auto label = [&](const QString &aText, QWidget *aBuddy) {
    auto *l = new QLabel(aText, box);
    l->setBuddy(aBuddy);
    return l;
  };

  editTitle = Named<QLineEdit>("editTitle", box);
  editTitle->setMaxLength(254);
  editTitle->setPlaceholderText(QStringLiteral("Menu Title"));
  g->addWidget(label(QStringLiteral(" Title: "), editTitle), row, 0);
  g->addWidget(editTitle, row, 1, 1, 5);
  ++row;

  // Meals change category by being moved in the tree: the selector shows it.
  lutvCategory = Named<QComboBox>("lutvCategory", box);
  // Disabled, so the category cannot be chosen here.
  lutvCategory->setEnabled(false);
  lblCategory = label(QStringLiteral(" Category: "), lutvCategory);
  g->addWidget(lblCategory, row, 0);
  g->addWidget(lutvCategory, row, 1, 1, 5);
  ++row;

  editYield = Named<QSpinBox>("editYield", box);
  editYield->setRange(0, INT_MAX);
  editYield->setAlignment(Qt::AlignRight);
  // The rows rescale once the number is entered, not at every digit.
  editYield->setKeyboardTracking(false);
  btnYieldReset = Named<QToolButton>("btnYieldReset", box);
  btnYieldReset->setText(QStringLiteral("\u21BA"));
  btnYieldReset->setToolTip(QStringLiteral("Reset the Yield back to its default setting"));
  g->addWidget(label(QStringLiteral(" Yield: "), editYield), row, 0);
  g->addWidget(editYield, row, 1);
  g->addWidget(btnYieldReset, row, 2);

  editUnitOverride = Named<QLineEdit>("editUnitOverride", box);
  editUnitOverride->setMaxLength(254);
  editUnitOverride->setToolTip(QStringLiteral("Unit Name Override"));
  editUnitOverride->setPlaceholderText(QStringLiteral("Unit Name"));
  btnUnitReset = Named<QToolButton>("btnUnitReset", box);
  btnUnitReset->setText(QStringLiteral("\u21BA"));
  btnUnitReset->setToolTip(QStringLiteral("Reset the Unit Name back to its default setting"));
  btnUnitDefault = Named<QPushButton>("btnUnitDefault", QStringLiteral(" Set Unit Name as Default"), box);
  g->addWidget(label(QStringLiteral(" Unit: "), editUnitOverride), row, 3);
  auto *unitRow = new QHBoxLayout;
  unitRow->addWidget(editUnitOverride, 1);
  unitRow->addWidget(btnUnitReset);
  unitRow->addWidget(btnUnitDefault);
  g->addLayout(unitRow, row, 4, 1, 2);
  ++row;

  editSrvDate = Named<QDateEdit>("editSrvDate", box);
  editSrvDate->setCalendarPopup(true);
  editSrvDate->setMinimumDate(kNoDate);
  editSrvDate->setSpecialValueText(QStringLiteral(" "));
  editSrvDate->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
  // An empty date is the minimum (1900): the popup then opens at today's
  // month instead, still setting nothing until a day is chosen.
  struct TTodayWhenEmpty : QObject {
    // Parented to the date edit, so it is deleted together with it.
    TTodayWhenEmpty(QDateEdit *aEdit) : QObject(aEdit), Edit(aEdit) {}
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override {
      if (aEvent->type() == QEvent::Show && Edit->date() <= Edit->minimumDate()) {
        const QDate today = QDate::currentDate();
        static_cast<QCalendarWidget *>(aWatched)->setCurrentPage(today.year(), today.month());
      }
      // Returns false, so the popup still shows normally after its page is moved.
      return false;
    }
    QDateEdit *Edit;
  };
  editSrvDate->calendarWidget()->installEventFilter(new TTodayWhenEmpty(editSrvDate));
  editServiceStart = Named<QTimeEdit>("editServiceStart", box);
  editServiceStart->setDisplayFormat(QStringLiteral("HH:mm"));
  editServiceStop = Named<QTimeEdit>("editServiceStop", box);
  editServiceStop->setDisplayFormat(QStringLiteral("HH:mm"));
  g->addWidget(label(QStringLiteral(" Service Date: "), editSrvDate), row, 0);
  g->addWidget(editSrvDate, row, 1, 1, 2);
  g->addWidget(label(QStringLiteral(" Service Start: "), editServiceStart), row, 3);
  auto *times = new QHBoxLayout;
  times->addWidget(editServiceStart);
  times->addWidget(label(QStringLiteral(" Service End: "), editServiceStop));
  times->addWidget(editServiceStop);
  times->addStretch(1);
  g->addLayout(times, row, 4, 1, 2);
  ++row;

  static const char *const kMealCaptions[] = {" Breakfast", " Brunch",      " Lunch",     " Dinner",
                                              " Supper",    " Night Meal", " Short Order", " Box Lunch"};
  static const char *const kMealNames[] = {"chkBreakfast", "chkBrunch",  "chkLunch",      "chkDinner",
                                           "chkSupper",    "chkNight",   "chkShortOrder", "chkBoxLunch"};
  // Maps each display slot to its flag position, so chkMealType is indexed by TMealTypePosition,
  // not by display order: the second box, Brunch, is stored at chkMealType[MEALTYPE_BRUNCH].
  static constexpr TMealTypePosition kMealFlags[] = {MEALTYPE_BREAKFAST, MEALTYPE_BRUNCH,     MEALTYPE_LUNCH,
                                                     MEALTYPE_DINNER,    MEALTYPE_SUPPER,     MEALTYPE_NIGHT,
                                                     MEALTYPE_SHORTORDER, MEALTYPE_BOXLUNCH};
  auto *meals = new QHBoxLayout;
  for (int i = 0; i < MEALTYPE_COUNT; ++i) {
    chkMealType[kMealFlags[i]] = Named<QCheckBox>(kMealNames[i], QString::fromLatin1(kMealCaptions[i]), box);
    meals->addWidget(chkMealType[kMealFlags[i]]);
  }
  meals->addStretch(1);
  btnAddEvent = Named<QPushButton>("btnAddEvent", QStringLiteral("Add Event"), box);
  meals->addWidget(btnAddEvent);
  g->addWidget(new QLabel(QStringLiteral(" Meal: "), box), row, 0);
  g->addLayout(meals, row, 1, 1, 5);
  g->setColumnStretch(4, 1);

  // The fields that Enter and Shift+Enter cycle through, in this order; the form filters their
  // keys.
  fKeyCycle = {editTitle, editYield, editUnitOverride, editSrvDate, editServiceStart, editServiceStop};
  for (QWidget *w : std::as_const(fKeyCycle))
    w->installEventFilter(this);

  // Setting the value emits valueChanged, so a reset rescales the rows through YieldChanged like
  // any other edit.
  connect(btnYieldReset, &QToolButton::clicked, this, [this] { editYield->setValue(DefaultMealYield()); });
  connect(btnUnitReset, &QToolButton::clicked, this, [this] {
    // The default is read again first, in case another form has changed it.
    if (fModules.dmSystem)
      fDefaultUnitName = fModules.dmSystem->fetchSetting(sysdata::kSystem, sysdata::kDefaultUnitName);
    editUnitOverride->setText(fDefaultUnitName);
    oMenu.ServingUnitName = fDefaultUnitName;
    SetNeedToSave(true);
  });
  connect(btnUnitDefault, &QPushButton::clicked, this, [this] {
    if (!fModules.dmSystem)
      return;
    fModules.dmSystem->fetchSetting(sysdata::kSystem, sysdata::kDefaultUnitName); // the row exists
    // The cached default changes only when the store accepts the new value, and only then is the
    // confirmation shown.
    if (fModules.dmSystem->UpdateSysDataValue(sysdata::kSystem, sysdata::kDefaultUnitName, editUnitOverride->text())) {
      fDefaultUnitName = editUnitOverride->text();
      Ui().ShowInfoMessage(QStringLiteral("Default Unit Name Saved"), true);
    }
  });
  connect(btnAddEvent, &QPushButton::clicked, this, &TfrmMenu::AddEvent);
  return box;
}

QWidget *TfrmMenu::BuildRecipesPage() {
  auto *page = new QWidget;
  auto *l = new QVBoxLayout(page);
  fModel = new TMealRecipesModel(this);
  auto *grid = Named<TMealGrid>("grdRecipes", page);
  grdRecipes = grid;
  grid->setModel(fModel);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Editing starts on a click into a selected cell, on the edit key, or on any key typed.
  grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  grid->setDragEnabled(true);
  grid->setAcceptDrops(true);
  grid->setDragDropMode(QAbstractItemView::DragDrop);
  // Rows dragged out of the grid are copied by default.
  grid->setDefaultDropAction(Qt::CopyAction);
  grid->setDropIndicatorShown(false);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setToolTip(QStringLiteral("To Add Items: Drag and drop items from the Recipe Tree \n\n"
                                  "To Delete Items: Drag and drop items to the Recipe Tree"));
  grid->setItemDelegateForColumn(TMealRecipesModel::colAssigned, new TStaffDelegate(fModel, grid));
  grid->setItemDelegateForColumn(TMealRecipesModel::colYield, new TYieldDelegate(grid));
  grid->setItemDelegateForColumn(TMealRecipesModel::colPrepTime, new TTimeDelegate(grid));
  grid->setItemDelegateForColumn(TMealRecipesModel::colSpecialInstr, new TInstrDelegate(grid));
  grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  actionViewInEditor = new QAction(QStringLiteral("View in Editor"), grid);
  actionViewInNewTab = new QAction(QStringLiteral("View In New Tab"), grid);
  grid->addAction(actionViewInEditor);
  grid->addAction(actionViewInNewTab);
  connect(actionViewInEditor, &QAction::triggered, this, &TfrmMenu::ViewInEditor);
  connect(actionViewInNewTab, &QAction::triggered, this, &TfrmMenu::ViewInNewTab);
  grid->DoubleClicked = [this] { ViewInNewTab(); };
  grid->DeletePressed = [this] { DeleteRows(); };
  // The model hands over the ids of nodes dropped from the tree; they are added by DropTreeNodes.
  fModel->TreeDropHandler = [this](const QList<qint64> &aIDs) { DropTreeNodes(aIDs); };
  connect(fModel, &TMealRecipesModel::rowPosted, this, &TfrmMenu::RowPosted);
  // Inserts, removals and resets all re-check whether the Edit and Delete actions apply.
  connect(fModel, &QAbstractItemModel::rowsInserted, this, &TfrmMenu::UpdateNavigator);
  connect(fModel, &QAbstractItemModel::rowsRemoved, this, &TfrmMenu::UpdateNavigator);
  connect(fModel, &QAbstractItemModel::modelReset, this, &TfrmMenu::UpdateNavigator);

  navRecipes = Named<QToolBar>("navRecipes", page);
  navRecipes->setIconSize(QSize(16, 16));
  const auto nav = [&](const QString &aText, const QString &aHint, auto aSlot) {
    QAction *a = navRecipes->addAction(aText);
    a->setToolTip(aHint);
    connect(a, &QAction::triggered, this, aSlot);
    return a;
  };
  const auto go = [this](int aRow) {
    if (fModel->rowCount() == 0)
      return;
    // The target row is clamped into range, so Previous on the first row stays on it and Next on
    // the last stays on the last. The current column is kept, with column 0 when there is none.
    aRow = std::clamp(aRow, 0, fModel->rowCount() - 1);
    const QModelIndex ix = fModel->index(aRow, std::max(0, grdRecipes->currentIndex().column()));
    grdRecipes->setCurrentIndex(ix);
    grdRecipes->selectionModel()->select(ix, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  };
  navFirst = nav(QStringLiteral("|\u25C0"), QStringLiteral("First Record"), [go] { go(0); });
  navPrior = nav(QStringLiteral("\u25C0"), QStringLiteral("Previous Record"), [this, go] { go(FocusedRow() - 1); });
  navNext = nav(QStringLiteral("\u25B6"), QStringLiteral("Next Record"), [this, go] { go(FocusedRow() + 1); });
  navLast = nav(QStringLiteral("\u25B6|"), QStringLiteral("Last Record"), [this, go] { go(fModel->rowCount() - 1); });
  navDelete = nav(QStringLiteral("\u2212"), QStringLiteral("Delete"), [this] { DeleteRows(); });
  navEdit = nav(QStringLiteral("\u25B2"), QStringLiteral("Edit"), [this] {
    if (grdRecipes->currentIndex().isValid())
      grdRecipes->edit(grdRecipes->currentIndex());
  });
  // Post commits the open cell editor; Cancel closes it and drops its value.
  navPost = nav(QStringLiteral("\u2714"), QStringLiteral("Save record"), [grid] { grid->EndCellEdit(true); });
  navCancel = nav(QStringLiteral("\u2716"), QStringLiteral("Cancel"), [this, grid] {
    grid->EndCellEdit(false);
    UpdateNavigator();
  });
  // Refresh only repaints the grid; it does not re-read any data.
  navRefresh = nav(QStringLiteral("\u27F3"), QStringLiteral("Refresh"), [this] { grdRecipes->viewport()->update(); });
  UpdateNavigator();

  l->addWidget(grid, 1);
  auto *below = new QHBoxLayout;
  below->addWidget(navRecipes);
  chkShowRank = Named<QCheckBox>("chkShowRank", QStringLiteral(" Show Rank/Title"), page);
  chkTolvSpecs = Named<QCheckBox>("chkTolvSpecs", QStringLiteral(" Print with Tolv Specs"), page);
  btnPreviewPrepSheet = Named<QPushButton>("btnPreviewPrepSheet", QStringLiteral(" Preview PrepSheet"), page);
  below->addWidget(chkShowRank);
  below->addWidget(chkTolvSpecs);
  below->addStretch(1);
  below->addWidget(btnPreviewPrepSheet);
  l->addLayout(below);
  connect(chkShowRank, &QCheckBox::toggled, this, &TfrmMenu::ShowRankColumn);
  connect(btnPreviewPrepSheet, &QPushButton::clicked, this, [this] { PrintPrepSheet(true); });
  return page;
}

QWidget *TfrmMenu::BuildIngredientsPage() {
  auto *page = new QWidget;
  auto *l = new QVBoxLayout(page);
  // The web view comes when the page is first shown: an editor opens
  // without starting a page.
  fIngrListLayout = l;
  auto *below = new QHBoxLayout;
  below->addWidget(new QLabel(QStringLiteral(" Sort: "), page));
  rbSortName = Named<QRadioButton>("rbSortName", QStringLiteral(" Name"), page);
  rbSortWeight = Named<QRadioButton>("rbSortWeight", QStringLiteral(" Weight"), page);
  rbSortMeasure = Named<QRadioButton>("rbSortMeasure", QStringLiteral(" Measure "), page);
  rbSortWeight->setChecked(true);
  chkDescending = Named<QCheckBox>("chkDescending", QStringLiteral("Descending"), page);
  chkDescending->setChecked(true);
  btnPrintList = Named<QPushButton>("btnPrintList", QStringLiteral(" Print List"), page);
  for (QWidget *w : {static_cast<QWidget *>(rbSortName), static_cast<QWidget *>(rbSortWeight),
                     static_cast<QWidget *>(rbSortMeasure), static_cast<QWidget *>(chkDescending)})
    below->addWidget(w);
  below->addStretch(1);
  below->addWidget(btnPrintList);
  l->addLayout(below);
  for (QRadioButton *r : {rbSortName, rbSortWeight, rbSortMeasure})
    connect(r, &QRadioButton::toggled, this, [this](bool aOn) {
      if (aOn)
        UpdateIngrListing();
    });
  connect(chkDescending, &QCheckBox::toggled, this, [this] { UpdateIngrListing(); });
  connect(btnPrintList, &QPushButton::clicked, this, [this] {
    // Nothing prints until the listing's view has been created.
    if (wbIngrList)
      PrintBrowserWithDialog(wbIngrList);
  });
  return page;
}

void TfrmMenu::ConnectHeaderEdits() {
  connect(editTitle, &QLineEdit::textChanged, this, [this](const QString &aText) {
    if (fIsLoading)
      return;
    oMenu.Title = aText;
    // The tab's caption is the title: the host hears of every change.
    if (fNeedToSave)
      SendMsgToReceivers(WM_RECIPE_NEED_TO_SAVE, qintptr(fTag), 0);
    SetNeedToSave(true);
  });
  connect(editUnitOverride, &QLineEdit::textChanged, this, [this](const QString &aText) {
    if (fIsLoading)
      return;
    oMenu.ServingUnitName = aText;
    SetNeedToSave(true);
  });
  connect(editSrvDate, &QDateEdit::dateChanged, this, [this] {
    if (fIsLoading)
      return;
    oMenu.PrepareForDate = ServiceDate();
    SetNeedToSave(true);
  });
  connect(editNotes, &QPlainTextEdit::textChanged, this, [this] {
    if (fIsLoading)
      return;
    oMenu.Notes = TextToLines(editNotes->toPlainText());
    SetNeedToSave(true);
  });
  // The index i is the TMealTypePosition, the same index MealFlags uses, so each box writes its
  // own flag.
  for (int i = 0; i < MEALTYPE_COUNT; ++i)
    connect(chkMealType[i], &QCheckBox::toggled, this, [this, i](bool aOn) {
      if (fIsLoading)
        return;
      *MealFlags(oMenu)[i] = aOn;
      SetNeedToSave(true);
    });
  connect(editServiceStart, &QTimeEdit::timeChanged, this, [this] { TimesChanged(true); });
  connect(editServiceStop, &QTimeEdit::timeChanged, this, [this] { TimesChanged(false); });
  // Yield changes go to YieldChanged, which also rescales the rows.
  connect(editYield, &QSpinBox::valueChanged, this, &TfrmMenu::YieldChanged);
}

// ---------------------------------------------------------------------------

void TfrmMenu::SetNeedToSave(bool aValue) {
  // Setting the current state again does nothing. While loading, both flags still change, but no
  // message is sent.
  if (fNeedToSave == aValue)
    return;
  fNeedToSave = aValue;
  oMenu.NeedToSave = aValue;
  if (!fIsLoading)
    SendMsgToReceivers(aValue ? WM_RECIPE_NEED_TO_SAVE : WM_RECIPE_SAVED, qintptr(fTag), 0);
}

bool TfrmMenu::eventFilter(QObject *aObject, QEvent *aEvent) {
  auto *field = qobject_cast<QWidget *>(aObject);
  if (!field || aEvent->type() != QEvent::KeyPress)
    return TVLKBaseForm::eventFilter(aObject, aEvent);
  const auto *key = static_cast<QKeyEvent *>(aEvent);
  // Delete empties the service date.
  if (field == editSrvDate && key->key() == Qt::Key_Delete) {
    // The minimum date is the blank value, so this shows no date and, through dateChanged, clears
    // the meal's service date.
    editSrvDate->setDate(kNoDate);
    return true;
  }
  // Enter goes on to the next header field, Shift+Enter back, in a cycle;
  // a number or time typed is taken first.
  const qsizetype at = fKeyCycle.indexOf(field);
  if (at >= 0 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
      spin->interpretText();
    const qsizetype n = fKeyCycle.size();
    // With n = 6, Shift+Enter on the first field goes to (0 + 5) % 6 = 5, the last field, and
    // Enter on the last goes to (5 + 1) % 6 = 0.
    fKeyCycle[(at + (key->modifiers().testFlag(Qt::ShiftModifier) ? n - 1 : 1)) % n]->setFocus(Qt::TabFocusReason);
    return true;
  }
  return TVLKBaseForm::eventFilter(aObject, aEvent);
}

void TfrmMenu::SetEventID(qint64 aID) {
  fEventID = aID;
  // The category appears only for a meal without an event, id 0.
  lblCategory->setVisible(aID == 0);
  lutvCategory->setVisible(aID == 0);
}

void TfrmMenu::SetUseMetric(bool aValue) {
  fUseMetric = aValue;
  oMenu.UseMetric = aValue;
  // Each member recipe follows the setting, and an open listing is rebuilt in the new units.
  for (TTolvaneRecipe *r : oMenu.Recipes())
    r->UseMetric = aValue;
  if (IngrPageShowing())
    UpdateIngrListing();
}

bool TfrmMenu::SetMenuID(qint64 aID) {
  fMenuID = aID;
  return LoadMenu();
}

QString TfrmMenu::GetTitle() const { return editTitle->text(); }

int TfrmMenu::DefaultMealYield() const {
  TdmSystem *sys = fModules.dmSystem;
  // 100 portions, unless the system enables the override, which is on only when its setting is
  // exactly "1".
  if (sys && sys->fetchSetting(sysdata::kSystem, sysdata::kOverrideYieldEnabled) == QLatin1String("1"))
    return sys->fetchSettingInt(sysdata::kSystem, sysdata::kOverrideYield);
  return 100;
}

QDateTime TfrmMenu::ServiceDate() const {
  return ServiceDateOf(editSrvDate->date());
}

void TfrmMenu::SetServiceDate(const QDateTime &aDate) {
  // A null date, or one at or before the minimum, shows the blank value.
  editSrvDate->setDate(aDate.isValid() && aDate.date() > kNoDate ? aDate.date() : kNoDate);
}

void TfrmMenu::ShowCategory(qint64 aID) {
  lutvCategory->clear();
  // Only a positive id adds an entry; otherwise the selector stays empty.
  if (fModules.dmTolvRec && aID > 0)
    lutvCategory->addItem(fModules.dmTolvRec->CategoryNameByID(aID, aID), aID);
}

bool TfrmMenu::IngrPageShowing() const { return pcMenu && pcMenu->currentWidget() == tsIngrList; }

int TfrmMenu::FocusedRow() const {
  const QModelIndex ix = grdRecipes->currentIndex();
  return ix.isValid() ? ix.row() : -1;
}

void TfrmMenu::UpdateNavigator() {
  // Edit and Delete are enabled only while there are rows. The repaint shows or hides the
  // empty-grid hint.
  const bool rows = fModel->rowCount() > 0;
  navEdit->setEnabled(rows);
  navDelete->setEnabled(rows);
  grdRecipes->viewport()->update();
}

void TfrmMenu::ShowRankColumn() { grdRecipes->setColumnHidden(TMealRecipesModel::colRank, !chkShowRank->isChecked()); }

void TfrmMenu::Clear() {
  // The previous flag is restored at the end, so when LoadMenu calls this, loading stays on.
  const bool wasLoading = fIsLoading;
  fIsLoading = true;
  QString title = QStringLiteral("New Meal");
  // The number is added only when there are tabs.
  if (fTabs)
    title += QLatin1Char(' ') + QString::number(fNewNumber);
  editTitle->setText(title);
  editYield->setValue(DefaultMealYield());
  ShowCategory(fModules.dmTolvRec ? fModules.dmTolvRec->MenusID() : 0);
  editNotes->clear();
  fModel->Clear();
  fIsLoading = wasLoading;
}

bool TfrmMenu::LoadMenu() {
  const bool wasLoading = fIsLoading;
  fIsLoading = true;
  // Restores the loading flag on every return from this method.
  struct TRestore {
    bool &Flag;
    bool Value;
    ~TRestore() { Flag = Value; }
  } restore{fIsLoading, wasLoading};

  Clear();
  oMenu.Clear();
  fScaleBase.reset();
  oMenu.UseMetric = fUseMetric;
  bool ok = true;
  if (fMenuID > 0) {
    // ok is false without a database or when the fetch fails; the controls are still filled from
    // whatever oMenu then holds.
    ok = fModules.dmTolvRec && fModules.dmTolvRec->FetchMeal(oMenu, fMenuID);
    // Set again after the fetch, so the form's unit setting wins over whatever the fetch left in
    // oMenu.
    oMenu.UseMetric = fUseMetric;
    editNotes->setPlainText(oMenu.Notes.join(QLatin1Char('\n')));
    QDateTime date = oMenu.PrepareForDate;
    // A meal with no date of its own takes the date that storage gives for the recipe.
    if (!date.isValid() && fModules.dmTolvRec)
      date = fModules.dmTolvRec->RecipePrepareForDate(fMenuID);
    SetServiceDate(date);
    QTime start, end;
    ParseServingPeriod(oMenu.ServingPeriod, start, end);
    editServiceStart->setTime(start);
    editServiceStop->setTime(end);
    editTitle->setText(oMenu.Title);
    // A negative stored yield is shown as 0.
    editYield->setValue(std::max(0, oMenu.Yield));
    ShowCategory(oMenu.CategoryID);
  } else {
    // A new meal takes its title and yield from the values Clear put into the fields.
    SetServiceDate({});
    editServiceStart->setTime(QTime(0, 0));
    editServiceStop->setTime(QTime(0, 0));
    oMenu.Title = editTitle->text();
    oMenu.Yield = editYield->value();
    oMenu.CategoryID = fModules.dmTolvRec ? fModules.dmTolvRec->MenusID() : 0;
  }
  const std::array<bool *, MEALTYPE_COUNT> flags = MealFlags(oMenu);
  for (int i = 0; i < MEALTYPE_COUNT; ++i)
    chkMealType[i]->setChecked(*flags[i]);
  // A blank unit name shows the default; SaveMenu stores the default as empty again.
  if (oMenu.ServingUnitName.trimmed().isEmpty())
    oMenu.ServingUnitName = fDefaultUnitName;
  editUnitOverride->setText(oMenu.ServingUnitName);
  for (const TTolvaneRecipe *r : oMenu.Recipes())
    fModel->AppendRow(RowOf(*r, true));
  // The loaded date and times become the baseline that ServiceTimesChanged compares against.
  RememberServiceTimes();
  if (fModel->rowCount() > 0)
    grdRecipes->setCurrentIndex(fModel->index(0, 0));
  oMenu.NeedToSave = fNeedToSave;
  return ok;
}

TMealRow TfrmMenu::RowOf(const TTolvaneRecipe &aItem, bool aWithInstructions) const {
  TMealRow row;
  row.recipe_id = aItem.RecipeID();
  row.recipe_tolv_id = aItem.Tolv_ID();
  row.recipe_name = aItem.Title();
  // Rounded half to even, saturated to int, and floored at 0: 12.5 gives 12, 13.5 gives 14, and -3
  // gives 0.
  row.recipe_yield = SaturatedInt(RoundHalfEven(aItem.Yield()));
  if (row.recipe_yield < 0)
    row.recipe_yield = 0;
  row.recipe_type = aItem.RecipeType();
  row.preptime = aItem.PrepTime();
  row.staff_id = aItem.StaffID;
  row.rank = fModel->StaffRank(aItem.StaffID);
  if (aWithInstructions)
    row.special_instr = aItem.SpecialInstr();
  // Only a recipe can be marked as not scaled.
  row.not_scaled = aItem.RecipeType() == rtRecipe && aItem.NotScaled;
  return row;
}

void TfrmMenu::EditsToMeal() {
  oMenu.Title = editTitle->text();
  oMenu.Yield = editYield->value();
  oMenu.PrepareForDate = ServiceDate();
  oMenu.ServingUnitName = editUnitOverride->text();
  oMenu.Notes = TextToLines(editNotes->toPlainText());
  // The two times are stored as the meal's serving period text.
  oMenu.ServingPeriod = ServingPeriodText(editServiceStart->time(), editServiceStop->time());
  oMenu.UseMetric = fUseMetric;
}

void TfrmMenu::ServiceTimesInto(TDM_Tolvane_Task_Rec &aTask, const QTimeZone &aZone) const {
  // The service date, or today for a meal without one.
  const QDateTime date = ServiceDate();
  const QDate day = date.isValid() ? date.date() : QDate::currentDate();
  // An all-day event keeps the number of days it spans, at least 1, and moves to start at midnight
  // of the service day. One spanning two days runs from that day to two days later.
  if (aTask.task_options & kAllDayOption) {
    const qint64 days = std::max<qint64>(
        1, aTask.task_started.toTimeZone(aZone).date().daysTo(aTask.task_finished.toTimeZone(aZone).date()));
    aTask.task_started = WallClockToUtc(day, QTime(0, 0), aZone);
    aTask.task_finished = WallClockToUtc(day.addDays(days), QTime(0, 0), aZone);
    return;
  }
  // Wall-clock times of the calendar's zone, as every other path stores them
  // (a time in the spring gap moves on by the gap).
  const QTime start = editServiceStart->time();
  const QTime end = editServiceStop->time();
  aTask.task_started = WallClockToUtc(day, start, aZone);
  // An end before the start falls on the next day: 22:00 to 01:00 ends at 01:00 the following day.
  aTask.task_finished = WallClockToUtc(end < start ? day.addDays(1) : day, end, aZone);
}

bool TfrmMenu::ServiceTimesChanged() const {
  // Compares the fields against the values last loaded or saved.
  return editSrvDate->date() != fSavedDate || editServiceStart->time() != fSavedStart ||
         editServiceStop->time() != fSavedEnd;
}

void TfrmMenu::RememberServiceTimes() {
  fSavedDate = editSrvDate->date();
  fSavedStart = editServiceStart->time();
  fSavedEnd = editServiceStop->time();
}

bool TfrmMenu::SaveWithEvent(const TDM_Tolvane_Task_Rec &aTask) {
  // The caller passes a task only when the database exists.
  TdmTolvRec &db = *fModules.dmTolvRec;
  const QTimeZone zone = db.CalendarTimeZone();
  const bool moved = ServiceTimesChanged();
  // An exception row is never treated as a series, even when it carries recurrence info.
  const bool series =
      aTask.task_event_type != kEventTypeException && !aTask.task_recurrence_info.trimmed().isEmpty();
  TDM_Tolvane_Task_Rec edited = aTask;
  edited.task_caption = oMenu.Title;
  // New times are computed only when the date or times changed; otherwise the task keeps its
  // stored ones.
  if (moved)
    ServiceTimesInto(edited, zone);

  // The occurrence the editor shows: the one at the date and times loaded
  // (the series' first, which its meal follows).
  TEventOccurrence shown{aTask, aTask.task_started, aTask.task_finished, 0};
  TOccurrenceChoice choice = TOccurrenceChoice::Series;
  if (series && moved) {
    // Looks for an occurrence at the loaded start, within a day on either side. The question is
    // asked only when one is found; if none is, the choice stays Series.
    const QDateTime at = WallClockToUtc(fSavedDate, fSavedStart, zone);
    for (const TEventOccurrence &o : ExpandOccurrences({aTask}, at.addDays(-1), at.addDays(1), zone))
      if (o.Index >= 0 && o.Start == at) {
        shown = o;
        choice = AskOccurrenceOrSeries(
            this, SeriesQuestion(aTask.task_caption, QStringLiteral("Change the service date or times")));
        break;
      }
    if (choice == TOccurrenceChoice::Cancel)
      return false;
  }

  // Every write below is inside this transaction and is rolled back together on any failure.
  TSqlTransaction trans(db);
  if (!trans.Active())
    return false;
  // The event's own writes do not write the meal back: it is saved here.
  struct TInternal {
    TdmTolvRec &Db;
    explicit TInternal(TdmTolvRec &aDb) : Db(aDb) { Db.SetInternalProcessing(true); }
    ~TInternal() { Db.SetInternalProcessing(false); }
  };
  bool ok = false;
  if (choice == TOccurrenceChoice::Occurrence) {
    // The series keeps its date and times, and so does its meal; the
    // occurrence gets a row of its own with a copy of the meal at the new ones.
    oMenu.PrepareForDate = ServiceDateOf(fSavedDate);
    oMenu.ServingPeriod = ServingPeriodText(fSavedStart, fSavedEnd);
    ok = db.SaveMeal(oMenu, 0);
    // The series row is renamed only when the title changed.
    if (ok && aTask.task_caption != oMenu.Title) {
      const TInternal internal(db);
      TDM_Tolvane_Task_Rec renamed = aTask;
      renamed.task_caption = oMenu.Title;
      ok = db.UpdateTask(renamed);
    }
    TDM_Tolvane_Task_Rec own = shown.Task;
    own.task_caption = oMenu.Title;
    own.task_started = edited.task_started;
    own.task_finished = edited.task_finished;
    // The occurrence is saved only if everything before it succeeded; it gets the new times and
    // the new title.
    ok = ok && SaveOccurrence(db, shown, own);
  } else {
    ok = db.SaveMeal(oMenu, 0);
    // Lives until the end of this branch, so the task writes below run with internal processing
    // on.
    const TInternal internal(db);
    if (ok && series && moved) {
      // Its changed and deleted occurrences move with it.
      TDM_Tolvane_Task_Rec renamed = aTask;
      renamed.task_caption = oMenu.Title;
      // A moved series is renamed first, then moved with its occurrences; either failure makes ok
      // false.
      ok = db.UpdateTask(renamed) && MoveSeries(db, shown, edited.task_started, edited.task_finished);
    } else if (ok && !db.UpdateTask(edited)) {
      Ui().ShowErrorMessage(kEventErrorPrefix + QStringLiteral("The event could not be stored."), true);
      ok = false;
    }
  }
  if (!ok) {
    trans.Rollback();
    return false;
  }
  if (!trans.Commit())
    return false;
  // Loading is switched on so that restoring these fields does not mark the meal dirty.
  if (choice == TOccurrenceChoice::Occurrence) {
    // The tab goes on showing the series' meal as stored.
    const bool wasLoading = fIsLoading;
    fIsLoading = true;
    editSrvDate->setDate(fSavedDate);
    editServiceStart->setTime(fSavedStart);
    editServiceStop->setTime(fSavedEnd);
    fIsLoading = wasLoading;
  }
  return true;
}

bool TfrmMenu::SaveMenu() {
  EditsToMeal();
  // A unit name equal to the default is stored empty and restored after the save.
  if (oMenu.ServingUnitName == fDefaultUnitName)
    oMenu.ServingUnitName.clear();
  // An event meal and its event are saved together; an event that is gone
  // is left alone.
  TdmTolvRec *db = fModules.dmTolvRec;
  TDM_Tolvane_Task_Rec task;
  // The event is saved along with the meal only for an event meal with a positive event id whose
  // task can still be read.
  const bool withEvent = db && oMenu.RecordType == rtEventMeal && fEventID > 0 && db->FetchTask(task, fEventID);
  bool ok = false;
  {
    // The wait cursor is shown only while the save runs.
    const TWaitCursor wait;
    ok = withEvent ? SaveWithEvent(task) : db && db->SaveMeal(oMenu, 0);
  }
  if (ok) {
    // The id assigned by the save is taken, and the saved date and times become the new baseline.
    fMenuID = oMenu.MenuID;
    RememberServiceTimes();
  }
  // The form stays dirty exactly when the save failed.
  SetNeedToSave(!ok);
  oMenu.NeedToSave = !ok;
  if (oMenu.ServingUnitName.isEmpty())
    oMenu.ServingUnitName = fDefaultUnitName;
  return ok;
}

// ---------------------------------------------------------------------------

void TfrmMenu::ScaleMember(TTolvaneRecipe &aItem, int aYield) {
  // Documents, other types and recipes marked not scaled only take the new yield number; their
  // quantities stay as they are.
  if (aItem.RecipeType() != rtRecipe || aItem.NotScaled) {
    aItem.SetYield(aYield);
    return;
  }
  // With both yields positive, the quantities are scaled in place. An ERecipeError falls through
  // to the stored recipe.
  if (aItem.Yield() > 0 && aYield > 0) {
    try {
      aItem.AdjustYield(aYield);
      return;
    } catch (const ERecipeError &) {
      // From the stored recipe below.
    }
  }
  // Quantities at 0 portions say nothing of the recipe: scale the stored one.
  TTolvaneRecipe stored;
  if (!fModules.dmTolvRec || !fModules.dmTolvRec->FetchRecipe(stored, aItem.RecipeID())) {
    aItem.SetYield(aYield);
    return;
  }
  // The stored recipe has no usable yield, so its quantities cannot be scaled: the member is
  // marked not scaled if it has any ingredients.
  if (!(stored.Yield() > 0)) {
    aItem.NotScaled = stored.Ingredients().Count() > 0;
  } else if (aYield > 0) {
    try {
      stored.AdjustYield(aYield);
    } catch (const ERecipeError &) {
      stored.Ingredients().Adjust(0.0);
    }
  } else {
    // A yield of 0 zeroes the quantities.
    stored.Ingredients().Adjust(0.0);
  }
  // The member's ingredients are replaced with the stored recipe's, whether scaled, zeroed or left
  // unchanged.
  aItem.Ingredients().Assign(stored.Ingredients());
  aItem.SetYield(aYield);
}

void TfrmMenu::RowPosted(int aRow) {
  const TMealRow &row = fModel->Row(aRow);
  // The row is matched to its member by recipe id; a row without a member changes nothing in the
  // meal.
  const int i = oMenu.Recipes().IndexByID(row.recipe_id);
  if (i >= 0) {
    TTolvaneRecipe *item = oMenu.Recipes()[i];
    // Only a changed yield rescales; the resulting not-scaled state is written back to the row.
    if (item->Yield() != row.recipe_yield)
      ScaleMember(*item, row.recipe_yield);
    fModel->SetNotScaled(aRow, item->RecipeType() == rtRecipe && item->NotScaled);
    item->StaffID = row.staff_id;
    item->SetPrepTime(row.preptime);
    item->SetSpecialInstr(row.special_instr);
  }
  // A row set by hand is where later yield changes start from.
  if (!fRescaling)
    fScaleBase.reset();
  if (!fIsLoading)
    SetNeedToSave(true);
}

void TfrmMenu::StaffChanged() {
  // Connected only when the recipe database exists, so it is present here.
  fModel->SetStaff(fModules.dmTolvRec->FetchStaff());
  // The delete cleared the stored assignments already: nothing to save.
  for (TTolvaneRecipe *item : oMenu.Recipes())
    if (!fModel->HasStaff(item->StaffID))
      item->StaffID = 0;
}

void TfrmMenu::YieldChanged(int aValue) {
  if (fIsLoading)
    return;
  const int newYield = std::max(0, aValue);
  // Steps of the field (arrow keys, the wheel) scale from where the rows
  // stood before the first step, so rounding never builds up: 25 of 100
  // stepped to 150 is 38, not 25 kept at every step.
  if (!fScaleBase) {
    fScaleBase.emplace();
    // A meal yield below 1 starts from the default yield instead.
    fScaleBase->MealYield = oMenu.Yield < 1 ? DefaultMealYield() : oMenu.Yield;
    for (const TMealRow &row : fModel->Rows())
      fScaleBase->RowYields.insert(row.recipe_id, row.recipe_yield);
  }
  oMenu.Yield = newYield;
  const int oldYield = fScaleBase->MealYield;
  // With a base of 0, the factor is the new yield itself.
  const double factor = oldYield == 0 ? double(newYield) : double(newYield) / double(oldYield);
  const int current = FocusedRow();
  fRescaling = true;
  // The row posts are batched inside BeginBatch and EndBatch.
  fModel->BeginBatch();
  for (int r = 0; r < fModel->rowCount(); ++r) {
    TMealRow row = fModel->Row(r);
    if (row.recipe_type != rtRecipe)
      continue;
    // Rows missing from the base, such as ones added since it was taken, start from their current
    // yield.
    const int base = fScaleBase->RowYields.value(row.recipe_id, row.recipe_yield);
    // A base of 30 with the meal going from 100 to 150 gives 45. A row whose base is 0 takes the
    // new meal yield.
    row.recipe_yield = base > 0 ? SaturatedInt(RoundHalfEven(base * factor)) : newYield;
    fModel->PostRow(r, row);
  }
  fModel->EndBatch();
  fRescaling = false;
  // The focus is put back on the row it was on, in its column.
  if (current >= 0)
    grdRecipes->setCurrentIndex(fModel->index(current, std::max(0, grdRecipes->currentIndex().column())));
  if (IngrPageShowing())
    UpdateIngrListing();
  SetNeedToSave(true);
}

void TfrmMenu::TimesChanged(bool /*aStartChanged*/) {
  // An end before the start is the next day's (a night meal 22:00-01:00).
  if (fIsLoading)
    return;
  SetNeedToSave(true);
}

void TfrmMenu::DeleteRows() {
  QList<int> rows;
  for (const QModelIndex &ix : grdRecipes->selectionModel()->selectedRows())
    rows << ix.row();
  // With nothing selected, the focused row is deleted.
  if (rows.isEmpty() && FocusedRow() >= 0)
    rows << FocusedRow();
  if (rows.isEmpty())
    return;
  // Deleting from the bottom up keeps the remaining indexes valid: rows 2 and 5 remove 5 first.
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  // The rows change, so the next yield change takes a new base.
  fScaleBase.reset();
  for (int r : std::as_const(rows)) {
    // The member is removed by recipe id before its row.
    const int i = oMenu.Recipes().IndexByID(fModel->Row(r).recipe_id);
    if (i >= 0)
      oMenu.Recipes().Delete(i);
    fModel->RemoveRowAt(r);
  }
  if (!fIsLoading)
    SetNeedToSave(true);
}

void TfrmMenu::AddMember(const TTolvaneRecipe &aItem, int aYield) {
  auto member = std::make_unique<TTolvaneRecipe>();
  // The member is a copy, so the meal never shares the caller's recipe.
  member->Assign(aItem);
  member->UseMetric = fUseMetric;
  if (member->RecipeType() == rtRecipe)
    ScaleMember(*member, aYield);
  // The member itself starts clean; the form's own dirty state is set by RowPosted.
  member->SetNeedToSave(false);
  const TMealRow row = RowOf(*member, false);
  // The meal takes ownership of the member.
  oMenu.Recipes().Add(member.release());
  fModel->AppendRow(row);
  fModel->PostRow(fModel->rowCount() - 1, row);
}

void TfrmMenu::DropTreeNodes(const QList<qint64> &aIDs) {
  TdmTolvRec *db = fModules.dmTolvRec;
  if (!db)
    return;
  const TWaitCursor wait;
  // Every member dropped is scaled to the yield now in the field.
  const int yield = editYield->value();
  // Nodes that cannot be read are skipped.
  for (qint64 id : aIDs) {
    TTolvaneRecipe node;
    if (!db->FetchRecipeData(node, id))
      continue;
    if (node.RecipeType() == rtRecipe || node.RecipeType() == rtDocument) {
      // A recipe or document already in the meal is not added twice.
      if (oMenu.Recipes().IndexByID(id) >= 0)
        continue;
      TTolvaneRecipe item;
      if (db->FetchRecipe(item, id))
        AddMember(item, yield);
    } else if (node.RecipeType() == rtMeal) {
      TTolvaneRecipeMenu other;
      if (!db->FetchMeal(other, id))
        continue;
      // A dropped meal adds each of its members that has a positive id, a type from rtRecipe up
      // and is not already present.
      for (const TTolvaneRecipe *item : other.Recipes())
        if (item->RecipeID() > 0 && item->RecipeType() >= rtRecipe && oMenu.Recipes().IndexByID(item->RecipeID()) < 0)
          AddMember(*item, yield);
      if (fModel->rowCount() > 0)
        grdRecipes->setCurrentIndex(fModel->index(0, 0));
    }
  }
  if (IngrPageShowing())
    UpdateIngrListing();
}

// ---------------------------------------------------------------------------

void TfrmMenu::ViewRow(bool aEditor) {
  // A pending cell edit is posted first.
  static_cast<TMealGrid *>(grdRecipes)->EndCellEdit(true);
  if (!fTabs) {
    Ui().ShowErrorMessage(kNoTabsMessage, true);
    return;
  }
  const int r = FocusedRow();
  if (r < 0)
    return;
  const TMealRow &row = fModel->Row(r);
  // Only recipe and document rows open a tab; others are ignored.
  const int kind = row.recipe_type == rtRecipe ? TAB_RECIPE_ID : row.recipe_type == rtDocument ? TAB_DOCUMENT_ID : -1;
  if (kind < 0)
    return;
  TfrmTabs *tabs = fTabs;
  // The editor opens only when the tab was opened and an editor was asked for.
  if (tabs->NewTab(this, kind, row.recipe_id, 0, row.recipe_name, true) >= 0 && aEditor)
    tabs->Edit();
}

void TfrmMenu::ViewInNewTab() { ViewRow(false); }

void TfrmMenu::ViewInEditor() { ViewRow(true); }

QString TfrmMenu::IngredientPage() const {
  // Weight is the sort when neither Name nor Measure is checked.
  const TIngrSortBy sort = rbSortName->isChecked()     ? INGR_SORT_NAME
                           : rbSortMeasure->isChecked() ? INGR_SORT_MSR
                                                        : INGR_SORT_WT;
  return BuildMealIngredientPage(oMenu, editTitle->text(), sort, chkDescending->isChecked());
}

void TfrmMenu::UpdateIngrListing() {
  if (fIsLoading)
    return;
  if (!wbIngrList) {
    // The view is created on first use and placed at the top of the page, above the sort bar.
    wbIngrList = Named<THtmlView>("wbIngrList", tsIngrList);
    fIngrListLayout->insertWidget(0, wbIngrList, 1);
  }
  LoadHtmlIntoBrowser(wbIngrList, IngredientPage(), QString());
}

TMealPrintJob TfrmMenu::PrintJob() {
  // The meal is brought up to date with the fields before printing.
  EditsToMeal();
  TMealPrintJob job;
  job.Parent = this;
  job.Modules = fModules;
  job.Meal = &oMenu;
  for (const TMealRow &r : fModel->Rows())
    job.Rows.append({r.recipe_id, r.recipe_tolv_id, r.recipe_name});
  job.TempDir = fTmpDir;
  job.TolvSpecs = chkTolvSpecs->isChecked();
  job.ShowRank = chkShowRank->isChecked();
  // The listing callback holds a QPointer, so it returns an empty page if the form is gone when
  // the job runs.
  const QPointer<TfrmMenu> self(this);
  job.IngredientListPage = [self] { return self ? self->IngredientPage() : QString(); };
  return job;
}

void TfrmMenu::Print() { PrintMeal(PrintJob()); }

void TfrmMenu::PrintPrepSheet(bool aPreview) { ::PrintPrepSheet(PrintJob(), aPreview); }

void TfrmMenu::AddEvent() {
  // The event links to the stored meal: a meal never saved is saved first too.
  if (fNeedToSave || oMenu.IsNew()) {
    if (Ui().AskYesNo(kSaveFirstQuestion, true) != TModalResult::Yes)
      return;
    if (!SaveMenu())
      return;
  }
  TdmTolvRec *db = fModules.dmTolvRec;
  if (!db)
    return;
  TDM_Tolvane_Task_Rec task;
  task.task_caption = oMenu.Title;
  // The event takes the service day, or today when there is none, at the serving times in the
  // calendar's zone.
  ServiceTimesInto(task, db->CalendarTimeZone());
  // A meal without a serving period gets the editor's half hour: the
  // editor refuses a zero-length event.
  if (task.task_finished == task.task_started)
    task.task_finished = task.task_started.addSecs(30 * 60);
  // The event links to the meal's stored id.
  task.task_meallink = oMenu.MenuID;
  db->NewTask(task, true);
}

void TfrmMenu::ItemRenamed(const QString &aTitle) {
  const bool wasLoading = fIsLoading;
  // Loading is on, so a rename made elsewhere does not mark the meal dirty.
  fIsLoading = true;
  editTitle->setText(aTitle);
  oMenu.Title = aTitle;
  fIsLoading = wasLoading;
}

bool TfrmMenu::ItemMoved(qint64 aNewParent) {
  // Returns false when the parent is unchanged, and true after the category is updated and shown.
  if (oMenu.CategoryID == aNewParent)
    return false;
  oMenu.CategoryID = aNewParent;
  ShowCategory(aNewParent);
  return true;
}
