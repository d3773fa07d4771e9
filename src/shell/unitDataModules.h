#pragma once

namespace vlk {
class TdmSkins;
class TdmSystem;
class TdmTolvRec;
} // namespace vlk

// The three data modules of a run, created before the main window and
// handed to the windows that need them.
struct TDataModules {
  vlk::TdmSkins *dmSkins = nullptr;
  vlk::TdmSystem *dmSystem = nullptr;
  vlk::TdmTolvRec *dmTolvRec = nullptr;
};
