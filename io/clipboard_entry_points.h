// The Clipboard class's properties and methods, and its destructor, which
// closes the clipboard as Close does.
#pragma once

#include <cstdint>

#include "object/object.h"
#include "object/string_value.h"

namespace rt {
// Closes the clipboard only while this object holds it open; the class record is not used.
void clipboardDestructor(ObjectInstance* clipboard, ClassRecord* cls);
}

extern "C" {
// The int32 parameter of the getters and setters is not used; the text comes back nil when the
// clipboard has none or it is empty.
StringValue* clipboardTextGetter(void* clipboard, int32_t parameter);
void clipboardTextSetter(void* clipboard, int32_t parameter, StringValue* text);
// A new picture built from the clipboard's DIB, or nil.
ObjectInstance* clipboardPictureGetter(void* clipboard, int32_t param);
void clipboardPictureSetter(void* clipboard, int32_t parameter, void* picture);
void clipboardSetText(void* clipboard, StringValue* text);
void clipboardClose(void* clipboard);
int32_t clipboardTextAvailable(void* clipboard);
int32_t clipboardPictureAvailable(void* clipboard);
// Nonzero when the format registered for the type is on the clipboard.
int32_t clipboardMacDataAvailable(void* clipboard, StringValue* type);
StringValue* clipboardMacData(void* clipboard, StringValue* type);
void clipboardAddMacData(void* clipboard, StringValue* type, StringValue* data);
}
