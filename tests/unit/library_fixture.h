// Shared set-up for the library tests: the allocator lock, the built-in
// classes (Variant, Collection, MemoryBlock and the exceptions) and a probe
// that catches what entry points raise.
#pragma once

#include <gtest/gtest.h>

#include "library_raise_probe.h"
#include "object/class_registry.h"
#include "object_fixture.h"

namespace libtest {

struct LibraryTest : ::testing::Test {
    static void SetUpTestSuite() {
        objtest::ensureRuntime();
        rt::buildBuiltInClasses();
    }
    RaiseProbe probe;
    bool raisesOutOfBounds(auto&& f) { return probe.raises(rt::BuiltinException::OutOfBounds, f); }
    bool raisesTypeMismatch(auto&& f) { return probe.raises(rt::BuiltinException::TypeMismatch, f); }
};

}  // namespace libtest
