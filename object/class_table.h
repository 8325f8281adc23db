// The class table: the project's classes by class-table index (from 0), in
// the order of the project description's class descriptors. Start-up fills
// it; entry points that take a class index read it. An entry may be null (a
// class reference that no dictionary holds).
#pragma once

#include <cstdint>

#include "object/class_record.h"

namespace rt {

// Replaces the table with count empty entries.
void resetClassTable(int32_t count);
void setClassTableEntry(int32_t index, ClassRecord* cls);
// Null for an index outside the table or an empty entry.
ClassRecord* classAt(int32_t index);
int32_t classTableSize();

}  // namespace rt
