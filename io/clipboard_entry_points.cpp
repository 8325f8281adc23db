/*
 * Adapts the Clipboard class's C entry points to ClipboardAccess by wrapping each incoming object
 * pointer in a fresh accessor. The open and emptied flags live in the object's own fields, so they
 * persist across these calls. Text comes back as a string value, with nil standing for empty.
 * Pictures are built from the CF_DIB global block while it is locked. Mac data uses a clipboard
 * format registered under the type's name.
 */
#include "io/clipboard_entry_points.h"

#include <string>

#include "io/clipboard.h"
#include "io/picture_file.h"

namespace {

// A temporary accessor is enough because it holds only the object pointer.
rt::ClipboardAccess access(void* clipboard) { return rt::ClipboardAccess(static_cast<ObjectInstance*>(clipboard)); }

// Absent text and genuinely empty text both become nil rather than an empty string value.
StringValue* text(const std::string& s) { return s.empty() ? nullptr : rt::strMake(s.data(), static_cast<int>(s.size())); }

}  // namespace

namespace rt {
void clipboardDestructor(ObjectInstance* clipboard, ClassRecord*) { access(clipboard).close(); }
}  // namespace rt

extern "C" {

StringValue* clipboardTextGetter(void* clipboard, int32_t) { return text(access(clipboard).readText(CF_TEXT)); }

void clipboardTextSetter(void* clipboard, int32_t, StringValue* value) { clipboardSetText(clipboard, value); }

ObjectInstance* clipboardPictureGetter(void* clipboard, int32_t) {
    // Null when the clipboard cannot be opened or holds no DIB.
    HANDLE dib = access(clipboard).data(CF_DIB);
    if (!dib) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
    if (!bytes) return nullptr;
    // GlobalSize bounds the parse, and the block stays locked until the picture object has been
    // built from it.
    ObjectInstance* picture = rt::pictureFromPackedDib(bytes, GlobalSize(dib));
    GlobalUnlock(dib);
    return picture;
}

// Pictures are read from the clipboard, never put on it.
void clipboardPictureSetter(void*, int32_t, void*) {}

void clipboardSetText(void* clipboard, StringValue* value) { access(clipboard).writeText(CF_TEXT, rt::strView(value)); }

void clipboardClose(void* clipboard) { access(clipboard).close(); }

int32_t clipboardTextAvailable(void* clipboard) { return access(clipboard).available(CF_TEXT); }

int32_t clipboardPictureAvailable(void* clipboard) { return access(clipboard).available(CF_DIB); }

int32_t clipboardMacDataAvailable(void* clipboard, StringValue* type) {
    // A type that cannot be registered gives format 0, which available reports as false without
    // opening the clipboard.
    return access(clipboard).available(rt::macDataFormat(rt::strView(type)));
}

StringValue* clipboardMacData(void* clipboard, StringValue* type) {
    return text(access(clipboard).readText(rt::macDataFormat(rt::strView(type))));
}

void clipboardAddMacData(void* clipboard, StringValue* type, StringValue* data) {
    // With format 0, writeText returns without opening or emptying the clipboard.
    access(clipboard).writeText(rt::macDataFormat(rt::strView(type)), rt::strView(data));
}

}  // extern "C"
