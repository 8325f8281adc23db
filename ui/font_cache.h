// The font cache: fonts shared by every graphics state, keyed by the
// application's font name (unmapped), size, bold, italic and underline.
// Application font names are mapped to Windows faces when a font is created.
#pragma once

#include <windows.h>

#include <string_view>

namespace rt {

// The Windows face for an application font name ("Geneva" -> "MS Sans Serif").
std::string_view windowsFaceName(std::string_view fontName);

// A font with one more use; creates and caches it when new. Null when
// CreateFontA fails (nothing is cached then).
HFONT acquireFont(std::string_view fontName, int size, bool bold, bool italic, bool underline);
// One use less; the last release removes the entry and deletes the font.
// Unknown or null handles are ignored.
void releaseFont(HFONT font);
// The use count of a cached font, 0 when it is not cached.
int fontUseCount(HFONT font);

// The character set new fonts get: the application's script code decides
// unless a set one overrides it (-1 goes back to the script code).
void setFontCharset(int charset);
int fontCharset();

}  // namespace rt
