#include "shell/dataViewerHook.h"

// Set once at start-up, before any window asks.
static TDataViewerOpener gDataViewerOpener;

void RegisterDataViewer(TDataViewerOpener aOpener) { gDataViewerOpener = std::move(aOpener); }

const TDataViewerOpener &DataViewerOpener() { return gDataViewerOpener; }
