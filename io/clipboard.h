// The Windows clipboard as a Clipboard object sees it: text, Mac data (a
// clipboard format registered under the four-character type) and DIB pictures.
// An object opens the clipboard at its first use and keeps it open until it is
// closed; it empties the clipboard once, before its first write.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "object/object.h"

namespace rt {

class ClipboardAccess {
public:
    explicit ClipboardAccess(ObjectInstance* clipboard) : object_(clipboard) {}

    // The bytes of a text-like format up to the first zero byte; empty when
    // absent or when the clipboard cannot be opened.
    std::string readText(UINT format);
    // Puts the bytes and a terminating zero under the format.
    void writeText(UINT format, std::string_view bytes);
    bool available(UINT format);
    // The DIB's global handle while the clipboard is open, or null.
    HANDLE data(UINT format);
    void close();

private:
    bool openOnDemand();
    uint8_t& flag(int32_t offset);

    ObjectInstance* object_;
};

// The format of a Mac type (RegisterClipboardFormatA); 0 when it cannot be registered.
UINT macDataFormat(std::string_view type);

}  // namespace rt
