#pragma once
// Start-up hook of the meals layer: registers the meal and meal-event tab
// kinds with the shell.
struct TDataModules;

// The modules must outlive every window made afterwards.
void RegisterMealWindows(const TDataModules &aModules);
