// Unattended runs never show a system dialog: when RUNTIME_MESSAGE_FILE names
// a file (as for the runtime's message boxes), a dialog that would open is
// logged there as one line and answered as cancelled.
#pragma once

namespace rt {

// True when dialogs are diverted; then "CAPTION: no dialog shown; answered as
// cancelled" has been written to the message file.
bool dialogDiverted(const char* caption);

}  // namespace rt
