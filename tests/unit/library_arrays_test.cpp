// Arrays through their entry points: lazy storage, index rules, list
// operations, references held by String and Object elements, sorting and
// multi-dimensional access.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "library/array_entry_points.h"
#include "library/array_object.h"
#include "library_fixture.h"

using namespace libtest;

namespace {

// Adds one dimension per (lo, hi) pair in order; an empty list leaves an array with no dimensions,
// which the direct-access tests use as the zero-dimension case.
rt::ArrayObject* arrayOf(std::initializer_list<std::pair<int, int>> dims) {
    void* arr = RuntimeCreateArray();
    for (auto [lo, hi] : dims) RuntimeArrayCreateAddIndex(arr, lo, hi);
    return static_cast<rt::ArrayObject*>(arr);
}

rt::ArrayObject* intArray(const std::vector<int>& values) {
    // The bound -1 makes an empty one-dimensional array, so each append adds exactly one element
    // and the bound ends at values.size() - 1.
    rt::ArrayObject* arr = arrayOf({{0, -1}});
    for (int v : values) RuntimeIntArrayAppend(arr, v);
    return arr;
}

std::vector<int> intContents(void* arr) {
    std::vector<int> out;
    // Walks 0..UBound with direct reads, which stay inside the bound and so never raise; unwritten
    // elements come back as 0, and an empty array gives an empty vector.
    for (int i = 0; i <= RuntimeUBound(arr); ++i) out.push_back(RuntimeDirectReadIntArray(arr, i));
    return out;
}

std::string readString(void* arr, int i) {
    // A direct read hands back a new reference (the String test sees the count rise by one per
    // read), so it is adopted here and released when s leaves scope; a null result for an
    // unwritten element reads as "".
    rt::Str s = rt::Str::adopt(RuntimeDirectReadStringArray(arr, i));
    return std::string(s.view());
}

struct ArraysTest : LibraryTest {};

// Reads inside the bound yield zero or null without touching storage; every index outside it,
// including both 32-bit extremes, must raise for every element kind and for writes.
TEST_F(ArraysTest, ReadsInsideTheBoundAreLazyAndOutsideRaise) {
    rt::ArrayObject* arr = arrayOf({{0, 9}});
    EXPECT_EQ(RuntimeUBound(arr), 9);
    EXPECT_EQ(RuntimeDirectReadIntArray(arr, 5), 0);
    EXPECT_EQ(RuntimeDirectReadDoubleArray(arr, 9), 0.0);
    EXPECT_EQ(RuntimeDirectReadStringArray(arr, 0), nullptr);
    EXPECT_EQ(RuntimeDirectReadObjectArray(arr, 0), nullptr);
    EXPECT_EQ(arr->vector.storage, nullptr) << "reading allocated storage";

    struct Case { const char* what; int index; };
    for (Case c : {Case{"past the bound", 10}, Case{"negative", -1}, Case{"far past", INT32_MAX}, Case{"far below", INT32_MIN}}) {
        EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeDirectReadIntArray(arr, c.index); })) << c.what;
        EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeDirectReadSingleArray(arr, c.index); })) << c.what;
        EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeDirectReadDoubleArray(arr, c.index); })) << c.what;
        EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeDirectReadStringArray(arr, c.index); })) << c.what;
        EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeDirectReadObjectArray(arr, c.index); })) << c.what;
        EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeDirectWriteIntArray(arr, c.index, 1); })) << c.what;
        EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeDirectWriteStringArray(arr, c.index, nullptr); })) << c.what;
    }
    // The refused writes must not have allocated anything either, so storage is still null here.
    EXPECT_EQ(arr->vector.storage, nullptr) << "a refused write changed the array";
    RuntimeDisposeIntArray(arr);
}

