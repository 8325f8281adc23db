// What the call trace costs, off and on, as ratios against the binding the
// loader made before the trace existed (straight to the routines), in one run:
//  - lock+unlock of an object through an image's bound call sites (the
//    cheapest entry points, so the largest share any per-call cost could take),
//    and what a ring of the last calls kept in every run would cost there;
//  - binding 200,000 call sites of 20,000 import records.
// "Off" is what an untraced run gets (RUNTIME_TRACE_CALLS unset); "on" binds
// the thunks and writes the trace into a temporary file. Each pair of
// variants takes turns (ABBA); a ratio is the median of the turns' ratios.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "ratio_line.h"
#include "loader/call_trace.h"
#include "loader/entry_table.h"
#include "loader/image_loader.h"
#include "object/class_record.h"
#include "object/memory.h"
#include "object/object.h"

// The alternative the runtime does not take, measured to show why: a ring
// of the last 64 calls kept always, by the cheapest thunk there is (slot and
// three argument words stored, then a jump to the routine, no frame).
extern "C" {
void* benchRingRoutines[rt::kEntrySlotCount];
uint32_t benchRing[64 * 4];
uint32_t benchRingNext;
void benchRingCommon();
}
__asm__(".text\n"
        ".globl _benchRingCommon\n"
        "_benchRingCommon:\n"
        "  movl _benchRingNext, %ecx\n"
        "  incl %ecx\n"
        "  movl %ecx, _benchRingNext\n"
        "  andl $63, %ecx\n"
        "  shll $4, %ecx\n"
        "  movl %eax, _benchRing(%ecx)\n"
        "  movl 4(%esp), %edx\n"
        "  movl %edx, _benchRing+4(%ecx)\n"
        "  movl 8(%esp), %edx\n"
        "  movl %edx, _benchRing+8(%ecx)\n"
        "  movl 12(%esp), %edx\n"
        "  movl %edx, _benchRing+12(%ecx)\n"
        "  jmp *_benchRingRoutines(,%eax,4)\n");

