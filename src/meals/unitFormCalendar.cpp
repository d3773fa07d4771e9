/*
 * Shows one calendar day: the button bar, the date navigator and the day view's own steps all go
 * through SetDay, which keeps the view, the navigator and the caption in step and then re-reads
 * the day. The day view reports moves, deletions, edits and drops by event index. Each handler
 * turns these into storage calls, first asking occurrence-or-series for a recurring event, and
 * ends with Refresh so the view shows what was stored. RegisterCalendarTab registers a tab kind
 * whose content object owns one form.
 */
#include "meals/unitFormCalendar.h"

#include "meals/calendarDayView.h"
#include "meals/calendarDrop.h"
#include "meals/calendarHolidays.h"
#include "meals/calendarNavigator.h"
#include "meals/calendarOccurrenceChoice.h"
#include "meals/calendarServices.h"
#include "model/classRecipeConst.h"
#include "model/uiService.h"
#include "shell/tabContent.h"
#include "shell/recipeTreeModel.h"
#include "shell/skinLook.h"
#include "shell/unitAppConst.h"
#include "storage/datamoduleTolvRecipesSQLite.h"
#include "widgets/skinController.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace vlk;

namespace {

// The tree model behind a drag source: only the recipe tree's node list
// counts as one.
const TRecipeTreeModel *TreeModelOf(QObject *aSource) {
  // A drag counts only when it comes from a view named tlRecipes; any other source, or a source
  // that is not an item view, gives nullptr and the drop is ignored.
  auto *view = qobject_cast<QAbstractItemView *>(aSource);
  if (!view || view->objectName() != QLatin1String("tlRecipes"))
    return nullptr;
  const QAbstractItemModel *model = view->model();
  // Unwraps every proxy layer until the base model is reached, so a sort proxy over a filter proxy
  // over the tree still finds the tree model.
  while (auto *proxy = qobject_cast<const QAbstractProxyModel *>(model))
    model = proxy->sourceModel();
  const auto *tree = qobject_cast<const TRecipeTreeModel *>(model);
  // A recipe tree in any mode other than tmMaster also gives nullptr.
  return tree && tree->Mode() == TRecipeTreeModel::tmMaster ? tree : nullptr;
}

} // namespace

