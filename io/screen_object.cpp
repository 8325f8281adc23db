/*
 * Builds Screen objects and answers their property getters for a single primary screen. Each
 * getScreen(0) call makes a new object filled from the system metrics at that moment. The getters
 * read int32 fields at the layout offsets and answer 0 for a null object.
 */
#include "io/screen_object.h"

#include <windows.h>

#include "object/class_registry.h"

namespace rt {
namespace {

int32_t& field(ObjectInstance* o, int32_t offset) {
    return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(o) + offset);
}

int32_t read(ObjectInstance* screen, int32_t offset) { return screen ? field(screen, offset) : 0; }

}  // namespace

ObjectInstance* newPrimaryScreen() {
    ObjectInstance* screen = newObject(builtInClass("Screen"));
    // Left and Top are 0 because the primary screen's corner is the desktop origin; width and
    // height are in pixels, and depth is the fixed kScreenDepth.
    field(screen, layout::screen::Left) = 0;
    field(screen, layout::screen::Top) = 0;
    field(screen, layout::screen::Width) = GetSystemMetrics(SM_CXSCREEN);
    field(screen, layout::screen::Height) = GetSystemMetrics(SM_CYSCREEN);
    field(screen, layout::screen::Depth) = kScreenDepth;
    return screen;
}

}  // namespace rt

extern "C" {

int32_t getScreenCount(void) { return 1; }

// Any index other than 0 gives null, which agrees with getScreenCount answering 1.
ObjectInstance* getScreen(int32_t index) { return index == 0 ? rt::newPrimaryScreen() : nullptr; }

int32_t screenLeftGetter(ObjectInstance* s, int32_t) { return rt::read(s, rt::layout::screen::Left); }
int32_t screenTopGetter(ObjectInstance* s, int32_t) { return rt::read(s, rt::layout::screen::Top); }
int32_t screenWidthGetter(ObjectInstance* s, int32_t) { return rt::read(s, rt::layout::screen::Width); }
int32_t screenHeightGetter(ObjectInstance* s, int32_t) { return rt::read(s, rt::layout::screen::Height); }
int32_t screenDepthGetter(ObjectInstance* s, int32_t) { return rt::read(s, rt::layout::screen::Depth); }

}  // extern "C"
