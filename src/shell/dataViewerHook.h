#pragma once
// The ribbon's "Data Viewer" command as the editing library provides it:
// registered at start-up; without registration the command stays
// unavailable.
#include <functional>

class QWidget;
class TfrmTabs;

// Shows the one data viewer (brought to the front when it is open already).
using TDataViewerOpener = std::function<void(QWidget *aMainWindow, TfrmTabs *aTabs)>;

// Closes the open data viewer after its questions about an unsaved row;
// false when the user kept it open (Cancel, or a row that could not be
// stored). True when none is open.
using TDataViewerCloser = std::function<bool()>;

void RegisterDataViewer(TDataViewerOpener aOpener, TDataViewerCloser aCloser = {});
const TDataViewerOpener &DataViewerOpener();
// Always callable; without a registered viewer there is nothing to close.
bool CloseDataViewer();
