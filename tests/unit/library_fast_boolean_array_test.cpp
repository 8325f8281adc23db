// Fast boolean arrays through their entry points.
#include <vector>

#include "library/array_entry_points.h"
#include "library/fast_boolean_array.h"
#include "library_fixture.h"

using namespace libtest;

namespace {

// Reads indexes 0 to UBound inclusive. UBound is count - 1, so an empty array (-1) yields no
// elements.
std::vector<int> contents(void* arr) {
    std::vector<int> out;
    for (int i = 0; i <= RuntimeFastArrayUBound(arr); ++i) out.push_back(RuntimeFastReadBoolArray(arr, i));
    return out;
}

// Creates the array with upper bound size - 1 (-1 when empty), then writes each value.
void* arrayOf(const std::vector<int>& values) {
    void* arr = RuntimeCreateFastBooleanArray(static_cast<int>(values.size()) - 1);
    for (size_t i = 0; i < values.size(); ++i) RuntimeFastWriteBoolArray(arr, static_cast<int>(i), values[i]);
    return arr;
}

struct FastBooleanArrayTest : LibraryTest {};

TEST_F(FastBooleanArrayTest, CreationAndRedimGiveFalseElements) {
    struct Case { int bound; int count; };
    // A bound n gives n + 1 elements. Any bound at or below -1 gives an empty array with UBound
    // -1.
    for (Case c : {Case{3, 4}, Case{-1, 0}, Case{-5, 0}, Case{0, 1}, Case{1000, 1001}}) {
        void* arr = RuntimeCreateFastBooleanArray(c.bound);
        EXPECT_EQ(RuntimeFastArrayUBound(arr), c.count - 1) << c.bound;
        EXPECT_EQ(contents(arr), std::vector<int>(c.count, 0)) << c.bound;
        RuntimeDisposeFastBooleanArray(arr);
    }
    void* arr = arrayOf({1, 1, 1});
    // Shrinking to bound 1 and regrowing to 3 leaves the regrown elements False, not the 1s
    // written before.
    RuntimeRedimFastBoolArray(arr, 1);
    RuntimeRedimFastBoolArray(arr, 3);
    EXPECT_EQ(contents(arr), (std::vector<int>{1, 1, 0, 0})) << "regrown elements are False";
    RuntimeDisposeFastBooleanArray(arr);
}

TEST_F(FastBooleanArrayTest, ListOperationsAndIndexRules) {
    using Op = void (*)(void*);
    struct Case { const char* what; std::vector<int> start; Op op; bool raises; std::vector<int> after; };
    // Insert accepts indexes 0 to count, where count appends. Read, write and remove accept only 0
    // to count - 1. Each failing case must leave the contents as they started.
    const Case cases[] = {
        {"insert at count appends", {0, 0, 0, 0}, [](void* a) { RuntimeFastBooleanArrayInsert(a, 4, 1); }, false, {0, 0, 0, 0, 1}},
        {"insert at 0", {1, 0}, [](void* a) { RuntimeFastBooleanArrayInsert(a, 0, 1); }, false, {1, 1, 0}},
        {"insert past count", {1}, [](void* a) { RuntimeFastBooleanArrayInsert(a, 2, 1); }, true, {1}},
        {"insert negative", {1}, [](void* a) { RuntimeFastBooleanArrayInsert(a, -1, 1); }, true, {1}},
        {"write at count", {0, 0, 0, 0}, [](void* a) { RuntimeFastWriteBoolArray(a, 4, 1); }, true, {0, 0, 0, 0}},
        {"read negative", {0}, [](void* a) { RuntimeFastReadBoolArray(a, -1); }, true, {0}},
        {"remove inside", {1, 0, 1, 1}, [](void* a) { RuntimeFastBooleanArrayRemove(a, 1); }, false, {1, 1, 1}},
        {"remove at count", {1, 0}, [](void* a) { RuntimeFastBooleanArrayRemove(a, 2); }, true, {1, 0}},
        {"remove from empty", {}, [](void* a) { RuntimeFastBooleanArrayRemove(a, 0); }, true, {}},
        {"append to empty", {}, [](void* a) { RuntimeFastBooleanArrayAppend(a, 1); }, false, {1}},
    };
    for (const Case& c : cases) {
        void* arr = arrayOf(c.start);
        // Checks both that the op raised OutOfBounds as expected and, on the next line, that a
        // raising op changed nothing.
        EXPECT_EQ(raisesOutOfBounds([&] { c.op(arr); }), c.raises) << c.what;
        EXPECT_EQ(contents(arr), c.after) << c.what;
        RuntimeDisposeFastBooleanArray(arr);
    }
}

// The handle's block holds a 4-byte count followed by one byte per element. Five thousand appends
// force the block to grow while the handle pointer stays the same.
TEST_F(FastBooleanArrayTest, BlockKeepsTheCountBeforeTheBytesAndGrowsBehindTheHandle) {
    void* arr = RuntimeCreateFastBooleanArray(-1);
    for (int i = 0; i < 5000; ++i) RuntimeFastBooleanArrayAppend(arr, i % 3 == 0);
    auto* handle = static_cast<rt::FastBooleanArray*>(arr);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(handle->block), 5000);
    // Element 3000 is stored at byte 4 + 3000. Since 3000 % 3 == 0 it is 1, while 2999 is 0.
    EXPECT_EQ(handle->block[4 + 3000], 1);
    EXPECT_EQ(handle->block[4 + 2999], 0);
    // The low byte of 0x100 is 0, so the element reads False.
    RuntimeFastWriteBoolArray(arr, 0, 0x100);  // only the low byte counts
    EXPECT_EQ(RuntimeFastReadBoolArray(arr, 0), 0);
    RuntimeDisposeFastBooleanArray(arr);
}

}  // namespace