namespace {

uint8_t* ringThunks = nullptr;

void* resolveRingThunk(const char* name) {
    const int slot = rt::findEntrySlot(name);
    if (slot < 0) return nullptr;
    if (!ringThunks) {
        ringThunks = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, rt::kEntrySlotCount * 16, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
        const auto common = reinterpret_cast<uint32_t>(&benchRingCommon);
        for (int i = 0; i < rt::kEntrySlotCount; ++i) {
            uint8_t* t = ringThunks + 16 * i;
            const uint32_t displacement = common - (reinterpret_cast<uint32_t>(t) + 10);
            t[0] = 0xB8;  // mov eax, slot
            std::memcpy(t + 1, &i, 4);
            t[5] = 0xE9;  // jmp benchRingCommon
            std::memcpy(t + 6, &displacement, 4);
            benchRingRoutines[i] = rt::kEntryTable[i].routine;
        }
    }
    return ringThunks + 16 * slot;
}

void append32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

void importRecord(std::vector<uint8_t>& imports, uint32_t head, const std::string& name) {
    imports.push_back(1);
    append32(imports, head);
    imports.push_back(static_cast<uint8_t>(name.size()));
    imports.insert(imports.end(), name.begin(), name.end());
}

// Image code of one routine, void loop(object, count): count times
// RuntimeLockObject(object) and RuntimeUnlockObject(object), each a relative
// call through a site the loader binds.
struct LoopImage {
    std::vector<uint8_t> code, imports;
    LoopImage() {
        const uint8_t prologue[] = {0x55, 0x89, 0xE5, 0x53, 0x8B, 0x5D, 0x0C};  // push ebp; mov ebp,esp; push ebx; mov ebx,[ebp+12]
        code.assign(prologue, prologue + sizeof prologue);
        const size_t loop = code.size();
        uint32_t sites[2];
        for (uint32_t& site : sites) {
            const uint8_t push[] = {0xFF, 0x75, 0x08};  // push dword [ebp+8]
            code.insert(code.end(), push, push + 3);
            code.push_back(0xE8);  // call: the chain's only site, its link 0
            site = static_cast<uint32_t>(code.size());
            append32(code, 0);
            const uint8_t pop[] = {0x83, 0xC4, 0x04};  // add esp,4
            code.insert(code.end(), pop, pop + 3);
        }
        code.push_back(0x4B);  // dec ebx
        code.push_back(0x75);  // jnz loop
        code.push_back(static_cast<uint8_t>(loop - (code.size() + 1)));
        const uint8_t epilogue[] = {0x5B, 0x5D, 0xC3};  // pop ebx; pop ebp; ret
        code.insert(code.end(), epilogue, epilogue + sizeof epilogue);
        importRecord(imports, sites[0], "RuntimeLockObject");
        importRecord(imports, sites[1], "RuntimeUnlockObject");
    }
};

// The loader benchmark's large image: 20,000 records over the whole table,
// 10 sites each.
struct LargeImage {
    std::vector<uint8_t> code, imports;
    LargeImage() {
        constexpr uint32_t kRecords = 20000, kSites = 10;
        code.assign(kRecords * kSites * 5 + 16, 0x90);
        uint32_t next = 0;
        for (uint32_t r = 0; r < kRecords; ++r) {
            const uint32_t head = 1 + 5 * next;
            for (uint32_t s = 0; s < kSites; ++s, ++next) {
                const uint32_t site = 1 + 5 * next;
                code[site - 1] = 0xE8;
                const uint32_t link = s + 1 < kSites ? site + 5 : 0;
                std::memcpy(&code[site], &link, 4);
            }
            importRecord(imports, head, rt::kEntryTable[r % rt::kFilledEntrySlots].name);
        }
    }
};

// The code copied into fresh memory and bound with the resolver.
rt::Image bindCopy(const std::vector<uint8_t>& code, std::vector<uint8_t>& imports, rt::EntryResolver resolver,
               double* seconds = nullptr) {
    rt::Image image;
    image.code.length = static_cast<uint32_t>(code.size());
    image.code.bytes = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, code.size(), MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    std::memcpy(image.code.bytes, code.data(), code.size());
    image.imports.bytes = imports.data();
    image.imports.length = static_cast<uint32_t>(imports.size());
    const double start = bench::seconds();
    const std::string failure = rt::bindImports(image, resolver);
    if (seconds) *seconds = bench::seconds() - start;
    if (!failure.empty()) {
        std::printf("binding failed: %s\n", failure.c_str());
        std::exit(1);
    }
    return image;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Medians of a and b over `rounds` turns, in the order a b b a a b ...,
// and the median of the ratios b / a of each turn (a machine busy with other
// work slows both runs of a turn alike).
double abba(int rounds, const std::function<double()>& a, const std::function<double()>& b, double& ma, double& mb) {
    std::vector<double> as, bs, ratios;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            as.push_back(a());
            bs.push_back(b());
        } else {
            bs.push_back(b());
            as.push_back(a());
        }
        ratios.push_back(bs.back() / as.back());
    }
    ma = median(as);
    mb = median(bs);
    return median(ratios);
}

}  // namespace

