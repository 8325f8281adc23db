// debugDumpObjects: the allocator's usage and the live objects, one line each,
// ended by carriage returns.
#include <windows.h>

#include <string>

#include "object/memory.h"
#include "object/object_report.h"
#include "object/string_value.h"

namespace rt {
namespace {
// Stays null until setLiveObjectReporter installs one; while null, reportLiveObjects returns a
// value-initialized LiveObjectReport.
LiveObjectReporter liveReporter = nullptr;
}

void setLiveObjectReporter(LiveObjectReporter reporter) { liveReporter = reporter; }
LiveObjectReport reportLiveObjects() { return liveReporter ? liveReporter() : LiveObjectReport{}; }

}  // namespace rt

extern "C" void debugDumpObjects(StringValue* path) {
    rt::Str hold = rt::Str::borrow(path);
    // CREATE_ALWAYS replaces any earlier dump at this path; when the file cannot be opened,
    // nothing is written and the caller is not told.
    HANDLE f = CreateFileA(hold.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    std::string report = std::to_string(rt::memBytesInUse()) + " used in heap1\r";
    rt::LiveObjectReport live = rt::reportLiveObjects();
    report += std::to_string(live.count) + " objects\r";
    // After the heap and count lines comes one line per entry of classNames, each ended by a bare
    // carriage return with no line feed.
    for (const auto& name : live.classNames) report += name + "\r";
    DWORD written;
    WriteFile(f, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
    CloseHandle(f);
}
