// Sorting one-dimensional arrays in place, ascending.
//
// A quicksort on the middle element as pivot, with an explicit list of
// pending ranges and a simple sort for short ranges. The partition stops on
// elements equal to the pivot from both sides, so that runs of equal values
// (an array of unwritten zeros, say) split evenly instead of degrading to
// quadratic time; a range that keeps splitting badly is finished by heap sort.
// Equal elements end up in no particular order.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "library/element_vector.h"
#include "library/string_functions.h"

namespace rt {
namespace {

constexpr int32_t kShortRange = 16;

template <typename T, typename Less>
void insertionSort(T* a, int32_t lo, int32_t hi, Less less) {
    for (int32_t i = lo + 1; i <= hi; ++i) {
        T value = a[i];
        int32_t j = i;
        for (; j > lo && less(value, a[j - 1]); --j) a[j] = a[j - 1];
        a[j] = value;
    }
}

template <typename T, typename Less>
void quickSort(T* a, int32_t count, Less less) {
    struct Range { int32_t lo, hi, depthLeft; };
    int32_t depth = 0;
    for (int32_t n = count; n > 1; n >>= 1) depth += 2;
    std::vector<Range> pending;
    pending.push_back({0, count - 1, depth});
    while (!pending.empty()) {
        Range r = pending.back();
        pending.pop_back();
        while (r.hi - r.lo >= kShortRange) {
            if (r.depthLeft-- == 0) {
                std::make_heap(a + r.lo, a + r.hi + 1, less);
                std::sort_heap(a + r.lo, a + r.hi + 1, less);
                r.hi = r.lo;
                break;
            }
            T pivot = a[r.lo + (r.hi - r.lo) / 2];
            int32_t i = r.lo, j = r.hi;
            while (i <= j) {
                while (less(a[i], pivot)) ++i;
                while (less(pivot, a[j])) --j;
                if (i <= j) std::swap(a[i++], a[j--]);
            }
            // Keep the larger part pending and go on with the smaller one, so
            // that the pending list stays logarithmic.
            if (j - r.lo < r.hi - i) {
                pending.push_back({i, r.hi, r.depthLeft});
                r.hi = j;
            } else {
                pending.push_back({r.lo, j, r.depthLeft});
                r.lo = i;
            }
        }
        if (r.hi > r.lo) insertionSort(a, r.lo, r.hi, less);
    }
}

// NaN has no numeric order: it sorts after every number so that the order
// stays consistent.
template <typename F>
bool numericLess(F a, F b) {
    return a < b || (std::isnan(b) && !std::isnan(a));
}

// The user's locale order, case-sensitive, as StrComp in a non-zero mode.
bool localeLess(StringValue* a, StringValue* b) { return stringCompare(strView(a), strView(b), 1) < 0; }

}  // namespace

bool arraySortVector(ElementVector& v, ElementKind kind) {
    if (v.count < 2) return true;
    switch (kind) {
    case ElementKind::Int:
        quickSort(reinterpret_cast<int32_t*>(v.storage), v.count, [](int32_t a, int32_t b) { return a < b; });
        return true;
    case ElementKind::Single:
        quickSort(reinterpret_cast<float*>(v.storage), v.count, numericLess<float>);
        return true;
    case ElementKind::Double:
        quickSort(reinterpret_cast<double*>(v.storage), v.count, numericLess<double>);
        return true;
    case ElementKind::String:
        quickSort(reinterpret_cast<StringValue**>(v.storage), v.count, localeLess);
        return true;
    case ElementKind::Object:
        return false;
    }
    return false;
}

}  // namespace rt
