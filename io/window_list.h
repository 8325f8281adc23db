// The application's open windows as it counts them: the top-level windows in
// the order EnumWindows gives (front to back), keeping those that belong to a
// window object of the runtime.
#pragma once

#include <cstdint>

#include "object/object.h"

extern "C" {
int32_t getWindowCount(void);
// The i-th window from the front (from 0), with a reference added; nil when
// out of range.
ObjectInstance* getWindow(int32_t index);
}
