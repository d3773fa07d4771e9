#pragma once
// What the data modules report during interactive work is shown in the
// standard message boxes (through the UI service), exactly as worded by
// storage. Bulk runs install a collector on the module instead, which takes
// precedence for as long as it lives.

namespace vlk {

// Makes the dialogs the default sink of every data module. Idempotent; the
// shell's windows call it when they are created.
void ShowStorageMessagesAsDialogs();

} // namespace vlk
