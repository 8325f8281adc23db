// See styled_text_printing.h.
#include "io/styled_text_printing.h"

#include <richedit.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "io/printer_port.h"
#include "io/printing_graphics.h"

namespace rt {
namespace {

// These are the six format parts that must all agree for a stretch of text to count as one run.
constexpr DWORD kFormatParts = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_SIZE | CFM_FACE | CFM_COLOR;

struct StyledRun {
    std::string text;
    CHARFORMATA format;
};

// Selects the range and asks for the selection's format. RichEdit clears a dwMask bit for any part
// that varies within the selection.
CHARFORMATA formatOf(HWND edit, LONG from, LONG to) {
    CHARRANGE range{from, to};
    SendMessageA(edit, EM_EXSETSEL, 0, LPARAM(&range));
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&format));
    return format;
}
// True only when none of the six parts varies across the range.
bool uniform(HWND edit, LONG from, LONG to) { return (formatOf(edit, from, to).dwMask & kFormatParts) == kFormatParts; }

std::string textBetween(HWND edit, LONG from, LONG to) {
    // One extra byte for the terminator EM_GETTEXTRANGE writes; the string is then cut to the
    // count it returns.
    std::string text(size_t(to - from) + 1, '\0');
    TEXTRANGEA range{{from, to}, text.data()};
    text.resize(size_t(SendMessageA(edit, EM_GETTEXTRANGE, 0, LPARAM(&range))));
    return text;
}

// The runs, found by growing each one while its format holds and then
// narrowing the step where it ends: a few messages a run, not one a
// character. The field's selection, events and drawing are left as they were.
std::vector<StyledRun> readRuns(HWND edit) {
    GETTEXTLENGTHEX count{GTL_NUMCHARS, CP_ACP};
    LONG length = LONG(SendMessageA(edit, EM_GETTEXTLENGTHEX, WPARAM(&count), 0));
    CHARRANGE saved;
    SendMessageA(edit, EM_EXGETSEL, 0, LPARAM(&saved));
    // Events are switched off and drawing is stopped while the selection is moved, and both are
    // restored at the end.
    LPARAM events = SendMessageA(edit, EM_SETEVENTMASK, 0, 0);
    SendMessageA(edit, WM_SETREDRAW, FALSE, 0);
    std::vector<StyledRun> runs;
    for (LONG start = 0; start < length;) {
        CHARFORMATA format = formatOf(edit, start, start + 1);
        // Here good is an end already known to be uniform and bad is the first end known not to
        // be. length + 1 stands for not found yet.
        LONG good = start + 1, step = 1, bad = length + 1;
        // The step doubles each time. For a run of six characters in ten, the ends tried are 2, 4
        // and 8, and 8 fails, so good is 4 and bad is 8.
        while (good < length) {
            LONG end = std::min(length, good + step);
            if (!uniform(edit, start, end)) {
                bad = end;
                break;
            }
            good = end;
            step *= 2;
        }
        // This halves the gap between good and bad. In that example, 6 passes and 7 fails, so the
        // run is [0, 6).
        while (bad - good > 1) {
            LONG middle = good + (bad - good) / 2;
            (uniform(edit, start, middle) ? good : bad) = middle;
        }
        runs.push_back({textBetween(edit, start, good), format});
        start = good;
    }
    SendMessageA(edit, EM_EXSETSEL, 0, LPARAM(&saved));
    SendMessageA(edit, EM_SETEVENTMASK, 0, events);
    SendMessageA(edit, WM_SETREDRAW, TRUE, 0);
    return runs;
}

// A run's font on the printer, made once per distinct format.
struct PrintFont {
    HFONT font;
    COLORREF colour;
    int ascent, descent;
};

