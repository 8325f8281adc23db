// What the object runtime needs from the process around it but may not reach
// for itself, since the layers that provide it sit above: showing a message,
// the exit clean-up, and where the loaded image's code lies (the exception
// tables are read from it). Start-up fills these in before any image code runs.
// Until then a message goes to the debugger output, the clean-up does nothing
// and the image's code range is empty.
#pragma once

#include <cstdint>

namespace rt {

struct CodeSpan {
    uintptr_t begin = 0;
    uintptr_t length = 0;
};

struct ProcessHooks {
    // caption null: the application's caption, as for every runtime message.
    void (*showMessage)(const char* caption, const char* text) = nullptr;
    void (*runExitCleanup)() = nullptr;
    CodeSpan (*imageCode)() = nullptr;
};
ProcessHooks& processHooks();

void showProcessMessage(const char* caption, const char* text);
void runProcessExitCleanup();
CodeSpan loadedImageCode();
// Shows the message (when there is one), runs the exit clean-up and ends the
// process with exit code 0.
[[noreturn]] void endProcessWithMessage(const char* textOrNull);

}  // namespace rt