TEST_F(ArraysTest, DirectAccessNeedsExactlyOneDimensionAndIgnoresNil) {
    rt::ArrayObject* none = arrayOf({});
    rt::ArrayObject* two = arrayOf({{0, 3}, {0, 3}});
    // Direct access works only on exactly one dimension: zero dimensions and two dimensions both
    // raise, since level 0 of a grid holds row pointers rather than elements.
    EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeDirectReadIntArray(none, 0); }));
    EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeDirectReadDoubleArray(two, 0); }));
    EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeDirectWriteIntArray(two, 0, 5); })) << "would overwrite a row pointer";
    EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeIntArrayAppend(two, 5); }));
    // A nil array is accepted quietly by reads (returning zero), writes, append, sort, redim and
    // adding a dimension; only starting an indexed path on nil raises.
    EXPECT_FALSE(raisesOutOfBounds([&] {
        EXPECT_EQ(RuntimeDirectReadSingleArray(nullptr, 3), 0.0);
        EXPECT_EQ(RuntimeDirectReadIntArray(nullptr, 3), 0);
        RuntimeDirectWriteStringArray(nullptr, 3, nullptr);
        RuntimeIntArrayAppend(nullptr, 1);
        RuntimeIntArraySort(nullptr);
        RuntimeRedimStringArrayLevel(nullptr, 0, 5);
        RuntimeArrayCreateAddIndex(nullptr, 0, 5);
    }));
    EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeArrayStartReadAccess(nullptr, 0); }));
    EXPECT_EQ(RuntimeUBound(nullptr), -1);
    RuntimeDisposeIntArray(none);
    RuntimeDisposeIntArray(two);
    RuntimeDisposeIntArray(nullptr);
}

TEST_F(ArraysTest, ExtremeBoundsStayUsable) {
    // created is the UBound right after creation, redim the new bound given to level 0, bound the
    // UBound expected afterwards; e.g. 0..4 redimmed to INT32_MIN ends at -1, so bounds below -1
    // collapse to an empty array.
    struct Case { const char* what; int lo, hi; int created; int redim; int bound; };
    const Case cases[] = {
        {"hi below lo", 5, 0, -1, 3, 3},
        {"span beyond 32 bits", -2, INT32_MAX, INT32_MAX - 1, INT32_MAX, INT32_MAX - 1},
        {"redim far below -1", 0, 4, 4, INT32_MIN, -1},
    };
    for (const Case& c : cases) {
        rt::ArrayObject* arr = arrayOf({{c.lo, c.hi}});
        EXPECT_EQ(RuntimeUBound(arr), c.created) << c.what;
        // Index 0 is written only when the created array has an element, so after the redim it
        // must read 1 if written and 0 otherwise: growing keeps the stored prefix.
        bool written = c.created >= 0;
        if (written) RuntimeDirectWriteIntArray(arr, 0, 1);
        RuntimeRedimIntArrayLevel(arr, 0, c.redim);
        EXPECT_EQ(RuntimeUBound(arr), c.bound) << c.what;
        if (c.bound >= 0) {
            EXPECT_EQ(RuntimeDirectReadIntArray(arr, 0), written ? 1 : 0) << c.what << ": growing trimmed";
        }
        // Only index 0 was ever written, so the stored prefix is at most min(16, bound + 1); a
        // redim to INT32_MAX must not make storage follow the bound.
        EXPECT_LE(arr->vector.count, 16) << c.what;
        RuntimeDisposeIntArray(arr);
    }
}

