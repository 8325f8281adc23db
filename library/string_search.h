// A case-insensitive search of one text for one pattern, prepared once and then
// run from any number of start positions (InStr rules; see string_functions.h).
#pragma once

#include <string>
#include <string_view>

namespace rt {

struct CharacterTables;

class CaseInsensitiveSearch {
public:
    // Both views must outlive the search.
    CaseInsensitiveSearch(std::string_view text, std::string_view find);
    // 1-based byte position of the first match at or after start, or 0;
    // an empty find gives start - 1, an empty text 0.
    int find(int start) const;

private:
    const CharacterTables& tables_;
    std::string_view text_, find_;
    std::string upperText_, upperFind_;  // double-byte mode only
};

}  // namespace rt