TfrmCalendar::TfrmCalendar(const TDataModules &aModules, QWidget *aParent, TfrmTabs *aTabs)
    : QWidget(aParent), fModules(aModules), fTabs(aTabs) {
  setObjectName(QStringLiteral("frmCalendar"));
  auto *outer = new QVBoxLayout(this);
  auto *bar = new QHBoxLayout;
  // Each call creates a named button with its tooltip and appends it to the bar, so the bar's
  // left-to-right order is the order of the calls below.
  const auto button = [this, bar](const char *aName, const QString &aText, const QString &aTip) {
    auto *b = new QPushButton(aText, this);
    b->setObjectName(QLatin1String(aName));
    b->setToolTip(aTip);
    bar->addWidget(b);
    return b;
  };
  btnToday = button("btnToday", QStringLiteral("&Today"), QStringLiteral("Show today"));
  btnPrevDay = button("btnPrevDay", QStringLiteral("<"), QStringLiteral("The day before (Left)"));
  btnNextDay = button("btnNextDay", QStringLiteral(">"), QStringLiteral("The day after (Right)"));
  lblDay = new QLabel(this);
  lblDay->setObjectName(QStringLiteral("lblDay"));
  QFont f = lblDay->font();
  f.setBold(true);
  lblDay->setFont(f);
  // Stretch 1 gives the caption the spare width, pushing the buttons added after it to the right
  // edge.
  bar->addWidget(lblDay, 1);
  btnHolidays = button("btnHolidays", QStringLiteral("Holidays"), QStringLiteral("Edit the holiday list"));
  btnExport = button("btnExportCalendar", QStringLiteral("Export Calendar..."),
                     QStringLiteral("Write the events of a date range as an iCalendar file"));
  btnPrintWeek = button("btnPrintWeek", QStringLiteral("Print Week..."),
                        QStringLiteral("Print the week of the day shown with its events and meals"));
  outer->addLayout(bar);

  auto *body = new QHBoxLayout;
  navigator = new TCalendarNavigator(this);
  navigator->SetDatabase(fModules.dmTolvRec);
  body->addWidget(navigator);
  scrollDay = new QScrollArea(this);
  scrollDay->setObjectName(QStringLiteral("scrollDay"));
  scrollDay->setWidgetResizable(true);
  // With widgetResizable set, the scroll area keeps the day view as wide as its viewport and
  // scrolls it vertically.
  dayView = new TCalendarDayView(scrollDay);
  scrollDay->setWidget(dayView);
  body->addWidget(scrollDay, 1);
  outer->addLayout(body, 1);

  connect(btnToday, &QPushButton::clicked, this, [this] { SetDay(QDate::currentDate()); });
  connect(btnPrevDay, &QPushButton::clicked, this, [this] { SetDay(Day().addDays(-1)); });
  connect(btnNextDay, &QPushButton::clicked, this, [this] { SetDay(Day().addDays(1)); });
  connect(btnHolidays, &QPushButton::clicked, this, [this] { EditCalendarHolidays(this); });
  connect(btnExport, &QPushButton::clicked, this, [this] { ExportCalendar(this, fModules); });
  connect(btnPrintWeek, &QPushButton::clicked, this, [this] { PrintWeekAgenda(this, fModules, Day(), true); });
  connect(navigator, &TCalendarNavigator::dateChosen, this, &TfrmCalendar::SetDay);
  // The view reports a step as a signed day count, for example -1 or +1; going through SetDay
  // keeps the navigator and caption in step.
  connect(dayView, &TCalendarDayView::dayStepRequested, this, [this](int aDays) { SetDay(Day().addDays(aDays)); });
  connect(dayView, &TCalendarDayView::eventChanged, this, &TfrmCalendar::MoveEvent);
  connect(dayView, &TCalendarDayView::deleteRequested, this, &TfrmCalendar::DeleteEvent);
  connect(dayView, &TCalendarDayView::editRequested, this, &TfrmCalendar::EditEvent);
  connect(dayView, &TCalendarDayView::nodesDropped, this, &TfrmCalendar::NodesDropped);
  // A change to the holiday list only rewrites the caption; the events are not re-read.
  connect(&CalendarHolidays(), &TCalendarHolidays::changed, this, &TfrmCalendar::ShowDayCaption);
  // The bar takes the skin's pane colour; the day view paints from the palette.
  const auto adaptSkin = [this] {
    TakeLayoutControlColor({this});
    dayView->update();
  };
  connect(&TSkinController::Instance(), &TSkinController::skinChanged, this, adaptSkin);
  // Run once now so the form starts with the current skin instead of waiting for the first change.
  adaptSkin();

  // Without a database the system zone is used. The first day is today's date in that zone, which
  // near midnight can differ from the local date.
  const QTimeZone zone = fModules.dmTolvRec ? fModules.dmTolvRec->CalendarTimeZone() : QTimeZone::systemTimeZone();
  dayView->SetDay(QDateTime::currentDateTime().toTimeZone(zone).date(), zone);
  navigator->SetDate(dayView->Day());
  ShowDayCaption();
  // Focusing the form hands the focus to the day view, so its keys work at once.
  setFocusProxy(dayView);
}

QDate TfrmCalendar::Day() const { return dayView->Day(); }

void TfrmCalendar::SetDay(const QDate &aDay) {
  // An invalid date, such as one derived from an invalid current day, is ignored and nothing
  // changes.
  if (!aDay.isValid())
    return;
  // Without a database the view keeps the zone it already has.
  const QTimeZone zone = fModules.dmTolvRec ? fModules.dmTolvRec->CalendarTimeZone() : dayView->Zone();
  dayView->SetDay(aDay, zone);
  navigator->SetDate(aDay);
  ShowDayCaption();
  // Refresh comes last, once the view holds the new day's bounds that it reads.
  Refresh();
}

void TfrmCalendar::ShowDayCaption() {
  QString text = QLocale().toString(Day(), QLocale::LongFormat);
  // Each holiday on the shown day adds its own bracketed name, so two holidays on one day both
  // appear.
  for (const THoliday &h : CalendarHolidays().Items())
    if (h.Date == Day())
      text += QStringLiteral(" (") + h.Name + QLatin1Char(')');
  lblDay->setText(text);
}

void TfrmCalendar::Refresh() {
  TdmTolvRec *db = fModules.dmTolvRec;
  // Without a database the view is emptied instead of keeping the previous day's events.
  if (!db) {
    dayView->SetEvents({});
    return;
  }
  // The zone may have changed since the day was chosen.
  if (db->CalendarTimeZone() != dayView->Zone())
    dayView->SetDay(Day(), db->CalendarTimeZone());
  // The stored tasks in the day's range are expanded into the occurrences that fall inside it, so
  // a recurring series stored on an earlier day still shows here.
  const QDateTime from = dayView->DayStart();
  const QDateTime to = dayView->DayEnd();
  QList<TDM_Tolvane_Task_Rec> tasks;
  // A failed read empties the view instead of leaving stale events.
  if (!db->FetchTasks(tasks, from, to)) {
    dayView->SetEvents({});
    return;
  }
  dayView->SetEvents(ExpandOccurrences(tasks, from, to));
}