TEST_F(ArraysTest, WritesExtendTheStoredPrefixBySixteenButNotPastTheBound) {
    // A write at index i past the stored count stores min(i + 16, bound + 1) elements: bound 100,
    // write 3 gives 19; a later write at 95 gives min(111, 101) = 101; bound 5, write 5 gives 6.
    struct Case { int bound; std::vector<int> writes; int storedAfter; };
    const Case cases[] = {
        {100, {3}, 19},
        {100, {3, 95}, 101},
        {100, {3, 10}, 19},  // inside the prefix: no growth
        {10, {0}, 11},
        {5, {5}, 6},
    };
    for (const Case& c : cases) {
        rt::ArrayObject* arr = arrayOf({{0, c.bound}});
        for (int i : c.writes) RuntimeDirectWriteIntArray(arr, i, i + 1000);
        EXPECT_EQ(arr->vector.count, c.storedAfter) << "bound " << c.bound << ", last write " << c.writes.back();
        // Capacity never exceeds the logical element count, however far a write reaches.
        EXPECT_LE(arr->vector.capacity, c.bound + 1);
        for (int i : c.writes) EXPECT_EQ(RuntimeDirectReadIntArray(arr, i), i + 1000);
        RuntimeDisposeIntArray(arr);
    }
}

TEST_F(ArraysTest, AppendInsertAndRemoveFollowTheIndexRules) {
    using Op = void (*)(void*);
    struct Case { const char* what; std::vector<int> start; Op op; bool raises; std::vector<int> after; };
    // Insert at i needs 0 <= i <= UBound, so inserting at bound + 1 or into an empty array raises
    // (append covers that); insert at the bound places the value before the last element; every
    // refused call leaves the contents unchanged.
    const Case cases[] = {
        {"append to empty", {}, [](void* a) { RuntimeIntArrayAppend(a, 7); }, false, {7}},
        {"insert into empty", {}, [](void* a) { RuntimeIntArrayInsert(a, 0, 7); }, true, {}},
        {"insert at bound + 1", {1, 2}, [](void* a) { RuntimeIntArrayInsert(a, 2, 7); }, true, {1, 2}},
        {"insert at bound", {1, 2, 3}, [](void* a) { RuntimeIntArrayInsert(a, 2, 9); }, false, {1, 2, 9, 3}},
        {"insert at 0", {1, 2}, [](void* a) { RuntimeIntArrayInsert(a, 0, 9); }, false, {9, 1, 2}},
        {"insert negative", {1}, [](void* a) { RuntimeIntArrayInsert(a, -1, 9); }, true, {1}},
        {"remove inside", {10, 20, 30, 40}, [](void* a) { RuntimeIntArrayRemove(a, 2); }, false, {10, 20, 40}},
        {"remove last", {10, 20}, [](void* a) { RuntimeIntArrayRemove(a, 1); }, false, {10}},
        {"remove past bound", {10, 20}, [](void* a) { RuntimeIntArrayRemove(a, 2); }, true, {10, 20}},
        {"remove from empty", {}, [](void* a) { RuntimeIntArrayRemove(a, 0); }, true, {}},
    };
    for (const Case& c : cases) {
        rt::ArrayObject* arr = intArray(c.start);
        EXPECT_EQ(raisesOutOfBounds([&] { c.op(arr); }), c.raises) << c.what;
        EXPECT_EQ(intContents(arr), c.after) << c.what;
        RuntimeDisposeIntArray(arr);
    }
}

TEST_F(ArraysTest, ListOperationsBeyondTheStoredPrefix) {
    // Bound 9 with nothing stored: the insert at 5 raises the bound to 10 and stores 7, while
    // every other index still reads as an unwritten 0.
    rt::ArrayObject* arr = arrayOf({{0, 9}});
    RuntimeIntArrayInsert(arr, 5, 7);
    EXPECT_EQ(RuntimeUBound(arr), 10);
    EXPECT_EQ(intContents(arr), (std::vector<int>{0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0}));
    RuntimeIntArrayRemove(arr, 8);  // unwritten: only the bound changes
    EXPECT_EQ(RuntimeUBound(arr), 9);
    // Removing index 8 shifts only the elements above it, so the 7 at index 5 stays put.
    EXPECT_EQ(RuntimeDirectReadIntArray(arr, 5), 7);
    RuntimeIntArrayAppend(arr, 4);
    EXPECT_EQ(arr->vector.count, 11) << "append stores exactly bound + 1 elements";
    EXPECT_EQ(RuntimeDirectReadIntArray(arr, 10), 4);
    RuntimeDisposeIntArray(arr);
}

