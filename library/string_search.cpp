// Case-insensitive search and replacement.
//
// Outside double-byte mode every byte goes through the upper-case map as it is
// compared. In double-byte mode both texts are upper-cased whole by the Win32
// call and compared byte for byte, stepping over trail bytes so that a match
// never starts inside a character. The upper-cased copies are made once per
// search session, so that walking a long text match by match stays linear.
#include "library/string_search.h"

#include <algorithm>
#include <cstdint>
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
    const size_t len = text_.size(), flen = find_.size();
    if (len == 0) return 0;
    // Nothing is searched for an empty find; a start below 1 reads as 1 here too,
    // so the result is never negative.
    if (flen == 0) return start < 1 ? 0 : start - 1;
    const size_t pos = start < 1 ? 0 : static_cast<size_t>(start) - 1;  // 0-based
    if (pos >= len || flen > len - pos) return 0;
    const size_t last = len - flen;

    if (!tables_.doubleByte) {
        const auto& up = tables_.upper;
        const auto* t = reinterpret_cast<const uint8_t*>(text_.data());
        const auto* f = reinterpret_cast<const uint8_t*>(find_.data());
        const uint8_t first = up[f[0]];
        for (const uint8_t *p = t + pos, *end = t + last + 1; p < end; ++p) {
            if (up[*p] != first) continue;
            size_t i = 1;
            while (i < flen && up[p[i]] == up[f[i]]) ++i;
            if (i == flen) return static_cast<int>(p - t) + 1;
        }
        return 0;
    }

    const auto* t = reinterpret_cast<const uint8_t*>(upperText_.data());
    for (size_t at = pos; at <= last; at += tables_.leadByte[t[at]] ? 2 : 1)
        if (upperText_.compare(at, flen, upperFind_) == 0) return static_cast<int>(at) + 1;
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
    // One pass counts the matches, so that the result is allocated once.
    CaseInsensitiveSearch search(text, f);
    auto forEachMatch = [&](auto&& onMatch) {
        size_t next = 0;  // 0-based: where the next search starts
        int at;
        while (next < text.size() && (at = search.find(static_cast<int>(next) + 1)) > 0) {
            onMatch(static_cast<size_t>(at) - 1, next);
            next = static_cast<size_t>(at) - 1 + f.size();
        }
        return next;
    };
    int64_t matches = 0;
    forEachMatch([&](size_t, size_t) { ++matches; });
    if (matches == 0) {
        strLock(s);
        return s;
    }
    const int64_t total = static_cast<int64_t>(text.size()) + matches * (static_cast<int64_t>(r.size()) - static_cast<int64_t>(f.size()));
    if (total <= 0) return nullptr;
    if (total > INT32_MAX) return nullptr;  // beyond what a string value can hold
    StringValue* out = strMake(nullptr, static_cast<int>(total));
    char* w = reinterpret_cast<char*>(out->buffer + 1);
    size_t tail = forEachMatch([&](size_t match, size_t from) {
        w = std::copy(text.data() + from, text.data() + match, w);
        w = std::copy(r.begin(), r.end(), w);
    });
    std::copy(text.data() + tail, text.data() + text.size(), w);
    return out;
}

}  // namespace rt
