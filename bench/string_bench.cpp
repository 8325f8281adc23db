// Time of the string functions that walk a whole text, on 1 MB and on 4 MB:
// linear work shows a ratio near 4 (the target is at most 4.5). First, the
// cost of short string values: making, copying (a reference) and releasing
// one, against malloc, memcpy and free of the same bytes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "object/memory.h"
#include "object/reference_count.h"
#include "object/string_value.h"
#include "ratio_line.h"

extern "C" {
void RuntimeLockString(StringValue* s);
void RuntimeUnlockString(StringValue* s);
int StringInStr(int start, StringValue* s, StringValue* find);
StringValue* StringReplaceAll(StringValue* s, StringValue* find, StringValue* repl);
int StringCountFields(StringValue* s, StringValue* delim);
StringValue* StringNthField(StringValue* s, StringValue* delim, int n);
}

namespace {

double seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Fields of mixed case and length, so that the case-insensitive compare has
// near misses to reject; the text ends in a word found nowhere else.
rt::Str makeText(size_t bytes) {
    static const char* words[] = {"Alpha", "beta", "GAMMA", "delta-delta", "eps", "Zeta zeta zeta"};
    std::string text;
    text.reserve(bytes + 32);
    for (size_t i = 0; text.size() < bytes; ++i) text.append(words[i % 6]).append(",");
    text.append("Needle");
    return rt::Str(text);
}

// Best of several runs: the least disturbed by other work on the machine.
template <typename Work>
double timeOf(Work work) {
    double best = 1e30;
    for (int run = 0; run < 40; ++run) {
        double start = seconds();
        work();
        double elapsed = seconds() - start;
        if (elapsed < best) best = elapsed;
    }
    return best;
}

}  // namespace

int main() {
    rt::initGlobalLock();
    rt::Str small = makeText(1 << 20), large = makeText(4 << 20);
    rt::Str needle(std::string_view("NEEDLE")), comma(std::string_view(",")), twoSemicolons(std::string_view(";;"));
    volatile int sink = 0;

    struct Measure {
        const char* name;
        double (*run)(StringValue*, StringValue*, StringValue*, StringValue*, volatile int*);
    };
    const Measure measures[] = {
        // Not a runtime function: one pass over the bytes, to show what the
        // machine alone makes of 1 MB against 4 MB (4 MB leaves the second-level
        // cache; on a loaded machine long runs are preempted more often).
        {"byte scan (base)", [](StringValue* s, StringValue*, StringValue*, StringValue*, volatile int* sink) {
             return timeOf([&] {
                 int commas = 0;
                 for (char c : rt::strView(s)) commas += c == ',';
                 *sink = commas;
             });
         }},
        {"StringInStr", [](StringValue* s, StringValue* needle, StringValue*, StringValue*, volatile int* sink) {
             return timeOf([&] { *sink = StringInStr(1, s, needle); });
         }},
        {"StringReplaceAll", [](StringValue* s, StringValue*, StringValue* comma, StringValue* repl, volatile int* sink) {
             return timeOf([&] { rt::Str r = rt::Str::adopt(StringReplaceAll(s, comma, repl)); *sink = r.length(); });
         }},
        {"StringCountFields", [](StringValue* s, StringValue*, StringValue* comma, StringValue*, volatile int* sink) {
             return timeOf([&] { *sink = StringCountFields(s, comma); });
         }},
        {"StringNthField", [](StringValue* s, StringValue*, StringValue* comma, StringValue*, volatile int* sink) {
             int last = StringCountFields(s, comma);
             return timeOf([&] { rt::Str r = rt::Str::adopt(StringNthField(s, comma, last)); *sink = r.length(); });
         }},
    };

    // With the main thread alone, then after a Thread has started (counts
    // change by interlocked operations from then on).
    for (const char* phase : {"main thread alone", "threads started"}) {
        if (phase[0] == 't') rt::shareObjectsAcrossThreads();
        const int rounds = 1000000;
        static const char kShort[] = "short string";
        double values = timeOf([&] {
            for (int i = 0; i < rounds / 40; ++i) {
                StringValue* s = rt::strMake(kShort, sizeof kShort - 1);
                RuntimeLockString(s);
                sink = s->length;
                RuntimeUnlockString(s);
                RuntimeUnlockString(s);
            }
        });
        double plain = timeOf([&] {
            for (int i = 0; i < rounds / 40; ++i) {
                void* record = std::malloc(16);
                char* bytes = static_cast<char*>(std::malloc(sizeof kShort + 1));
                std::memcpy(bytes + 1, kShort, sizeof kShort);
                sink = bytes[2] + static_cast<int>(reinterpret_cast<uintptr_t>(record) & 1);
                std::free(bytes);
                std::free(record);
            }
        });
        std::printf("make+copy+release of a short string vs malloc+memcpy+free (%s): %.2f (%.1f ns per string)\n",
                    phase, values / plain, values / (rounds / 40) * 1e9);
        bench::printRatio(phase[0] == 'm' ? "string.short_value_vs_malloc" : "string.short_value_vs_malloc.threads",
                          values / plain, "-");
    }

    bool allLinear = true;
    std::printf("%-18s %10s %10s %7s\n", "function", "1 MB (ms)", "4 MB (ms)", "ratio");
    for (const auto& m : measures) {
        double t1 = m.run(small.get(), needle.get(), comma.get(), twoSemicolons.get(), &sink);
        double t4 = m.run(large.get(), needle.get(), comma.get(), twoSemicolons.get(), &sink);
        double ratio = t4 / t1;
        bool linear = ratio <= 4.5;
        if (m.name[0] != 'b') allLinear = allLinear && linear;  // the baseline is no verdict
        std::printf("%-18s %10.2f %10.2f %7.2f %s\n", m.name, t1 * 1000, t4 * 1000, ratio, linear ? "" : "(above 4.5)");
        if (m.name[0] != 'b') bench::printRatio("string." + std::string(m.name) + "_4mb_vs_1mb", ratio, "<=4.5");
    }
    std::printf("%s\n", allLinear ? "all linear" : "NOT linear");
    return allLinear ? 0 : 1;
}
