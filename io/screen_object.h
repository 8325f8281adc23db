// "Screen" objects: a snapshot of the one display's rectangle and depth.
#pragma once

#include <cstdint>

#include "object/object.h"

namespace rt::layout::screen {
constexpr int32_t Left = 24, Top = 28, Width = 32, Height = 36, Depth = 40;
}  // namespace rt::layout::screen

namespace rt {

// The depth every screen reports.
constexpr int32_t kScreenDepth = 256;

// A new Screen (one reference) for the primary display.
ObjectInstance* newPrimaryScreen();

}  // namespace rt

extern "C" {
int32_t getScreenCount(void);
// Screen 0, or nil for any other index.
ObjectInstance* getScreen(int32_t index);
int32_t screenLeftGetter(ObjectInstance* screen, int32_t param);
int32_t screenTopGetter(ObjectInstance* screen, int32_t param);
int32_t screenWidthGetter(ObjectInstance* screen, int32_t param);
int32_t screenHeightGetter(ObjectInstance* screen, int32_t param);
int32_t screenDepthGetter(ObjectInstance* screen, int32_t param);
}