TEST_F(ArraysTest, SingleAndDoubleElementsKeepTheirWidths) {
    // Single elements are stored as 4-byte floats and read back widened, so 0.1 returns
    // (double)0.1f rather than 0.1; the insert at 0 moves it to index 1.
    rt::ArrayObject* singles = arrayOf({{0, -1}});
    RuntimeSingleArrayAppend(singles, 0.1);
    RuntimeSingleArrayInsert(singles, 0, 1e40);  // beyond float: infinity
    EXPECT_EQ(RuntimeDirectReadSingleArray(singles, 1), static_cast<double>(0.1f));
    EXPECT_TRUE(std::isinf(RuntimeDirectReadSingleArray(singles, 0)));
    EXPECT_EQ(singles->vector.elementSize, 4);

    rt::ArrayObject* doubles = arrayOf({{0, 3}});
    RuntimeDirectWriteDoubleArray(doubles, 3, 0.1);
    // Trace: write 0.1 at 3 gives {0,0,0,0.1}; insert -2.5 at 0 gives {-2.5,0,0,0,0.1}; append
    // gives six elements; removing index 1 leaves {-2.5,0,0,0.1,1e300} with bound 4.
    RuntimeDoubleArrayInsert(doubles, 0, -2.5);
    RuntimeDoubleArrayAppend(doubles, 1e300);
    EXPECT_EQ(doubles->vector.elementSize, 8);
    RuntimeIntArrayRemove(doubles, 1);  // the Int form serves Double arrays
    const double expected[] = {-2.5, 0, 0, 0.1, 1e300};
    ASSERT_EQ(RuntimeUBound(doubles), 4);
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(RuntimeDirectReadDoubleArray(doubles, i), expected[i]) << i;
    // The Int dispose call is used for Single and Double arrays as well.
    RuntimeDisposeIntArray(singles);
    RuntimeDisposeIntArray(doubles);
}

TEST_F(ArraysTest, StringElementsHoldOneReferenceEach) {
    StringValue* a = rt::strFromC("alpha");
    StringValue* b = rt::strFromC("beta");
    rt::ArrayObject* arr = arrayOf({{0, 10}});
    for (int i = 3; i <= 10; ++i) RuntimeDirectWriteStringArray(arr, i, a);
    RuntimeDirectWriteStringArray(arr, 0, b);
    // a holds its own reference from strFromC plus one per stored index 3..10, so 1 + 8 = 9.
    EXPECT_EQ(a->refCount, 9);
    // Overwriting releases the old element's reference, returning b to its own single reference.
    RuntimeDirectWriteStringArray(arr, 0, a);  // replaces b
    EXPECT_EQ(b->refCount, 1);
    EXPECT_EQ(readString(arr, 4), "alpha");
    EXPECT_EQ(a->refCount, 10);

    // Shrinking to bound 2 releases the eight references at 3..10, leaving a's own and index 0;
    // growing back to 10 restores the bound but not the values.
    RuntimeRedimStringArrayLevel(arr, 0, 2);
    EXPECT_EQ(a->refCount, 2) << "indices 3..10 released";
    RuntimeRedimStringArrayLevel(arr, 0, 10);
    EXPECT_EQ(readString(arr, 7), "");
    // After the insert, bound 11 with b at 0 and a at 1; the append puts b at 12; removing index 1
    // drops a and moves that b down to 11, so b holds its own plus two.
    RuntimeStringArrayInsert(arr, 0, b);
    RuntimeStringArrayAppend(arr, b);
    RuntimeStringArrayRemove(arr, 1);  // the a at old index 0
    EXPECT_EQ(a->refCount, 1);
    EXPECT_EQ(b->refCount, 3);
    EXPECT_EQ(readString(arr, 11), "beta");
    // Dispose releases each stored reference, leaving only the references this test took itself.
    RuntimeDisposeStringArray(arr);
    EXPECT_EQ(b->refCount, 1);
    rt::strUnlock(a);
    rt::strUnlock(b);
}

