#pragma once
// Start-up hook of the editing layer: registers the recipe and document tab
// kinds with their editor windows and the adjust dialog, and the data
// viewer behind the ribbon's "Data Viewer".
struct TDataModules;

// The modules must outlive every window made afterwards.
void RegisterEditingWindows(const TDataModules &aModules);
