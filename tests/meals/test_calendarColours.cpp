// Label colours from the event editor to the day view, older stored labels,
// and the day view in every shipped skin: readable events, visible lines.
#include "calendarTestFixture.h"
#include "meals/calendarServices.h"
#include "meals/eventColours.h"
#include "meals/unitDlgEventEditor.h"
#include "qstringPrint.h"
#include "shell/skinLook.h"
#include "widgets/skinController.h"

#include <QComboBox>
#include <QFile>
#include <QImage>

using namespace vlk;
using namespace caltest;

namespace {

QByteArray Shipped(const QString &aName) {
  QFile f(QStringLiteral(":/skins/%1.skinres").arg(aName));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CalendarColours : public CalendarKitchen {
protected:
  void TearDown() override {
    TSkinController::Instance().Clear();
    CalendarKitchen::TearDown();
  }
  // The day of event aID as the day view paints it.
  QImage Paint(TCalendarDayView &aView, const QDate &aDay) {
    QList<TDM_Tolvane_Task_Rec> tasks;
    aView.SetDay(aDay, db().CalendarTimeZone());
    EXPECT_TRUE(db().FetchTasks(tasks, aView.DayStart(), aView.DayEnd()));
    aView.SetEvents(ExpandOccurrences(tasks, aView.DayStart(), aView.DayEnd(), db().CalendarTimeZone()));
    aView.resize(480, aView.sizeHint().height());
    return aView.grab().toImage();
  }
  // A point inside event 0, clear of its text and border.
  static QPoint Inside(const TCalendarDayView &aView) {
    const QRect r = aView.EventRect(0);
    return {r.right() - 8, r.bottom() - 6};
  }
};

// What the editor's label list offers is stored as that colour and painted
// so; a row written with the old list index reads as the label it named,
// and a colour the list does not hold is kept.
TEST_F(CalendarColours, ChosenLabelIsStoredAndPaintedAsItsColour) {
  const qint64 id = Task(QStringLiteral("Lunch"), Local(2026, 6, 10, 10, 0), Local(2026, 6, 10, 12, 0));
  TCalendarDayView view;
  const auto edit = [&](const std::function<void(QComboBox &)> &aChoose) {
    ui().dialogScripts.push_back([aChoose](QDialog *aDialog) {
      auto *box = aDialog->findChild<QComboBox *>(QStringLiteral("cbxLabel"));
      EXPECT_TRUE(box);
      if (box && aChoose)
        aChoose(*box);
      aDialog->accept();
      return aDialog->result();
    });
    TDM_Tolvane_Task_Rec t = FetchTask(id);
    EXPECT_TRUE(EditCalendarEvent(nullptr, Modules(), t, kCalendarTabType));
  };
  for (const TEventLabel &label : EventLabels()) {
    SCOPED_TRACE(label.Name.toStdString());
    edit([&](QComboBox &aBox) { aBox.setCurrentIndex(aBox.findText(label.Name)); });
    const qint64 stored = FetchTask(id).task_label_color;
    EXPECT_EQ(stored, label.Colour.isValid() ? qint64(label.Colour.rgb() & 0xffffff) : 0);
    const QColor painted = Paint(view, {2026, 6, 10}).pixelColor(Inside(view));
    EXPECT_EQ(painted, label.Colour.isValid() ? label.Colour : DayViewColours(view.palette()).EventFill)
        << painted.name().toStdString();
  }

  const struct {
    qint64 stored;
    const char *shown;
    QColor painted;
    qint64 afterOk;
  } older[] = {
      {1, "Red", EventLabels().at(1).Colour, EventLabels().at(1).Colour.rgb() & 0xffffff}, // the old list index
      {7, "Grey", EventLabels().at(7).Colour, EventLabels().at(7).Colour.rgb() & 0xffffff},
      {0x123456, "Other", QColor(0x12, 0x34, 0x56), 0x123456},
  };
  for (const auto &c : older) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(db().ExecQuery(QStringLiteral("UPDATE tasks SET task_label_color = ? WHERE task_id = ?"),
                               {c.stored, id}));
    EXPECT_EQ(Paint(view, {2026, 6, 10}).pixelColor(Inside(view)), c.painted);
    edit([&](QComboBox &aBox) { EXPECT_EQ(aBox.currentText(), QString::fromLatin1(c.shown)); });
    EXPECT_EQ(FetchTask(id).task_label_color, c.afterOk);
  }
}

// In each shipped skin the day view takes the skin's ground, tints the
// working hours without glare, draws lines that show, and writes every
// event's text in a colour that reads on its fill.
TEST_F(CalendarColours, DayViewFollowsEverySkinAndStaysReadable) {
  const qint64 id = Task(QStringLiteral("Breakfast service"), Local(2026, 6, 10, 1, 0), Local(2026, 6, 10, 4, 0));
  TCalendarDayView view;
  for (const QString &skin : {QString(), QStringLiteral("Blue"), QStringLiteral("Dark"),
                              QStringLiteral("HighContrast"), QStringLiteral("Terracotta")}) {
    SCOPED_TRACE(skin.toStdString());
    if (skin.isEmpty())
      TSkinController::Instance().Clear();
    else
      ASSERT_TRUE(ApplySkinData(skin, Shipped(skin)));
    const QPalette pal = view.palette();
    const TDayViewColours colours = DayViewColours(pal);
    EXPECT_EQ(colours.Night, pal.color(QPalette::Base));
    for (const TEventLabel &label : EventLabels()) {
      const QColor fill = label.Colour.isValid() ? label.Colour : colours.EventFill;
      EXPECT_GE(ContrastRatio(fill, ReadableTextOn(fill)), 4.5) << label.Name.toStdString();
    }
    ASSERT_TRUE(db().ExecQuery(QStringLiteral("UPDATE tasks SET task_label_color = 0 WHERE task_id = ?"), {id}));
    const QImage img = Paint(view, {2026, 6, 10});
    const int x = view.width() - 10; // no event after 04:00
    const QColor night = img.pixelColor(x, view.YOfMinute(20 * 60 + 10));
    const QColor working = img.pixelColor(x, view.YOfMinute(9 * 60 + 10));
    const QColor hourLine = img.pixelColor(x, view.YOfMinute(21 * 60));
    EXPECT_EQ(night, pal.color(QPalette::Base)) << night.name().toStdString();
    EXPECT_NE(working, night);
    EXPECT_LT(ContrastRatio(working, night), 1.6) << working.name().toStdString(); // a tint, not a glare
    EXPECT_GE(ContrastRatio(hourLine, night), 1.8) << hourLine.name().toStdString();
    // The event's text: some of its pixels stand out from its fill.
    const QRect r = view.EventRect(0);
    const QColor fill = img.pixelColor(Inside(view));
    EXPECT_EQ(fill, colours.EventFill);
    double best = 1;
    for (int y = r.top() + 2; y < r.top() + 18; ++y)
      for (int px = r.left() + 4; px < r.left() + 120; ++px)
        best = std::max(best, ContrastRatio(img.pixelColor(px, y), fill));
    EXPECT_GE(best, 4.5);
  }
}

} // namespace