TEST_F(ArraysTest, ObjectElementsHoldOneReferenceEach) {
    ClassRecord* cls = objtest::makeClass("ArrayPayload");
    ObjectInstance* o = rt::newObject(cls);
    rt::ArrayObject* arr = arrayOf({{0, -1}});
    // Each stored object takes a reference (1 + 2 = 3); the appended nil is stored without one.
    RuntimeObjectArrayAppend(arr, o);
    RuntimeObjectArrayInsert(arr, 0, o);
    RuntimeObjectArrayAppend(arr, nullptr);
    EXPECT_EQ(o->refCount, 3);
    // The read hands back an extra reference, which unlockObject gives back before removal drops
    // one more.
    void* read = RuntimeDirectReadObjectArray(arr, 1);
    EXPECT_EQ(read, o);
    EXPECT_EQ(o->refCount, 4);
    rt::unlockObject(o);
    RuntimeObjectArrayRemove(arr, 0);
    EXPECT_EQ(o->refCount, 2);
    RuntimeDisposeObjectArray(arr);
    EXPECT_EQ(o->refCount, 1);
    rt::unlockObject(o);
}

TEST_F(ArraysTest, SortOrdersAscendingOverEveryLogicalElement) {
    rt::ArrayObject* ints = intArray({3, 1, 2, 1});
    RuntimeIntArraySort(ints);
    EXPECT_EQ(intContents(ints), (std::vector<int>{1, 1, 2, 3}));
    // Adding a dimension to an array that already stores values raises, and sorting a
    // two-dimensional array raises too.
    EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeArrayCreateAddIndex(ints, 0, 0); })) << "values stored already";
    RuntimeDisposeIntArray(ints);
    rt::ArrayObject* grid = arrayOf({{0, 1}, {0, 1}});
    EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeIntArraySort(grid); }));
    RuntimeDisposeIntArray(grid);

    rt::ArrayObject* negatives = arrayOf({{0, 5}});
    RuntimeDirectWriteIntArray(negatives, 0, INT32_MIN + 1);
    RuntimeDirectWriteIntArray(negatives, 1, 5);
    RuntimeDirectWriteIntArray(negatives, 2, -7);
    RuntimeIntArraySort(negatives);  // three unwritten zeros take part
    EXPECT_EQ(intContents(negatives), (std::vector<int>{INT32_MIN + 1, -7, 0, 0, 0, 5}));
    RuntimeDisposeIntArray(negatives);

    rt::ArrayObject* strings = arrayOf({{0, 5}});
    const char* words[] = {"pear", "Banana", "apple", "cherry"};
    for (int i = 0; i < 4; ++i) {
        // The local Str owns one reference released at the end of each iteration; the array keeps
        // its own.
        rt::Str s(words[i]);
        RuntimeDirectWriteStringArray(strings, i, s.get());
    }
    RuntimeStringArraySort(strings);
    std::vector<std::string> sorted;
    for (int i = 0; i <= 5; ++i) sorted.push_back(readString(strings, i));
    EXPECT_EQ(sorted, (std::vector<std::string>{"", "", "apple", "Banana", "cherry", "pear"}))
        << "unwritten elements first, then the locale order (not byte order)";
    RuntimeDisposeStringArray(strings);

    rt::ArrayObject* doubles = arrayOf({{0, -1}});
    // The NaN is appended second yet must end at index 5, with the duplicate 2.5s adjacent before
    // it.
    for (double d : std::initializer_list<double>{2.5, NAN, -1.0, 0.0, -INFINITY, 2.5})
        RuntimeDoubleArrayAppend(doubles, d);
    RuntimeDoubleArraySort(doubles);
    const double expected[] = {-INFINITY, -1.0, 0.0, 2.5, 2.5};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(RuntimeDirectReadDoubleArray(doubles, i), expected[i]) << i;
    EXPECT_TRUE(std::isnan(RuntimeDirectReadDoubleArray(doubles, 5))) << "NaN sorts last";
    RuntimeDisposeIntArray(doubles);

    rt::ArrayObject* singles = arrayOf({{0, -1}});
    for (double d : {1.5, -0.25, 3.0}) RuntimeSingleArrayAppend(singles, d);
    RuntimeSingleArraySort(singles);
    // -0.25 and 3.0 are exact in a float, so the widened reads compare equal to the double
    // literals.
    EXPECT_EQ(RuntimeDirectReadSingleArray(singles, 0), -0.25);
    EXPECT_EQ(RuntimeDirectReadSingleArray(singles, 2), 3.0);
    RuntimeDisposeIntArray(singles);
}

