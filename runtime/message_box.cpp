/*
 * Routes each runtime message either to a file named by RUNTIME_MESSAGE_FILE or to a Windows
 * message box. showRuntimeMessage takes the caption from runtimeMessageCaption and passes it to
 * showMessageWithCaption, which tries writeUnattendedMessage first and shows MessageBoxA only when
 * that returns false. The box's owner comes from messageOwner, which asks the two window providers
 * the window layer installs and the MDI frame. The providers and the caption title are file-level
 * state shared by these calls.
 */
#include "runtime/message_box.h"

#include <windows.h>

#include <cstdlib>

#include "runtime/event_loop.h"

namespace rt {
namespace {
WindowProvider modalDialogProvider = nullptr;
WindowProvider frontWindowProvider = nullptr;
StringValue* captionTitle = nullptr;
}  // namespace

// Appends "caption: text\n" without allocating from the runtime's heap, so the
// out-of-memory and fault paths can use it too.
bool writeUnattendedMessage(const char* caption, std::string_view text) {
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", path, sizeof path);
    // Zero means the variable is unset or empty; a value at least as large as the buffer does not
    // fit, so no file is used and the caller falls back to a box.
    if (n == 0 || n >= sizeof path) return false;
    HANDLE f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return true;  // asked for unattended: never block on a box
    DWORD written;
    auto put = [&](const char* p, DWORD len) { WriteFile(f, p, len, &written, nullptr); };
    put(caption, lstrlenA(caption));
    put(": ", 2);
    // Each line break becomes the two characters backslash and n, so one message is one line:
    // "a\r\nb\n" is written as "a", "\n", "b", "\n", then an empty tail.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            put(text.data() + start, static_cast<DWORD>(i - start));
            put("\\n", 2);
            // A CR LF pair counts as one break, not two.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    put(text.data() + start, static_cast<DWORD>(text.size() - start));
    put("\n", 1);
    CloseHandle(f);
    return true;
}

void setModalDialogProvider(WindowProvider provider) { modalDialogProvider = provider; }
void setFrontWindowProvider(WindowProvider provider) { frontWindowProvider = provider; }

void* messageOwner() {
    // A modal dialog takes priority, so the box stays above it.
    if (void* dialog = modalDialogProvider ? modalDialogProvider() : nullptr) return dialog;
    if (HWND frame = mdiFrameWindow()) return frame;
    return frontWindowProvider ? frontWindowProvider() : nullptr;
}
void setMessageCaption(StringValue* titleOrNull) { strAssign(&captionTitle, titleOrNull); }

void showMessageWithCaption(const char* caption, const char* text) {
    if (writeUnattendedMessage(caption, text)) return;
    HWND owner = static_cast<HWND>(messageOwner());
    MessageBoxA(owner, text, caption, MB_OK);
}

// With no title set, the fixed caption "Message" is used.
const char* runtimeMessageCaption() { return captionTitle ? strCView(captionTitle) : "Message"; }

void showRuntimeMessage(const char* text) { showMessageWithCaption(runtimeMessageCaption(), text); }

}  // namespace rt

extern "C" void RuntimeMsgBox(StringValue* text) {
    rt::Str hold = rt::Str::borrow(text);
    rt::showRuntimeMessage(hold.c_str());
}
