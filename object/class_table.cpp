// The class table, indexed by class-table index.
#include "object/class_table.h"

#include <vector>

namespace rt {
namespace {
// A function-local static that stays empty until resetClassTable sizes it.
std::vector<ClassRecord*>& table() {
    static std::vector<ClassRecord*> entries;
    return entries;
}
}  // namespace

// A count of 0 or less gives an empty table; any earlier entries are dropped.
void resetClassTable(int32_t count) { table().assign(count > 0 ? count : 0, nullptr); }

void setClassTableEntry(int32_t index, ClassRecord* cls) {
    // A write outside the table is ignored without any report.
    if (index >= 0 && index < classTableSize()) table()[index] = cls;
}

ClassRecord* classAt(int32_t index) {
    return index >= 0 && index < classTableSize() ? table()[index] : nullptr;
}

int32_t classTableSize() { return static_cast<int32_t>(table().size()); }

}  // namespace rt