TEST_F(ArraysTest, SortMatchesAReferenceOnLargeAndRepetitiveData) {
    struct Case { const char* what; int n; int distinct; };
    for (Case c : {Case{"random", 20000, 1 << 30}, Case{"few values", 20000, 3}, Case{"all equal", 200000, 1},
                   Case{"short", 7, 100}}) {
        // The fixed seed makes each case repeat run to run; random() % distinct - distinct / 2
        // centres values on zero, e.g. distinct 3 gives only -1, 0 and 1, and distinct 1 gives
        // 200000 zeros.
        std::mt19937 random(42);
        std::vector<int> values(c.n);
        for (int& v : values) v = static_cast<int>(random() % c.distinct) - c.distinct / 2;
        rt::ArrayObject* arr = arrayOf({{0, c.n - 1}});
        for (int i = 0; i < c.n; ++i) RuntimeDirectWriteIntArray(arr, i, values[i]);
        RuntimeIntArraySort(arr);
        std::sort(values.begin(), values.end());
        EXPECT_EQ(intContents(arr), values) << c.what;
        RuntimeDisposeIntArray(arr);
    }
    // Already ascending and fully descending inputs are checked separately against the ascending
    // result.
    std::vector<int> ascending(5000), descending(5000);
    for (int i = 0; i < 5000; ++i) ascending[i] = i, descending[i] = 4999 - i;
    for (const auto& start : {ascending, descending}) {
        rt::ArrayObject* arr = intArray(start);
        RuntimeIntArraySort(arr);
        EXPECT_EQ(intContents(arr), ascending);
        RuntimeDisposeIntArray(arr);
    }
}

TEST_F(ArraysTest, TwoDimensionalAccessCreatesOnlyWrittenPaths) {
    rt::ArrayObject* arr = arrayOf({{0, 9}, {0, 9}});
    // The start call selects row 4 and the final call reads column 7; a read over a row that was
    // never created returns 0 and allocates nothing.
    RuntimeArrayStartReadAccess(arr, 4);
    EXPECT_EQ(RuntimeReadIntArray(arr, 7), 0);
    EXPECT_EQ(arr->vector.storage, nullptr) << "a read allocated";

    // Here each level stores exactly index + 1 entries (5 row pointers, 8 cells in the row),
    // unlike the sixteen-element step of direct writes.
    RuntimeArrayStartWriteAccess(arr, 4);
    RuntimeWriteIntArray(arr, 7, 47);
    ASSERT_EQ(arr->vector.count, 5);
    // Level 0 storage holds row pointers read at 4-byte steps, so row 4 sits at byte 16 and row 0
    // at byte 0.
    auto* row = *reinterpret_cast<rt::ElementVector**>(arr->vector.storage + 4 * 4);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->count, 8);
    EXPECT_EQ(*reinterpret_cast<rt::ElementVector**>(arr->vector.storage), nullptr) << "row 0 was never written";

    RuntimeArrayStartReadAccess(arr, 4);
    EXPECT_EQ(RuntimeReadIntArray(arr, 7), 47);
    RuntimeArrayStartReadAccess(arr, 3);
    EXPECT_EQ(RuntimeReadIntArray(arr, 7), 0);
    RuntimeDisposeIntArray(arr);
}