int main() {
    rt::initGlobalLock();
    SetEnvironmentVariableA(rt::kTraceCallsVariable, nullptr);
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    const std::string tracePath = std::string(folder) + "call_trace_bench.txt";

    LoopImage loopImage;
    LargeImage largeImage;
    // Bound before tracing starts, as an untraced run binds.
    const rt::EntryResolver offResolver = rt::entryResolverForThisRun();
    rt::Image baselineLoop = bindCopy(loopImage.code, loopImage.imports, &rt::resolveEntryPoint);
    rt::Image offLoop = bindCopy(loopImage.code, loopImage.imports, offResolver);
    rt::Image ringLoop = bindCopy(loopImage.code, loopImage.imports, &resolveRingThunk);
    if (!rt::startCallTrace(tracePath.c_str())) {
        std::printf("the trace file %s cannot be created\n", tracePath.c_str());
        return 1;
    }
    rt::Image onLoop = bindCopy(loopImage.code, loopImage.imports, &rt::resolveTracedEntryPoint);

    ClassRecord* cls = rt::newClassRecord("Traced", 24);
    ObjectInstance* object = rt::newObject(cls);
    using Loop = void (*)(ObjectInstance*, int);
    auto pairs = [object](const rt::Image& image, int count) {
        const Loop loop = reinterpret_cast<Loop>(image.code.bytes);
        const double start = bench::seconds();
        loop(object, count);
        return (bench::seconds() - start) / count;
    };
    constexpr int kPairs = 200000, kTracedPairs = 10000;
    pairs(baselineLoop, kPairs);  // warm
    double base = 0, off = 0, base2 = 0, on = 0;
    const double offRatio =
        abba(60, [&] { return pairs(baselineLoop, kPairs); }, [&] { return pairs(offLoop, kPairs); }, base, off);
    double base3 = 0, ring = 0;
    const double ringRatio =
        abba(60, [&] { return pairs(baselineLoop, kPairs); }, [&] { return pairs(ringLoop, kPairs); }, base3, ring);
    const double onRatio =
        abba(8, [&] { return pairs(baselineLoop, kPairs); }, [&] { return pairs(onLoop, kTracedPairs); }, base2, on);
    std::printf("lock+unlock through an image's call sites, ns per pair (medians of 60 and 8 turns): "
                "bound to the routines %.2f, trace off %.2f, trace on %.0f (against %.2f)\n",
                base * 1e9, off * 1e9, on * 1e9, base2 * 1e9);
    std::printf("ratio trace off / bound to the routines (median of the turns): %.3fx (target: at most 1.01x)\n",
                offRatio);
    std::printf("ratio trace on / bound to the routines: %.0fx (the trace written to a file)\n", onRatio);
    std::printf("ratio of an always-kept ring of the last calls (not done) / bound to the routines: %.3fx "
                "(%.2f ns per pair against %.2f)\n",
                ringRatio, ring * 1e9, base3 * 1e9);
    bench::printRatio("call_trace.object_calls_off_vs_untraced", offRatio, "<=1.01");
    bench::printRatio("call_trace.object_calls_on_vs_untraced", onRatio, "-");
    bench::printRatio("call_trace.object_calls_ring_only_vs_untraced", ringRatio, "-");

    auto bindTime = [&largeImage](rt::EntryResolver resolver) {
        double seconds = 0;
        rt::Image image = bindCopy(largeImage.code, largeImage.imports, resolver, &seconds);
        VirtualFree(image.code.bytes, 0, MEM_RELEASE);
        return seconds;
    };
    bindTime(&rt::resolveEntryPoint);  // warm the entry-name index
    double bindBase = 0, bindOff = 0, bindBase2 = 0, bindOn = 0;
    std::printf("an untraced run binds with the resolver used before the trace existed: %s\n",
                offResolver == &rt::resolveEntryPoint ? "yes" : "no");
    const double bindOffRatio = abba(
        100, [&] { return bindTime(&rt::resolveEntryPoint); }, [&] { return bindTime(offResolver); }, bindBase, bindOff);
    const double bindOnRatio =
        abba(100, [&] { return bindTime(&rt::resolveEntryPoint); },
             [&] { return bindTime(&rt::resolveTracedEntryPoint); }, bindBase2, bindOn);
    std::printf("binding 200,000 call sites of 20,000 records, ms (medians of 100 turns): bound to the "
                "routines %.2f, trace off %.2f, trace on %.2f (against %.2f)\n",
                bindBase * 1e3, bindOff * 1e3, bindOn * 1e3, bindBase2 * 1e3);
    std::printf("ratio trace off / bound to the routines (median of the turns): %.3fx (target: at most 1.01x); "
                "trace on: %.3fx\n",
                bindOffRatio, bindOnRatio);
    bench::printRatio("call_trace.binding_off_vs_untraced", bindOffRatio, "<=1.01");
    bench::printRatio("call_trace.binding_on_vs_untraced", bindOnRatio, "-");

    rt::unlockObject(object);
    rt::flushCallTrace();
    for (rt::Image* image : {&baselineLoop, &offLoop, &ringLoop, &onLoop}) VirtualFree(image->code.bytes, 0, MEM_RELEASE);
    return 0;
}
