#pragma once
// The calendar's event editor: the event's own fields, its recurrence, and
// the meal it schedules (" Open Meal " shows the event meal in its tab).
#include "meals/recurrenceRule.h"
#include "storage/datamoduleTolvRecipesConst.h"

#include <QDialog>
#include <QTimeZone>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace vlk {
class TdmTolvRec;
}

// Tag bases of the tabs the editor can be opened from.
inline constexpr qint64 kMealTabType = 950000000;
inline constexpr qint64 kCalendarTabType = 960000000;

class TdlgCustomMealScheduleEventEditor : public QDialog {
  Q_OBJECT
public:
  // What closed the editor besides Cancel. The Edited outcomes and
  // DeleteAsked come only from the ReturnEdits mode, which stores nothing.
  enum TOutcome { Cancelled, Stored, StoredOpenMeal, Deleted, Edited, EditedOpenMeal, DeleteAsked };
  // StoreEdits: OK stores the event (a series with its changed
  // occurrences). ReturnEdits: the editor shows one occurrence of a series
  // (its rule not editable) and hands the edits back in Task().
  enum TMode { StoreEdits, ReturnEdits };

  TdlgCustomMealScheduleEventEditor(QWidget *aParent, vlk::TdmTolvRec &aDb, const vlk::TDM_Tolvane_Task_Rec &aTask,
                                    qint64 aTabType, TMode aMode = StoreEdits);

  qint64 MealID() const { return fMealID; }
  qint64 MealMasterID() const { return fMealMasterID; }
  qint64 iTabType() const { return fTabType; }
  TOutcome Outcome() const { return fOutcome; }
  // The event as stored (its id set for a new one); in the ReturnEdits
  // mode the event as edited.
  const vlk::TDM_Tolvane_Task_Rec &Task() const { return fTask; }

  void accept() override;

private:
  void SetMealID(qint64 aID);
  void ReadControls();
  bool Store();
  // The writes of Store, inside its transaction.
  bool StoreEvent(bool aWasSeries);
  void DeleteEvent();
  void OpenMeal();
  void AllDayChanged();
  void RecurrenceChanged();

  vlk::TdmTolvRec &fDb;
  vlk::TDM_Tolvane_Task_Rec fTask;
  QTimeZone fZone;
  qint64 fTabType = 0;
  TMode fMode = StoreEdits;
  qint64 fMealID = 0;
  qint64 fMealMasterID = 0;
  TOutcome fOutcome = Cancelled;
  // The wall-clock times while "All day event" is ticked, and the dates the
  // editor showed then; nullopt until the box was first shown.
  QDateTime fTimedStart, fTimedFinish;
  QDate fShownStart, fShownFinish;
  std::optional<bool> fAllDayShown;
  TRecurrence fRule;       // as stored
  int fRuleDay = 1;        // the weekday shown for a weekly rule naming none
  bool fRuleFixed = false; // one occurrence: its series' rule is not edited here

  QLineEdit *edtCaption = nullptr;
  QLineEdit *edtLocation = nullptr;
  QDateTimeEdit *edtStart = nullptr;
  QDateTimeEdit *edtFinish = nullptr;
  QCheckBox *chkAllDay = nullptr;
  QComboBox *cbxState = nullptr;
  QComboBox *cbxLabel = nullptr;
  QCheckBox *chkReminder = nullptr;
  QSpinBox *spnReminder = nullptr;
  QComboBox *cbxRecurrence = nullptr;
  QSpinBox *spnInterval = nullptr;
  QSpinBox *spnCount = nullptr;
  QCheckBox *chkUntil = nullptr;
  QDateEdit *edtUntil = nullptr;
  std::array<QCheckBox *, 7> chkDays{}; // Monday to Sunday
  QPlainTextEdit *memMessage = nullptr;
  QPushButton *btnDelete = nullptr;
  QPushButton *btnShowMeal = nullptr;
};
