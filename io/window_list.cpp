/*
 * Counts windows, or finds the one at a position, by walking rt::visitAllWindows with a Walk;
 * visit stops the walk once its running count meets wanted, which -1 never does.
 */
#include "io/window_list.h"

#include "ui/window_pane.h"

namespace {

struct Walk {
    int32_t wanted;  // -1: count them all
    int32_t seen = 0;
    ObjectInstance* found = nullptr;
};

bool visit(ObjectInstance* window, void* user) {
    auto* walk = static_cast<Walk*>(user);
    if (walk->seen++ == walk->wanted) {
        walk->found = window;
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

int32_t getWindowCount(void) {
    Walk walk{-1};
    rt::visitAllWindows(&visit, &walk);
    return walk.seen;
}

ObjectInstance* getWindow(int32_t index) {
    // Skips the walk, since no negative index can be found.
    if (index < 0) return nullptr;
    Walk walk{index};
    rt::visitAllWindows(&visit, &walk);
    rt::lockObject(walk.found);
    return walk.found;
}

}  // extern "C"
