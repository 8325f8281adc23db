// Fields of a text separated by a delimiter, found left to right with the
// case-insensitive search; adjacent delimiters and delimiters at either end
// delimit empty fields.
#include <climits>

#include "library/string_functions.h"
#include "library/string_search.h"

namespace rt {

int stringCountFields(std::string_view s, std::string_view delim) {
    if (s.empty()) return 0;
    if (delim.empty()) return 1;
    CaseInsensitiveSearch search(s, delim);
    int fields = 1;
    int64_t next = 1;
    int at;
    while (next <= static_cast<int64_t>(s.size()) && (at = search.find(static_cast<int>(next))) > 0) {
        ++fields;
        next = at + static_cast<int64_t>(delim.size());
    }
    return fields;
}

StringValue* stringNthField(StringValue* s, StringValue* delim, int n) {
    std::string_view text = strView(s), d = strView(delim);
    if (text.empty() || n <= 0 || d.empty()) return nullptr;
    CaseInsensitiveSearch search(text, d);
    int64_t fieldStart = 1;  // 1-based
    for (int field = 1;; ++field) {
        int at = fieldStart <= static_cast<int64_t>(text.size()) ? search.find(static_cast<int>(fieldStart)) : 0;
        if (field == n) {
            int64_t end = at > 0 ? at : static_cast<int64_t>(text.size()) + 1;  // one past the field
            if (fieldStart == 1 && at == 0) {
                strLock(s);
                return s;
            }
            return strMake(text.data() + fieldStart - 1, static_cast<int>(end - fieldStart));
        }
        if (at == 0) return nullptr;  // fewer than n fields
        fieldStart = at + static_cast<int64_t>(d.size());
    }
}

}  // namespace rt
