// Array sorting speed, as ratios against std::sort on the same data (the
// target is 1.5 or less): a 1,000,000-element Int array of random values and a
// 200,000-element String array of random words, both sorted through their
// entry points; the baseline sorts a plain copy with the same comparison.
// Each side keeps its best of five rounds: the machine is shared.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "ratio_line.h"
#include "library/array_entry_points.h"
#include "library/array_object.h"
#include "object/memory.h"
#include "object/string_value.h"

namespace {

// The arrays must be refilled between runs, outside the timing.
template <typename F>
double timed(F&& f) {
    double start = bench::seconds();
    f();
    return bench::seconds() - start;
}

bool localeLess(StringValue* a, StringValue* b) {
    return CompareStringA(LOCALE_USER_DEFAULT, 0, rt::strCView(a), rt::strLength(a), rt::strCView(b), rt::strLength(b)) ==
           CSTR_LESS_THAN;
}

constexpr int kRounds = 5;

void* arrayOfSize(int n) {
    void* arr = RuntimeCreateArray();
    RuntimeArrayCreateAddIndex(arr, 0, n - 1);
    return arr;
}

}  // namespace

int main() {
    rt::initGlobalLock();
    std::mt19937 random(20240601);

    const int ints = 1000000;
    std::vector<int32_t> values(ints);
    for (int32_t& v : values) v = static_cast<int32_t>(random());
    void* intArray = arrayOfSize(ints);
    double ours = 1e9, reference = 1e9;
    std::vector<int32_t> sorted;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < ints; ++i) RuntimeDirectWriteIntArray(intArray, i, values[i]);
        ours = std::min(ours, timed([&] { RuntimeIntArraySort(intArray); }));
        sorted = values;
        reference = std::min(reference, timed([&] { std::sort(sorted.begin(), sorted.end()); }));
    }
    values = sorted;
    bool same = true;
    for (int i = 0; i < ints && same; ++i) same = RuntimeDirectReadIntArray(intArray, i) == values[i];
    std::printf("sort of %d Int elements vs std::sort: %.2f%s\n", ints, ours / reference, same ? "" : " (ORDER DIFFERS)");
    bench::printRatio("array.int_sort_vs_std_sort", ours / reference, "<=1.5");
    RuntimeDisposeIntArray(intArray);

    const int strings = 200000;
    std::vector<StringValue*> words(strings);
    for (StringValue*& w : words) {
        std::string text(3 + random() % 10, ' ');
        for (char& c : text) c = static_cast<char>((random() % 2 ? 'a' : 'A') + random() % 26);
        w = rt::strFromView(text);
    }
    void* stringArray = arrayOfSize(strings);
    ours = reference = 1e9;
    std::vector<StringValue*> sortedWords;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < strings; ++i) RuntimeDirectWriteStringArray(stringArray, i, words[i]);
        ours = std::min(ours, timed([&] { RuntimeStringArraySort(stringArray); }));
        sortedWords = words;
        reference = std::min(reference, timed([&] { std::sort(sortedWords.begin(), sortedWords.end(), localeLess); }));
    }
    same = true;
    for (int i = 0; i < strings && same; ++i) {
        StringValue* s = RuntimeDirectReadStringArray(stringArray, i);
        same = !localeLess(s, sortedWords[i]) && !localeLess(sortedWords[i], s);
        rt::strUnlock(s);
    }
    std::printf("sort of %d String elements vs std::sort: %.2f%s\n", strings, ours / reference, same ? "" : " (ORDER DIFFERS)");
    bench::printRatio("array.string_sort_vs_std_sort", ours / reference, "<=1.5");
    RuntimeDisposeStringArray(stringArray);
    for (StringValue* w : words) rt::strUnlock(w);
    return 0;
}
