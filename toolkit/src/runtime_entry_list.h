#pragma once
// The runtime's entry points and whether each is implemented, generated at
// build time from loader/entry_points.txt, the list the runtime is built from.
#include <cstddef>

namespace imagetool {

struct RuntimeEntry {
    const char* name;
    bool implemented;
};

extern const RuntimeEntry kRuntimeEntries[];
extern const std::size_t kRuntimeEntryCount;

enum class EntryStatus { Implemented, NotImplemented, Unknown };

// Looked up as the loader does: the first slot whose name equals, ignoring case.
EntryStatus runtimeEntryStatus(const char* name);

}  // namespace imagetool