void TfrmCalendar::showEvent(QShowEvent *aEvent) {
  QWidget::showEvent(aEvent);
  Refresh();
  if (!fScrolled) {
    // Opens on the working morning rather than at midnight.
    fScrolled = true;
    // 7 * 60 is 420 minutes, 07:00. This happens only on the first show, so later shows keep the
    // scroll position the user left.
    scrollDay->verticalScrollBar()->setValue(dayView->YOfMinute(7 * 60));
  }
}

namespace {

// Adapts an occurrence to the global caption-based SeriesQuestion; the :: prefix is needed because
// this helper's name hides it.
QString SeriesQuestion(const TEventOccurrence &aEvent, const QString &aAction) {
  return ::SeriesQuestion(aEvent.Task.task_caption, aAction);
}

} // namespace

void TfrmCalendar::MoveEvent(int aIndex, const QDateTime &aStart, const QDateTime &aFinish) {
  TdmTolvRec *db = fModules.dmTolvRec;
  const QList<TEventOccurrence> &events = dayView->Events();
  if (!db || aIndex < 0 || aIndex >= events.size())
    return;
  // Copied rather than held by reference, so later steps do not depend on the view's list staying
  // as it is.
  const TEventOccurrence event = events[aIndex];
  // An unchanged start with a new finish is a resize, and the question is worded for that instead
  // of a move.
  const bool moved = event.Start != aStart;
  TOccurrenceChoice choice = TOccurrenceChoice::Occurrence;
  // Only a plain occurrence of a series asks; anything else keeps the Occurrence default. Cancel
  // matches neither branch below, so nothing is written.
  if (IsPlainOccurrence(event))
    choice = AskOccurrenceOrSeries(
        this, SeriesQuestion(event, moved ? QStringLiteral("Move") : QStringLiteral("Change the length")));
  if (choice == TOccurrenceChoice::Series) {
    MoveSeries(*db, event, aStart, aFinish);
  } else if (choice == TOccurrenceChoice::Occurrence) {
    TDM_Tolvane_Task_Rec task;
    // A plain occurrence already carries its task. Any other event is read again from storage, and
    // a failed read sets the id to 0 so nothing is saved.
    if (IsPlainOccurrence(event))
      task = event.Task;
    else if (!db->FetchTask(task, event.Task.task_id))
      task.task_id = 0;
    // Only a task with an id is written. A pending reminder keeps its lead: an event moved from
    // 10:00 to 12:00 with a reminder at 09:45 gets 11:45.
    if (task.task_id > 0) {
      // A reminder still to come moves with its event.
      if (task.task_reminder_date.isValid() && task.task_reminder_date < event.Start)
        task.task_reminder_date = task.task_reminder_date.addSecs(event.Start.secsTo(aStart));
      task.task_started = aStart;
      task.task_finished = aFinish;
      SaveOccurrence(*db, event, task); // the post hook moves the event meal along
    }
  }
  // Also runs after Cancel, so the view shows the stored times again in place of the dragged ones.
  Refresh();
}

void TfrmCalendar::DeleteEvent(int aIndex) {
  TdmTolvRec *db = fModules.dmTolvRec;
  const QList<TEventOccurrence> &events = dayView->Events();
  if (!db || aIndex < 0 || aIndex >= events.size())
    return;
  const TEventOccurrence event = events[aIndex];
  // A non-negative Index marks an occurrence of a series, so the occurrence-or-series question is
  // asked. Cancel returns without deleting or refreshing.
  if (event.Index >= 0) {
    switch (AskOccurrenceOrSeries(this, SeriesQuestion(event, QStringLiteral("Delete")))) {
    case TOccurrenceChoice::Occurrence:
      DeleteOccurrence(*db, event);
      break;
    case TOccurrenceChoice::Series:
      DeleteSeries(*db, SeriesIDOf(event));
      break;
    case TOccurrenceChoice::Cancel:
      return;
    }
  } else {
    // A single event is deleted only after a yes/no confirmation whose default answer is No.
    const QString question = QStringLiteral("Delete the event \"%1\"?").arg(event.Task.task_caption);
    if (Ui().AskYesNo(question, true, TModalResult::No) != TModalResult::Yes)
      return;
    db->DeleteTask(event.Task.task_id);
  }
  Refresh();
}

