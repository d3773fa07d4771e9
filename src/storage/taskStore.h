#pragma once
// Calendar tasks (times stored in universal time) and the event meals they
// keep up to date. Owned by TdmTolvRec, which forwards to it (its comments
// there).
#include "storage/datamoduleTolvRecipesSQLite.h"

#include <QList>
#include <QTimeZone>
#include <functional>

namespace vlk {

class TTaskStore {
public:
  explicit TTaskStore(TdmTolvRec &aDb);
  Q_DISABLE_COPY_MOVE(TTaskStore)

  bool DeleteTask(qint64 aTaskID, QList<qint64> *aDeleted = nullptr);
  bool FetchTask(TDM_Tolvane_Task_Rec &aTask, qint64 aTaskID);
  bool FetchTasks(QList<TDM_Tolvane_Task_Rec> &aTasks, const QDateTime &aFrom, const QDateTime &aTo);
  // The rows naming aSeriesID as their parent (the changed occurrences of a
  // series, wherever they were moved), by recurrence index. False (reported)
  // when the read failed.
  bool FetchChildTasks(qint64 aSeriesID, QList<TDM_Tolvane_Task_Rec> &aTasks);
  bool NewTask(TDM_Tolvane_Task_Rec &aTask, bool aShowDialog);
  bool TaskAfterPost(qint64 aTaskID);
  bool TaskDeleting(qint64 aMealID, QList<qint64> *aDeleted = nullptr);
  int TasksByMealID(qint64 aMealID);
  bool UpdateTask(const TDM_Tolvane_Task_Rec &aTask);
  void SetTaskDialogHandler(TdmTolvRec::TTaskDialogHandler aHandler) { fTaskDialogHandler = std::move(aHandler); }
  const QTimeZone &CalendarTimeZone() const { return fCalendarZone; }
  void SetCalendarTimeZone(const QTimeZone &aZone) { fCalendarZone = aZone; }

private:
  TdmTolvRec &fDb;
  QTimeZone fCalendarZone = QTimeZone::systemTimeZone();
  TdmTolvRec::TTaskDialogHandler fTaskDialogHandler;
};

} // namespace vlk
