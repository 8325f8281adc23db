/*
 * Collects font face names by enumerating the screen device context once, keeps them in a static
 * vector for the life of the process, and serves them to the runtime by count and by index from 0.
 */
#include "io/font_list.h"

#include <windows.h>

#include "object/object.h"

namespace rt {
namespace {

// Returning 1 keeps the enumeration going; the vector travels to the callback through the LPARAM.
int CALLBACK addFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM list) {
    reinterpret_cast<std::vector<std::string>*>(list)->emplace_back(font->lfFaceName);
    return 1;
}

std::vector<std::string> enumerateFonts() {
    std::vector<std::string> names;
    HDC screen = GetDC(nullptr);
    EnumFontsA(screen, nullptr, &addFace, reinterpret_cast<LPARAM>(&names));
    ReleaseDC(nullptr, screen);
    return names;
}

}  // namespace

const std::vector<std::string>& fontList() {
    static const std::vector<std::string> list = enumerateFonts();
    return list;
}

}  // namespace rt

extern "C" {

int32_t getFontCount(void) { return static_cast<int32_t>(rt::fontList().size()); }

StringValue* getFontName(int32_t index) {
    const auto& list = rt::fontList();
    // A negative index is rejected before the size_t cast, so it cannot wrap into a large
    // valid-looking index.
    if (index < 0 || static_cast<size_t>(index) >= list.size()) rt::raiseBuiltinException(rt::BuiltinException::OutOfBounds);
    return rt::strFromView(list[static_cast<size_t>(index)]);
}

}  // extern "C"
