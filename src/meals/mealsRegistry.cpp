#include "meals/mealsRegistry.h"

#include "meals/unitFormCalendar.h"
#include "shell/unitDataModules.h"

void RegisterMealWindows(const TDataModules &) { RegisterCalendarTab(); }