class FontSet {
public:
    explicit FontSet(HDC dc) : dc_(dc) {}
    ~FontSet() {
        for (auto& [format, font] : made_) DeleteObject(font.font);
    }
    // A linear search of the fonts made so far. Formats that sameFace counts as equal share one
    // printer font.
    const PrintFont& of(const CHARFORMATA& f) {
        for (auto& [format, font] : made_)
            if (sameFace(format, f)) return font;
        // yHeight is in twips (1440 to an inch). At 600 dpi, 240 twips give 100 device units, and
        // the minus sign asks for a character height.
        int height = -MulDiv(f.yHeight, GetDeviceCaps(dc_, LOGPIXELSY), 1440);
        HFONT font = CreateFontA(height, 0, 0, 0, (f.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL,
                                 (f.dwEffects & CFE_ITALIC) != 0, (f.dwEffects & CFE_UNDERLINE) != 0, FALSE,
                                 DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH, f.szFaceName);
        // The font is selected only to read its metrics, and it stays selected afterwards.
        SelectObject(dc_, font);
        TEXTMETRICA metrics;
        GetTextMetricsA(dc_, &metrics);
        // Automatic colour prints as black.
        COLORREF colour = (f.dwEffects & CFE_AUTOCOLOR) ? RGB(0, 0, 0) : f.crTextColor;
        made_.push_back({f, {font, colour, int(metrics.tmAscent), int(metrics.tmDescent)}});
        return made_.back().second;
    }

private:
    // Compares only what the printer font is built from: height, the four effects, colour and face
    // name.
    static bool sameFace(const CHARFORMATA& a, const CHARFORMATA& b) {
        constexpr DWORD kEffects = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_AUTOCOLOR;
        return a.yHeight == b.yHeight && (a.dwEffects & kEffects) == (b.dwEffects & kEffects) &&
               a.crTextColor == b.crTextColor && lstrcmpA(a.szFaceName, b.szFaceName) == 0;
    }
    HDC dc_;
    std::vector<std::pair<CHARFORMATA, PrintFont>> made_;
};

// A word with the spaces after it, in one run's font.
struct Piece {
    const PrintFont* font;
    std::string_view text;
};

// Draws lines down the page, starting a new page when the next one does not fit.
class PageWriter {
public:
    PageWriter(ObjectInstance* printer, PrinterPort* port) : printer_(printer), dc_(port->context()) { Begin(); }
    ~PageWriter() { RestoreDC(dc_, saved_); }
    HDC dc() const { return dc_; }
    int lineWidth() const { return right_ - left_; }
    // Measures the width of the first n characters of p, in p's font.
    int Measure(const Piece& p, size_t n) {
        SelectObject(dc_, p.font->font);
        SIZE size{};
        GetTextExtentPoint32A(dc_, p.text.data(), int(n), &size);
        return size.cx;
    }
    // How many characters of p fit in width (at least one).
    size_t Fit(const Piece& p, int width) {
        SelectObject(dc_, p.font->font);
        int fit = 0;
        SIZE size;
        // fit is the number of characters whose extent stays within width.
        GetTextExtentExPointA(dc_, p.text.data(), int(p.text.size()), width, &fit, nullptr, &size);
        // At least one character is returned, so cutting a long word always moves forward even
        // when a single character is wider than the line.
        return std::max<size_t>(1, size_t(fit));
    }
    void Line(const std::vector<Piece>& pieces, const PrintFont& empty) {
        // A line with no pieces still takes the given font's height, so empty paragraphs print as
        // blank lines.
        int ascent = empty.ascent, descent = empty.descent;
        if (!pieces.empty()) ascent = descent = 0;
        for (const Piece& p : pieces) {
            ascent = std::max(ascent, p.font->ascent);
            descent = std::max(descent, p.font->descent);
        }
        // A new page starts only when the page already holds a line. A line taller than the whole
        // page is printed at the top of a fresh page instead of moving on again and again.
        if (y_ > top_ && y_ + ascent + descent > bottom_) {
            RestoreDC(dc_, saved_);
            RuntimeGraphicsNextPage(printer_);
            Begin();
        }
        int x = left_;
        for (const Piece& p : pieces) {
            SelectObject(dc_, p.font->font);
            SetTextColor(dc_, p.font->colour);
            // Alignment is by baseline, so every piece sits on the line's tallest ascent.
            TextOutA(dc_, x, y_ + ascent, p.text.data(), int(p.text.size()));
            x += Measure(p, p.text.size());
        }
        y_ += ascent + descent;
    }

private:
    // Device units from the printable area's corner, for the page just started.
    void Begin() {
        // Each page's settings go on a saved DC state, which is restored before the next page and
        // by the destructor.
        saved_ = SaveDC(dc_);
        SetMapMode(dc_, MM_TEXT);
        SetWindowOrgEx(dc_, 0, 0, nullptr);
        SetViewportOrgEx(dc_, 0, 0, nullptr);
        SetTextAlign(dc_, TA_BASELINE | TA_LEFT);
        SetBkMode(dc_, TRANSPARENT);
        // The margins are half an inch. At 600 dpi with HORZRES 4800, left is 300, right is 4500
        // and the line is 4200 wide.
        int marginX = GetDeviceCaps(dc_, LOGPIXELSX) / 2, marginY = GetDeviceCaps(dc_, LOGPIXELSY) / 2;
        left_ = marginX;
        // right stays at least left + 1, so lineWidth is never below 1.
        right_ = std::max(left_ + 1, GetDeviceCaps(dc_, HORZRES) - marginX);
        top_ = y_ = marginY;
        bottom_ = std::max(top_ + 1, GetDeviceCaps(dc_, VERTRES) - marginY);
    }
    ObjectInstance* printer_;
    HDC dc_;
    int saved_ = 0, left_ = 0, right_ = 0, top_ = 0, bottom_ = 0, y_ = 0;
};

// Lays one paragraph's pieces out in lines of whole words.
void writeParagraph(PageWriter& page, const std::vector<Piece>& words, const PrintFont& font) {
    std::vector<Piece> line;
    // x is the width of the pieces already on the line, spaces included.
    int x = 0, width = page.lineWidth();
    for (Piece word : words) {
        // When the word is only spaces, find_last_not_of gives npos, and npos + 1 wraps to 0.
        size_t ink = word.text.find_last_not_of(' ') + 1;  // a word's trailing spaces may pass the margin
        int inkWidth = page.Measure(word, ink);
        // The fit is tested on the word without its trailing spaces, and x adds its full width
        // afterwards.
        if (!line.empty() && x + inkWidth > width) {
            page.Line(line, font);
            line.clear();
            x = 0;
        }
        // A word wider than a whole line is cut where it stops fitting.
        while (line.empty() && ink > 0 && page.Measure(word, ink) > width) {
            size_t fit = page.Fit(word, width);
            page.Line({{word.font, word.text.substr(0, fit)}}, font);
            word.text.remove_prefix(fit);
            ink = word.text.find_last_not_of(' ') + 1;
        }
        // The word can be used up by the cuts above.
        if (word.text.empty()) continue;
        line.push_back(word);
        x += page.Measure(word, word.text.size());
    }
    // Always prints the last line, even an empty one, in the font of its first piece.
    page.Line(line, line.empty() ? font : *line.front().font);
}

}  // namespace

