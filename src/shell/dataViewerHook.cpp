#include "shell/dataViewerHook.h"

namespace {
TDataViewerOpener &Registered() {
  static TDataViewerOpener opener;
  return opener;
}
} // namespace

void RegisterDataViewer(TDataViewerOpener aOpener) { Registered() = std::move(aOpener); }

const TDataViewerOpener &DataViewerOpener() { return Registered(); }
