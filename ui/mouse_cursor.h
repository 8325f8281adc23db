// Mouse cursors: the 68-byte cursor resource of the resource block turned into
// a 32x32 Windows cursor, and MouseCursor objects that hold a cursor handle.
//
// Resource layout: 16 rows of 16 bits of image, 16 rows of 16 bits of mask,
// then the hot spot as two big-endian 16-bit numbers, vertical first.
#pragma once

#include <windows.h>

#include <cstdint>

#include "object/object.h"

namespace rt::layout::mouseCursor {
constexpr int32_t OwnsCursor = 16;  // 32-bit flag: destroy the cursor with the object
constexpr int32_t Cursor = 24;      // HCURSOR
}  // namespace rt::layout::mouseCursor

namespace rt {

constexpr int kCursorResourceSize = 68;

// The AND and XOR planes (32 rows of 4 bytes) and the hot spot of a resource.
struct CursorPlanes {
    uint8_t andPlane[128];
    uint8_t xorPlane[128];
    int hotX = 0, hotY = 0;
};
CursorPlanes cursorPlanesFromResource(const uint8_t resource[kCursorResourceSize]);
HCURSOR createCursorFromResource(const uint8_t resource[kCursorResourceSize]);
// Reads resource n of the resource block; null when it is missing or short.
HCURSOR loadCursorResource(int n);

// A new MouseCursor (one reference) holding the cursor; the object destroys
// it when owns is set (system cursors are shared and never destroyed).
ObjectInstance* newMouseCursorObject(HCURSOR cursor, bool owns);
// Project item kind 9: a MouseCursor for resource n (holding no cursor when
// the resource is missing).
ObjectInstance* newMouseCursorFromResource(int n);
HCURSOR cursorHandleOf(const ObjectInstance* mouseCursor);

void mouseCursorDestructor(ObjectInstance* mouseCursor, ClassRecord* cls);

}  // namespace rt

// The application's MouseCursor property: the cursor shown over every window
// of the application until it is set to nil.
extern "C" void appMouseCursorSetter(ObjectInstance* application, int32_t offset, ObjectInstance* cursor);