void printStyledText(HWND edit, ObjectInstance* printer, PrinterPort* port) {
    std::vector<StyledRun> runs = readRuns(edit);
    // With no text at all, no page is begun.
    if (runs.empty()) return;
    PageWriter page(printer, port);
    FontSet fonts(page.dc());
    std::vector<Piece> words;
    // The font for a last paragraph that has no closing CR.
    const PrintFont* last = &fonts.of(runs.front().format);
    for (const StyledRun& run : runs) {
        const PrintFont& font = fonts.of(run.format);
        last = &font;
        std::string_view text = run.text;
        while (!text.empty()) {
            // A CR ends the paragraph. An LF is only stepped over, so CR LF ends one paragraph,
            // not two.
            if (text.front() == '\r' || text.front() == '\n') {
                if (text.front() == '\r') {
                    writeParagraph(page, words, font);
                    words.clear();
                }
                text.remove_prefix(1);
                continue;
            }
            // A word runs up to the first space, CR or LF, and takes the spaces after it: in "ab
            // cd" the first piece is "ab  ".
            size_t end = text.find_first_of(" \r\n");
            end = end == std::string_view::npos ? text.size() : text.find_first_not_of(' ', end);
            if (end == std::string_view::npos) end = text.size();
            // Pieces point into the runs' text, which lives until the function returns.
            words.push_back({&font, text.substr(0, end)});
            text.remove_prefix(end);
        }
    }
    if (!words.empty()) writeParagraph(page, words, *last);
}

}  // namespace rt
