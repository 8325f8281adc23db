/*
 * Decides from environment variables whether system dialogs are skipped, and logs each skipped
 * dialog through the message box routine.
 */
#include "io/dialog_diversion.h"

#include <windows.h>

#include "runtime/message_box.h"

namespace rt {
namespace {
bool diverted() {
    char file[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", file, sizeof file);
    // A variable that is unset, empty or too long for the buffer counts as not diverted, because n
    // is then 0 or at least the buffer size.
    return n > 0 && n < sizeof file;
}
}  // namespace

bool dialogDiverted(const char* caption) {
    if (!diverted()) return false;
    showMessageWithCaption(caption, "no dialog shown; answered as cancelled");
    return true;
}

DivertedAnswer divertedAnswer(const char* caption) {
    if (!diverted()) return DivertedAnswer::NotDiverted;
    char answer[8];
    DWORD n = GetEnvironmentVariableA("RUNTIME_DIALOG_ANSWER", answer, sizeof answer);
    // Only "ok", in any letter case, confirms; any other value cancels.
    if (n > 0 && n < sizeof answer && lstrcmpiA(answer, "ok") == 0) {
        showMessageWithCaption(caption, "no dialog shown; answered as confirmed with its defaults");
        return DivertedAnswer::Confirmed;
    }
    dialogDiverted(caption);
    return DivertedAnswer::Cancelled;
}

}  // namespace rt