void TfrmCalendar::EditEvent(int aIndex) {
  TdmTolvRec *db = fModules.dmTolvRec;
  const QList<TEventOccurrence> &events = dayView->Events();
  if (!db || aIndex < 0 || aIndex >= events.size())
    return;
  const TEventOccurrence event = events[aIndex];
  TDM_Tolvane_Task_Rec task = event.Task;
  // A plain occurrence asks first. Occurrence opens the occurrence editor and returns; Series
  // falls through to the editor with the series row held in the event.
  if (IsPlainOccurrence(event)) {
    switch (AskOccurrenceOrSeries(this, SeriesQuestion(event, QStringLiteral("Open")))) {
    case TOccurrenceChoice::Occurrence:
      EditOccurrence(this, fModules, event, fTabs);
      Refresh();
      return;
    case TOccurrenceChoice::Series:
      break; // the series row, as stored
    case TOccurrenceChoice::Cancel:
      return;
    }
  } else if (!db->FetchTask(task, event.Task.task_id)) {
    Refresh();
    return;
  }
  // The editor receives the TAG_CALENDAR tag and the tabs, where the event's meal can be opened.
  EditCalendarEvent(this, fModules, task, TAG_CALENDAR, fTabs);
  Refresh();
}

void TfrmCalendar::NodesDropped(const QMimeData *aData, QObject *aSource, const QDateTime &aTime, qint64 aTaskID,
                                int aOccurrence) {
  // Only nodes dragged out of the master recipe tree are taken.
  const TRecipeTreeModel *tree = TreeModelOf(aSource);
  if (!tree)
    return;
  QList<TCalendarDropNode> nodes;
  for (const qint64 id : TRecipeTreeModel::IDsFromMime(aData)) {
    const int n = tree->NodeOfID(id);
    // Ids that the tree no longer holds are skipped.
    if (n < 0)
      continue;
    const auto &node = tree->Node(n);
    // Only node types from rtRecipe through rtMeal, both included, are dropped; other node types
    // are left out.
    if (node.recipe_type >= rtRecipe && node.recipe_type <= rtMeal)
      nodes.append({node.recipe_id, node.recipe_type, node.recipe_title});
  }
  if (nodes.isEmpty())
    return;
  // The occurrence shown under the drop, so that a series gives it a row of its own.
  const QList<TEventOccurrence> &events = dayView->Events();
  // Searches for the occurrence of the dropped-on task that the view shows. With an aTaskID of 0
  // nothing matches, and the drop goes through the id overload below.
  const auto target = std::find_if(events.cbegin(), events.cend(), [&](const TEventOccurrence &aEvent) {
    return aTaskID > 0 && aEvent.Task.task_id == aTaskID && aEvent.Index == aOccurrence;
  });
  // A matching occurrence is passed whole, so a series occurrence gets a row of its own. Otherwise
  // only the id is passed, 0 meaning the drop landed on no event.
  if (target != events.cend())
    DropOnCalendar(fModules, nodes, aTime, *target);
  else
    DropOnCalendar(fModules, nodes, aTime, aTaskID);
  Refresh();
}

namespace {

// The calendar tab: one per workspace, tagged TAG_CALENDAR.
class TCalendarTabContent final : public TTabContent {
public:
  explicit TCalendarTabContent(TfrmCalendar *aForm) : fForm(aForm) {}
  // The content deletes the form when it is destroyed. The QPointer is null if the form was
  // already deleted elsewhere, for example together with its parent page, so the form is not
  // deleted twice.
  ~TCalendarTabContent() override {
    if (fForm)
      delete fForm.data();
  }
  QWidget *Widget() const override { return fForm; }
  QString Caption() const override { return QStringLiteral("Calendar"); }
  // Rendering the tab re-reads the day, if the form still exists.
  void Render() override {
    if (fForm)
      fForm->Refresh();
  }

private:
  QPointer<TfrmCalendar> fForm;
};

} // namespace

void RegisterCalendarTab() {
  TTabKind kind;
  kind.Make = [](const TTabRequest &aRequest) -> std::unique_ptr<TTabContent> {
    // The form is parented to the request's page widget, and the content object takes charge of
    // it.
    return std::make_unique<TCalendarTabContent>(new TfrmCalendar(aRequest.Modules, aRequest.Page, aRequest.Tabs));
  };
  kind.TagBase = TAG_CALENDAR;
  kind.Image = IMG_CALENDAR;
  RegisterTabKind(TAB_CALENDAR_ID, std::move(kind));
}
