// Shared set-up for the object runtime tests: the allocator lock, small class
// hierarchies and the class table.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/class_record.h"
#include "object/class_table.h"
#include "object/memory.h"
#include "object/object.h"

namespace objtest {

inline void ensureRuntime() {
    static bool ready = (rt::initGlobalLock(), true);
    (void)ready;
}

inline ClassRecord* makeClass(const char* name, ClassRecord* superclass = nullptr, int size = 0) {
    ClassRecord* cls = rt::newClassRecord(name ? name : "", size);
    cls->superclass = superclass;
    return cls;
}

// Event handler routines are only compared, never called.
inline void* code(int n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + n)); }

inline void addHandler(ClassRecord* cls, const char* event, int n, int hook = 0) {
    rt::Str name(event);
    rt::addEventHandler(cls, name.get(), code(n), hook);
}

// Fills the class table with the given records, index = position.
inline void setClassTable(const std::vector<ClassRecord*>& classes) {
    rt::resetClassTable(static_cast<int32_t>(classes.size()));
    for (size_t i = 0; i < classes.size(); ++i) rt::setClassTableEntry(static_cast<int32_t>(i), classes[i]);
}

struct ObjectTest : ::testing::Test {
    static void SetUpTestSuite() { ensureRuntime(); }
};

}  // namespace objtest
