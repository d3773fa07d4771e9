#pragma once
// The ribbon's "Data Viewer" command as the editing library provides it:
// registered at start-up; without registration the command stays
// unavailable.
#include <functional>

class QWidget;
class TfrmTabs;

// Shows the one data viewer (brought to the front when it is open already).
using TDataViewerOpener = std::function<void(QWidget *aMainWindow, TfrmTabs *aTabs)>;

void RegisterDataViewer(TDataViewerOpener aOpener);
const TDataViewerOpener &DataViewerOpener();
