#pragma once
// Start-up hook of the search layer: registers the search tab kind with the
// shell.
struct TDataModules;

// The modules must outlive every window made afterwards.
void RegisterSearchWindows(const TDataModules &aModules);
