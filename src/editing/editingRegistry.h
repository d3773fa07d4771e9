#pragma once
// Start-up hook of the editing layer: registers the editor windows and the
// adjust dialog with the shell.
struct TDataModules;

// Recipe editor for kind 1, document editor for kind 2, and the adjust
// runner. The modules must outlive every window made afterwards.
void RegisterEditingWindows(const TDataModules &aModules);
