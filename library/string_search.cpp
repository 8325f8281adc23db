// Case-insensitive search and replacement.
//
// Outside double-byte mode every byte goes through the upper-case map as it is
// compared. In double-byte mode both texts are upper-cased whole by the Win32
// call and compared byte for byte, stepping over trail bytes so that a match
// never starts inside a character. The upper-cased copies are made once per
// search session, so that walking a long text match by match stays linear.
#include "library/string_search.h"

#include <string>

#include "library/character_tables.h"
#include "library/string_functions.h"

namespace rt {

CaseInsensitiveSearch::CaseInsensitiveSearch(std::string_view text, std::string_view find)
    : tables_(characterTables()), text_(text), find_(find) {
    if (tables_.doubleByte && !text.empty() && !find.empty()) {
        upperText_.assign(text);
        upperFind_.assign(find);
        upperInPlace(upperText_.data(), static_cast<int>(upperText_.size()));
        upperInPlace(upperFind_.data(), static_cast<int>(upperFind_.size()));
    }
}

int CaseInsensitiveSearch::find(int start) const {
    const int64_t len = static_cast<int64_t>(text_.size());
    if (len == 0) return 0;
    // Nothing is searched for an empty find; a start below 1 reads as 1 here too,
    // so the result is never negative.
    if (find_.empty()) return start < 1 ? 0 : start - 1;
    int64_t pos = start < 1 ? 0 : start - 1;  // 0-based
    const int64_t flen = static_cast<int64_t>(find_.size());
    if (pos >= len || flen > len - pos) return 0;
    const int64_t last = len - flen;

    if (!tables_.doubleByte) {
        const auto& up = tables_.upper;
        const auto* t = reinterpret_cast<const uint8_t*>(text_.data());
        const auto* f = reinterpret_cast<const uint8_t*>(find_.data());
        const uint8_t first = up[f[0]];
        for (; pos <= last; ++pos) {
            if (up[t[pos]] != first) continue;
            int64_t i = 1;
            while (i < flen && up[t[pos + i]] == up[f[i]]) ++i;
            if (i == flen) return static_cast<int>(pos + 1);
        }
        return 0;
    }

    const auto* t = reinterpret_cast<const uint8_t*>(upperText_.data());
    while (pos <= last) {
        if (upperText_.compare(static_cast<size_t>(pos), static_cast<size_t>(flen), upperFind_) == 0)
            return static_cast<int>(pos + 1);
        pos += tables_.leadByte[t[pos]] ? 2 : 1;
    }
    return 0;
}

int stringInStr(int start, std::string_view s, std::string_view find) {
    return CaseInsensitiveSearch(s, find).find(start);
}

StringValue* stringReplace(StringValue* s, StringValue* find, StringValue* repl) {
    std::string_view text = strView(s), f = strView(find), r = strView(repl);
    int at = f.empty() ? 0 : stringInStr(1, text, f);
    if (at <= 0) {
        strLock(s);
        return s;
    }
    std::string out;
    out.reserve(text.size() - f.size() + r.size());
    out.append(text.substr(0, at - 1)).append(r).append(text.substr(at - 1 + f.size()));
    return strFromView(out);
}

StringValue* stringReplaceAll(StringValue* s, StringValue* find, StringValue* repl) {
    std::string_view text = strView(s), f = strView(find), r = strView(repl);
    if (f.empty() || text.empty()) {
        strLock(s);
        return s;
    }
    // Text that came from repl is never searched again, so searching the original
    // text just past each match finds the same matches as splicing in place.
    CaseInsensitiveSearch search(text, f);
    std::string out;
    size_t copied = 0;  // bytes of text already in out
    int at;
    while (copied < text.size() && (at = search.find(static_cast<int>(copied) + 1)) > 0) {
        out.append(text.substr(copied, at - 1 - copied)).append(r);
        copied = at - 1 + f.size();
    }
    if (copied == 0 && out.empty()) {
        strLock(s);
        return s;
    }
    out.append(text.substr(copied));
    return strFromView(out);
}

}  // namespace rt
