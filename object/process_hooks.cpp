#include "object/process_hooks.h"

#include <windows.h>

namespace rt {

ProcessHooks& processHooks() {
    // One record per process, made on first call, so start-up's filled-in hooks and later readers
    // share the same fields.
    static ProcessHooks hooks;
    return hooks;
}

void showProcessMessage(const char* caption, const char* text) {
    if (processHooks().showMessage) {
        processHooks().showMessage(caption, text);
        return;
    }
    OutputDebugStringA(text ? text : "");
}

void runProcessExitCleanup() {
    if (processHooks().runExitCleanup) processHooks().runExitCleanup();
}

CodeSpan loadedImageCode() { return processHooks().imageCode ? processHooks().imageCode() : CodeSpan{}; }

// A null caption gives the application's caption; the clean-up runs after the message has been
// shown and before the process exits.
void endProcessWithMessage(const char* textOrNull) {
    if (textOrNull) showProcessMessage(nullptr, textOrNull);
    runProcessExitCleanup();
    ExitProcess(0);
}

}  // namespace rt
