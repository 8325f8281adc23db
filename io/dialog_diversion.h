// Unattended runs never show a system dialog: when RUNTIME_MESSAGE_FILE names
// a file (as for the runtime's message boxes), a dialog that would open is
// logged there as one line and answered as cancelled, or, for a dialog that
// can be confirmed with its defaults (the print dialog) and with
// RUNTIME_DIALOG_ANSWER=ok, as confirmed.
#pragma once

namespace rt {

// True when dialogs are diverted; then "CAPTION: no dialog shown; answered as
// cancelled" has been written to the message file.
bool dialogDiverted(const char* caption);

enum class DivertedAnswer { NotDiverted, Cancelled, Confirmed };
// For a dialog whose defaults may stand: the answer, logged as above.
DivertedAnswer divertedAnswer(const char* caption);

}  // namespace rt
