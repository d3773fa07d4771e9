#pragma once
// The question a change to one occurrence of a recurring event asks first:
// that occurrence only, the whole series, or nothing at all.
#include <QDialog>

class QPushButton;

enum class TOccurrenceChoice { Cancel, Occurrence, Series };

class TdlgOccurrenceChoice : public QDialog {
  Q_OBJECT
public:
  // What exec() gives besides Rejected (Cancel).
  static constexpr int kOccurrence = 2;
  static constexpr int kSeries = 3;

  // aText names the event and the change; Enter takes the occurrence only,
  // the smaller change.
  TdlgOccurrenceChoice(QWidget *aParent, const QString &aText);

  QPushButton *btnOccurrence = nullptr;
  QPushButton *btnSeries = nullptr;
  QPushButton *btnCancel = nullptr;
};

// Asks through the UI service.
TOccurrenceChoice AskOccurrenceOrSeries(QWidget *aParent, const QString &aText);
// The question's text for a change (aAction: "Move", "Delete", ...) of an
// occurrence of the series aCaption.
QString SeriesQuestion(const QString &aCaption, const QString &aAction);