TEST_F(ArraysTest, IndexedAccessChecksEachIndexAgainstItsLevel) {
    // Three levels with bounds 2, 4 and 6; the string goes to path (1, 2, 3).
    rt::ArrayObject* arr = arrayOf({{0, 2}, {0, 4}, {0, 6}});
    StringValue* s = rt::strFromC("x");
    RuntimeArrayStartWriteAccess(arr, 1);
    RuntimeArrayAddWriteIndex(arr, 2);
    RuntimeWriteStringArray(arr, 3, s);

    using Op = void (*)(void*);
    struct Case { const char* what; Op op; bool raises; };
    // Int and Double reads over a path that does not exist return zero without checking the
    // remaining indices, while String and Object reads still check the final one; a wrong number
    // of indices or a final step with no start always raises.
    const Case cases[] = {
        {"first index past its bound", [](void* a) { RuntimeArrayStartReadAccess(a, 3); }, true},
        {"middle index past its bound", [](void* a) { RuntimeArrayStartReadAccess(a, 1); RuntimeArrayAddReadIndex(a, 5); }, true},
        {"final index past its bound", [](void* a) { RuntimeArrayStartReadAccess(a, 1); RuntimeArrayAddReadIndex(a, 2); RuntimeReadIntArray(a, 7); }, true},
        {"Int read over a missing path skips the final check", [](void* a) { RuntimeArrayStartReadAccess(a, 0); RuntimeArrayAddReadIndex(a, 0); RuntimeReadIntArray(a, 99); }, false},
        {"missing path skips the middle check", [](void* a) { RuntimeArrayStartReadAccess(a, 0); RuntimeArrayAddReadIndex(a, 99); RuntimeReadDoubleArray(a, 0); }, false},
        {"String read over a missing path checks", [](void* a) { RuntimeArrayStartReadAccess(a, 0); RuntimeArrayAddReadIndex(a, 0); RuntimeReadStringArray(a, 99); }, true},
        {"Object read over a missing path checks", [](void* a) { RuntimeArrayStartReadAccess(a, 0); RuntimeReadObjectArray(a, 99); }, true},
        {"write past the final bound", [](void* a) { RuntimeArrayStartWriteAccess(a, 0); RuntimeArrayAddWriteIndex(a, 0); RuntimeWriteIntArray(a, 7, 1); }, true},
        {"too few indices", [](void* a) { RuntimeArrayStartReadAccess(a, 1); RuntimeReadIntArray(a, 0); }, true},
        {"too many indices", [](void* a) { RuntimeArrayStartWriteAccess(a, 1); RuntimeArrayAddWriteIndex(a, 1); RuntimeArrayAddWriteIndex(a, 1); }, true},
        {"final step without a start", [](void* a) { RuntimeWriteIntArray(a, 0, 1); }, true},
    };
    for (const Case& c : cases) EXPECT_EQ(raisesOutOfBounds([&] { c.op(arr); }), c.raises) << c.what;

    RuntimeArrayStartReadAccess(arr, 1);
    RuntimeArrayAddReadIndex(arr, 2);
    rt::Str read = rt::Str::adopt(RuntimeReadStringArray(arr, 3));
    EXPECT_EQ(read.view(), "x");
    // s holds its own reference, the array's and the one adopted into read; dispose drops the
    // array's, and read releases its own at scope end.
    EXPECT_EQ(s->refCount, 3);
    RuntimeDisposeStringArray(arr);
    EXPECT_EQ(s->refCount, 2);
    rt::strUnlock(s);
}

