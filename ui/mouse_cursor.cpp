/*
 * Turns the 68-byte cursor resource into AND and XOR planes and then a 32x32 Windows cursor, wraps
 * cursor handles in MouseCursor objects, and keeps the application-wide cursor. loadCursorResource
 * finds and reads the bytes, cursorPlanesFromResource expands them, and CreateCursor makes the
 * handle. newMouseCursorObject stores the handle with an ownership flag, and mouseCursorDestructor
 * reads that flag to decide whether to destroy it. appMouseCursorSetter stores the cursor both in
 * the application object and in a file-level reference, then installs a provider that reads that
 * reference.
 */
#include "ui/mouse_cursor.h"

#include <cstring>

#include "runtime/resource_block.h"
#include "runtime/runtime_instance.h"
#include "ui/window_pane.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"

namespace rt {
namespace {

template <typename T>
T& field(const ObjectInstance* object, int32_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(const_cast<ObjectInstance*>(object)) + offset);
}

}  // namespace

// The resource's 16-pixel rows are 2 bytes wide, but the 32-pixel planes need 4 bytes per row.
// Both planes start transparent (AND 0xFF, XOR 0x00), so columns 16 to 31 and rows 16 to 31 stay
// transparent. Per bit, AND is the inverted mask and XOR is image^mask. So image 1 with mask 1
// gives AND 0, XOR 0 (black), image 0 with mask 1 gives white, and mask 0 gives transparent or
// inverted. Example: row 3, b 1 copies resource[7] and resource[39] into plane byte 13.
CursorPlanes cursorPlanesFromResource(const uint8_t resource[kCursorResourceSize]) {
    CursorPlanes planes;
    std::memset(planes.andPlane, 0xFF, sizeof planes.andPlane);
    std::memset(planes.xorPlane, 0x00, sizeof planes.xorPlane);
    for (int row = 0; row < 16; ++row) {
        for (int b = 0; b < 2; ++b) {
            uint8_t image = resource[row * 2 + b], mask = resource[32 + row * 2 + b];
            planes.xorPlane[row * 4 + b] = uint8_t(image ^ mask);
            planes.andPlane[row * 4 + b] = uint8_t(~mask);
        }
    }
    // Big-endian with vertical first: bytes 00 07 00 03 give hotY 7 and hotX 3.
    planes.hotY = (resource[64] << 8) | resource[65];
    planes.hotX = (resource[66] << 8) | resource[67];
    return planes;
}

HCURSOR createCursorFromResource(const uint8_t resource[kCursorResourceSize]) {
    CursorPlanes planes = cursorPlanesFromResource(resource);
    return CreateCursor(instanceHandle(), planes.hotX, planes.hotY, 32, 32, planes.andPlane, planes.xorPlane);
}

// Any failure returns null, whether the resource is not located, the seek fails or fewer than 68
// bytes are read. newMouseCursorFromResource still wraps that null in an object.
HCURSOR loadCursorResource(int n) {
    HANDLE file = nullptr;
    uint32_t position = 0;
    if (!locateResource(n, &file, &position)) return nullptr;
    uint8_t bytes[kCursorResourceSize];
    DWORD read = 0;
    if (SetFilePointer(file, LONG(position), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return nullptr;
    if (!ReadFile(file, bytes, sizeof bytes, &read, nullptr) || read != sizeof bytes) return nullptr;
    return createCursorFromResource(bytes);
}

// When the class is missing no object can own the handle, so an owned cursor is destroyed here.
// OwnsCursor is 1 only when a handle exists and owns is set.
ObjectInstance* newMouseCursorObject(HCURSOR cursor, bool owns) {
    ClassRecord* cls = mouseCursorClass();
    if (!cls) {
        if (owns && cursor) DestroyCursor(cursor);
        return nullptr;
    }
    ObjectInstance* object = newObject(cls);
    field<HCURSOR>(object, layout::mouseCursor::Cursor) = cursor;
    field<int32_t>(object, layout::mouseCursor::OwnsCursor) = owns && cursor ? 1 : 0;
    return object;
}

ObjectInstance* newMouseCursorFromResource(int n) { return newMouseCursorObject(loadCursorResource(n), true); }

HCURSOR cursorHandleOf(const ObjectInstance* mouseCursor) {
    return mouseCursor ? field<HCURSOR>(mouseCursor, layout::mouseCursor::Cursor) : nullptr;
}

namespace {
// The application's global cursor: a reference keeps its handle alive (and is
// never given back at exit, when the runtime's memory may be gone).
ObjectInstance* applicationCursor = nullptr;

// Returns null while no application cursor is set.
HCURSOR applicationCursorHandle() { return cursorHandleOf(applicationCursor); }

// Shows the cursor rule's answer at once when the pointer is over one of this
// thread's windows, instead of waiting for the next mouse move.
void refreshCursorUnderPointer() {
    POINT p;
    if (!GetCursorPos(&p)) return;
    HWND under = WindowFromPoint(p);
    if (!under || GetWindowThreadProcessId(under, nullptr) != GetCurrentThreadId()) return;
    // The real hit-test code is fetched first, so WM_SETCURSOR carries the same values as one sent
    // for an actual mouse move.
    LRESULT hit = SendMessageA(under, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    SendMessageA(under, WM_SETCURSOR, WPARAM(under), MAKELPARAM(LOWORD(hit), WM_MOUSEMOVE));
}
}  // namespace

}  // namespace rt

using namespace rt;

// An offset of 0 falls back to the layout's MouseCursor field. An object that is not a MouseCursor
// is treated as nil, which clears the cursor.
extern "C" void appMouseCursorSetter(ObjectInstance* application, int32_t offset, ObjectInstance* cursor) {
    static ClassRecord* cursorClass = builtInClass("MouseCursor");
    if (cursor && !objectIsa(cursor, cursorClass)) cursor = nullptr;
    if (application) objectAssign(&field<ObjectInstance*>(application, offset ? offset : layout::application::MouseCursor), cursor);
    objectAssign(&applicationCursor, cursor);
    setGlobalCursorProvider(&applicationCursorHandle);
    refreshCursorUnderPointer();
}

namespace rt {

void mouseCursorDestructor(ObjectInstance* mouseCursor, ClassRecord*) {
    HCURSOR& cursor = field<HCURSOR>(mouseCursor, layout::mouseCursor::Cursor);
    if (cursor && field<int32_t>(mouseCursor, layout::mouseCursor::OwnsCursor)) {
        // The cursor on screen cannot be destroyed: hand the arrow over first.
        if (GetCursor() == cursor) SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
        DestroyCursor(cursor);
    }
    // The handle is cleared even when it was not owned, so nothing reads it after destruction.
    cursor = nullptr;
}

}  // namespace rt
