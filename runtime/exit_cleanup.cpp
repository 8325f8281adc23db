/*
 * Keeps registered cleanups in a vector and runs them newest first.
 */
#include "runtime/exit_cleanup.h"

#include <vector>

namespace rt {
namespace {
struct Cleanup {
    ExitCleanup routine;
    void* context;
};
std::vector<Cleanup>& cleanups() {
    static std::vector<Cleanup> list;
    return list;
}
}  // namespace

void addExitCleanup(ExitCleanup routine, void* context) { cleanups().push_back({routine, context}); }

void runExitCleanup() {
    auto& list = cleanups();
    while (!list.empty()) {
        // Each entry is popped before its routine runs, so a second runExitCleanup call never
        // repeats it.
        Cleanup c = list.back();
        list.pop_back();
        c.routine(c.context);
    }
}

}  // namespace rt
