// The meal's service-date popup opens at a month the cook can use.
#include "mealTestFixture.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QTest>

using namespace vlk;
using namespace mealtest;

namespace {

// Without a date the popup shows today's month, not January 1900; with one,
// that date's month. Choosing a day there sets it.
TEST_F(MealEditorTest, ServiceDatePopupOpensAtTodayWhenEmpty) {
  const QDate today = QDate::currentDate();
  const struct {
    QDate stored;
    QDate page;
  } cases[] = {{QDate(), today}, {QDate(2026, 4, 1), QDate(2026, 4, 1)}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored.toString(Qt::ISODate).toStdString());
    TTolvaneRecipeMenu meal;
    meal.Title = QStringLiteral("Lunch ") + c.stored.toString(Qt::ISODate);
    meal.Yield = 100;
    if (c.stored.isValid())
      meal.PrepareForDate = QDateTime(c.stored, QTime(0, 0));
    ASSERT_TRUE(rec.SaveMeal(meal));
    TfrmMenu *form = Open(meal.MenuID);
    ASSERT_NE(form, nullptr);
    // A click on the field's arrow opens the popup.
    QDateEdit *edit = form->editSrvDate;
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 6, edit->height() / 2));
    QCalendarWidget *calendar = form->editSrvDate->calendarWidget();
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->yearShown(), c.page.year());
    EXPECT_EQ(calendar->monthShown(), c.page.month());
    calendar->window()->hide();
    if (!c.stored.isValid()) {
      EXPECT_EQ(form->editSrvDate->text().trimmed(), QString()) << "opening the popup sets no date";
      EXPECT_FALSE(form->NeedToSave());
    }
  }
}

} // namespace
