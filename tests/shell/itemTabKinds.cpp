// The program registers the recipe and document tab kinds with its editors
// at start-up; this test program has no editing library and opens them with
// the shell's placeholder editors.
#include "shell/itemTabContent.h"

namespace {
[[maybe_unused]] const bool kItemKindsRegistered = [] {
  RegisterItemTabKinds();
  return true;
}();
} // namespace
