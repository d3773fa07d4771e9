#include "meals/mealsRegistry.h"

#include "shell/unitDataModules.h"

void RegisterMealWindows(const TDataModules &) {}
