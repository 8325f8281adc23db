/*
 * Keeps one linked list of reference-counted GDI fonts, shared by all callers, so equal requests
 * get the same HFONT. acquireFont searches the list by the unmapped name, size and three style
 * flags. Only on a miss does it map the name to a Windows face and create the font in the current
 * character set. releaseFont counts down and deletes at zero, so each successful acquire must be
 * paired with one release.
 */
#include "ui/font_cache.h"

#include <string>

#include "runtime/settings_stream.h"
#include "object/string_value.h"

namespace rt {
namespace {

// One created font plus the number of acquires of it that have not yet been released.
struct FontEntry {
    FontEntry* next;
    int useCount;
    std::string name;  // as the application named it
    bool bold, italic, underline;
    int size;
    HFONT font;
};

FontEntry* fontList = nullptr;
int characterSet = -1;  // -1: from the application's script code

struct FaceMapping {
    const char* applicationName;
    const char* windowsFace;
};
// Names not listed here go to CreateFontA as they are.
constexpr FaceMapping kFaceMappings[] = {
    {"System", "MS Sans Serif"},  {"Application", "MS Sans Serif"}, {"Geneva", "MS Sans Serif"},
    {"Courier", "Courier New"},   {"Times", "Times New Roman"},     {"Helvetica", "Arial"},
    {"Osaka", "MS UI Gothic"},
};

}  // namespace

std::string_view windowsFaceName(std::string_view fontName) {
    for (const FaceMapping& m : kFaceMappings)
        if (nameEqual(fontName, m.applicationName)) return m.windowsFace;
    return fontName;
}

HFONT acquireFont(std::string_view fontName, int size, bool bold, bool italic, bool underline) {
    for (FontEntry* e = fontList; e; e = e->next) {
        if (e->size == size && e->bold == bold && e->italic == italic && e->underline == underline &&
            nameEqual(std::string_view(e->name), fontName)) {
            ++e->useCount;
            return e->font;
        }
    }
    std::string face(windowsFaceName(fontName));
    // A negative height asks GDI for a character height rather than a cell height: size 12 becomes
    // -12.
    HFONT font = CreateFontA(-size, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, underline, FALSE, fontCharset(),
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
    if (!font) return nullptr;
    // New entries go to the front, so the newest font is found first on the next search.
    fontList = new FontEntry{fontList, 1, std::string(fontName), bold, italic, underline, size, font};
    return font;
}

void releaseFont(HFONT font) {
    if (!font) return;
    // Walks by link pointer so that the matching entry can be unlinked without tracking the entry
    // before it.
    for (FontEntry** link = &fontList; *link; link = &(*link)->next) {
        FontEntry* e = *link;
        if (e->font != font) continue;
        if (--e->useCount == 0) {
            *link = e->next;
            DeleteObject(e->font);
            delete e;
        }
        return;
    }
}

int fontUseCount(HFONT font) {
    for (FontEntry* e = fontList; e; e = e->next)
        if (e->font == font) return e->useCount;
    return 0;
}

void setFontCharset(int charset) { characterSet = charset; }
int fontCharset() {
    // Read only when a font is created, so a change affects fonts made afterwards; cached fonts
    // keep the set they were made with and are still returned for equal requests.
    return characterSet >= 0 ? characterSet : charsetForScriptCode(runtimeSettings().scriptCode);
}

}  // namespace rt
