/*
 * Looks up a name in the generated entry table, comparing ASCII letters without regard to case,
 * and reports the first matching entry's status.
 */
#include "runtime_entry_list.h"

#include <cctype>

namespace imagetool {

EntryStatus runtimeEntryStatus(const char* name) {
    for (std::size_t i = 0; i < kRuntimeEntryCount; ++i) {
        const char* a = kRuntimeEntries[i].name;
        const char* b = name;
        while (*a && *b && std::tolower((unsigned char)*a) == std::tolower((unsigned char)*b)) ++a, ++b;
        if (*a == 0 && *b == 0) return kRuntimeEntries[i].implemented ? EntryStatus::Implemented : EntryStatus::NotImplemented;
    }
    return EntryStatus::Unknown;
}

}  // namespace imagetool
