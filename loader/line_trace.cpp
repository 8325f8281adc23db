/*
 * Writes the line trace through one lazily opened handle kept in file-level state. The first
 * writeTraceLine creates the file, records its full path and registers closeLineTrace with the
 * exit clean-up. closeLineTrace returns the state to not-opened.
 */
#include "loader/line_trace.h"

#include <windows.h>

#include "runtime/exit_cleanup.h"

namespace rt {
namespace {
// Failed keeps later lines silent without retrying; only closeLineTrace returns it to NotOpened,
// so the next line tries again.
enum class WriterState { NotOpened, Open, Failed };
WriterState state = WriterState::NotOpened;
HANDLE traceFile = INVALID_HANDLE_VALUE;
char fullPath[MAX_PATH];

void closeOnExit(void*) { closeLineTrace(); }
}  // namespace

void writeTraceLine(std::string_view text) {
    if (state == WriterState::NotOpened) {
        traceFile = CreateFileA("trace.log", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        // A file that cannot be created makes the trace silent for this run.
        state = traceFile == INVALID_HANDLE_VALUE ? WriterState::Failed : WriterState::Open;
        if (state == WriterState::Open) addExitCleanup(&closeOnExit, nullptr);
        const DWORD n = GetFullPathNameA("trace.log", sizeof fullPath, fullPath, nullptr);
        // A failed or too-long path leaves lineTracePath empty; the path is taken even when the
        // file could not be created.
        if (n == 0 || n >= sizeof fullPath) fullPath[0] = 0;
    }
    if (state != WriterState::Open) return;
    DWORD written;
    WriteFile(traceFile, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    WriteFile(traceFile, "\r", 1, &written, nullptr);
}

void closeLineTrace() {
    if (state == WriterState::Open) CloseHandle(traceFile);
    traceFile = INVALID_HANDLE_VALUE;
    state = WriterState::NotOpened;
}

const char* lineTracePath() { return fullPath; }

}  // namespace rt

extern "C" void lineTrace(StringValue* text) {
    rt::Str hold = rt::Str::borrow(text);
    rt::writeTraceLine(hold.view());
}