TEST_F(ArraysTest, TwentyDimensionsAndNoMore) {
    rt::ArrayObject* arr = arrayOf({});
    // The upper bounds cycle through 2, 3 and 4 from a lower bound of 1; a twenty-first dimension
    // is refused.
    for (int d = 0; d < rt::kMaxArrayDimensions; ++d) RuntimeArrayCreateAddIndex(arr, 1, 2 + d % 3);  // bounds 1..3
    EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeArrayCreateAddIndex(arr, 0, 5); }));
    EXPECT_EQ(arr->dimensions, 20);

    // Builds a path of 19 indices (the start plus 18 added), each 1; the read or write call then
    // supplies the twentieth.
    auto path = [&](bool write, int last) {
        write ? RuntimeArrayStartWriteAccess(arr, 1) : RuntimeArrayStartReadAccess(arr, 1);
        for (int d = 1; d < 19; ++d) write ? RuntimeArrayAddWriteIndex(arr, 1) : RuntimeArrayAddReadIndex(arr, 1);
        (void)last;
    };
    path(true, 0);
    RuntimeWriteDoubleArray(arr, 1, 2.75);
    path(false, 0);
    EXPECT_EQ(RuntimeReadDoubleArray(arr, 1), 2.75);
    // Level 19 is the deepest; after its bound becomes 0 the 2.75 at index 1 is gone, index 0
    // reads 0.0 and index 1 now raises, while level 20 does not exist and raises.
    RuntimeRedimIntArrayLevel(arr, 19, 0);  // trims the one deepest vector
    path(false, 0);
    EXPECT_EQ(RuntimeReadDoubleArray(arr, 0), 0.0);
    path(false, 0);
    EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeReadDoubleArray(arr, 1); }));
    EXPECT_TRUE(raisesOutOfBounds([&] { RuntimeRedimIntArrayLevel(arr, 20, 0); }));
    RuntimeDisposeIntArray(arr);
}

TEST_F(ArraysTest, RedimOfALevelTrimsEveryVectorOfThatLevel) {
    StringValue* s = rt::strFromC("cell");
    rt::ArrayObject* arr = arrayOf({{0, 3}, {0, 9}});
    for (int row : {0, 2, 3}) {
        RuntimeArrayStartWriteAccess(arr, row);
        RuntimeWriteStringArray(arr, 8, s);
        RuntimeArrayStartWriteAccess(arr, row);
        RuntimeWriteStringArray(arr, 1, s);
    }
    // Rows 0, 2 and 3 each store s at columns 8 and 1: six references plus the test's own.
    EXPECT_EQ(s->refCount, 7);
    // A redim of level 1 applies to every existing row, dropping the three column-8 cells (7 - 3 =
    // 4).
    RuntimeRedimStringArrayLevel(arr, 1, 4);  // cells 8 of every row go
    EXPECT_EQ(s->refCount, 4);
    // Shrinking level 0 to bound 1 releases rows 2 and 3 together with their column-1 cells,
    // leaving row 0's cell and the test's reference.
    RuntimeRedimStringArrayLevel(arr, 0, 1);  // rows 2 and 3 go with their cells
    EXPECT_EQ(s->refCount, 2);
    EXPECT_EQ(arr->vector.count, 2);
    // Growing level 1 back to 9 does not restore the trimmed cell, so column 8 of row 0 reads
    // null.
    RuntimeRedimStringArrayLevel(arr, 1, 9);
    RuntimeArrayStartReadAccess(arr, 0);
    EXPECT_EQ(RuntimeReadStringArray(arr, 8), nullptr);
    // Bound -1 empties level 0, releasing the last row and its cell.
    RuntimeRedimStringArrayLevel(arr, 0, -1);
    EXPECT_EQ(s->refCount, 1);
    EXPECT_EQ(RuntimeUBound(arr), -1);
    RuntimeDisposeStringArray(arr);
    rt::strUnlock(s);
}

}  // namespace
