/*
 * Holds the registered data viewer opener and closer and hands them to callers.
 */
#include "shell/dataViewerHook.h"

// Set once at start-up, before any window asks.
static TDataViewerOpener gDataViewerOpener;
static TDataViewerCloser gDataViewerCloser;

void RegisterDataViewer(TDataViewerOpener aOpener, TDataViewerCloser aCloser) {
  gDataViewerOpener = std::move(aOpener);
  gDataViewerCloser = std::move(aCloser);
}

// No registered closer means nothing is open, so true.
bool CloseDataViewer() { return !gDataViewerCloser || gDataViewerCloser(); }

const TDataViewerOpener &DataViewerOpener() { return gDataViewerOpener; }
