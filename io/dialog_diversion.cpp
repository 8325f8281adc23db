#include "io/dialog_diversion.h"

#include <windows.h>

#include "runtime/message_box.h"

namespace rt {

bool dialogDiverted(const char* caption) {
    char file[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", file, sizeof file);
    if (n == 0 || n >= sizeof file) return false;
    showMessageWithCaption(caption, "no dialog shown; answered as cancelled");
    return true;
}

}  // namespace rt
