// Loading a large application image against only reading its bytes, and the
// small-block allocator against the C heap. Prints ratios from one run.
// A load is what the runtime does before calling the entry: read the four
// development files, digest them for crash reports, bind, relocate, find the
// entry. Loads and reads take turns (ABBA), 31 of each; the ratio is of the
// medians, and the fastest time of each step of a load is printed beside it.
//
// The image: 20,000 import records over the whole entry-point table (names in
// mixed letter case), 200,000 call sites in their fix-up chains, 50,000 data
// references from code, and 1 MB of relocation words.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "ratio_line.h"
#include "loader/crash_report.h"
#include "loader/entry_table.h"
#include "loader/image_loader.h"
#include "object/memory.h"

namespace {

constexpr int kRecords = 20000;
constexpr int kSitesPerRecord = 10;
constexpr int kDataReferences = 50000;
constexpr int kRelocationWordPairs = 262144;  // 2 words each: 1 MB
constexpr int kRounds = 31;  // loads and reads, each

void append32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) { std::memcpy(&v[at], &x, 4); }

struct GeneratedImage {
    std::vector<uint8_t> code, imports, data, relocations;
};

GeneratedImage generate() {
    GeneratedImage g;
    std::mt19937 random(20261212);
    const uint32_t sites = kRecords * kSitesPerRecord;
    // Call instructions 5 bytes apart; operands at 1, 6, 11, ...; then the data references.
    g.code.assign(sites * 5 + kDataReferences * 4 + 16, 0x90);
    uint32_t nextSite = 0;
    for (int r = 0; r < kRecords; ++r) {
        std::string name = rt::kEntryTable[r % rt::kFilledEntrySlots].name;
        for (char& c : name)
            if (random() & 1) c = static_cast<char>(isupper(static_cast<unsigned char>(c)) ? tolower(c) : toupper(c));
        uint32_t head = 1 + 5 * nextSite;
        for (int s = 0; s < kSitesPerRecord; ++s, ++nextSite) {
            uint32_t site = 1 + 5 * nextSite;
            g.code[site - 1] = 0xE8;
            put32(g.code, site, s + 1 < kSitesPerRecord ? site + 5 : 0);
        }
        g.imports.push_back(1);
        append32(g.imports, head);
        g.imports.push_back(static_cast<uint8_t>(name.size()));
        g.imports.insert(g.imports.end(), name.begin(), name.end());
    }
    uint32_t references = sites * 5;
    for (int i = 0; i < kDataReferences; ++i) {
        g.imports.push_back(2);
        append32(g.imports, references + 4 * i);
    }
    // Each pair: skip 4 bytes, relocate one word by the code or the data base.
    g.data.assign(kRelocationWordPairs * 8 + 8, 0);
    // The first data word is the entry: code offset 0, made an address by one run word.
    g.relocations = {0x00, 0x40};
    for (int i = 0; i < kRelocationWordPairs; ++i) {
        uint16_t skip = 0x8003, run = (i & 1) ? 0x4200 : 0x4000;
        g.relocations.push_back(skip & 0xFF);
        g.relocations.push_back(skip >> 8);
        g.relocations.push_back(run & 0xFF);
        g.relocations.push_back(run >> 8);
    }
    return g;
}

void writeWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
}

// The baseline: the same four files read whole into fresh buffers.
void readOnly() {
    for (const char* name : {"code1.dat", "code2.dat", "data1.dat", "data2.dat"}) {
        HANDLE f = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD size = GetFileSize(f, nullptr), got;
        void* buffer = HeapAlloc(GetProcessHeap(), 0, size);
        ReadFile(f, buffer, size, &got, nullptr);
        CloseHandle(f);
        HeapFree(GetProcessHeap(), 0, buffer);
    }
}

// The fastest time of each step over all loads, in seconds.
struct StepTimes {
    double read = 1e30, digest = 1e30, bind = 1e30, relocate = 1e30;
} steps;

void fail(const std::string& failure) {
    std::printf("load failed: %s\n", failure.c_str());
    std::exit(1);
}

void load() {
    rt::Image image;
    double t0 = bench::seconds();
    std::string failure = rt::readDevelopmentImage(image);
    if (!failure.empty()) fail(failure);
    double t1 = bench::seconds();
    rt::noteImageIdentity(image, false);
    double t2 = bench::seconds();
    failure = rt::bindImports(image, &rt::resolveEntryPoint);
    if (!failure.empty()) fail(failure);
    double t3 = bench::seconds();
    failure = rt::applyRelocations(image);
    void (*entry)() = nullptr;
    if (failure.empty()) failure = rt::findEntry(image, &entry);
    if (!failure.empty()) fail(failure);
    double t4 = bench::seconds();
    steps.read = std::min(steps.read, t1 - t0);
    steps.digest = std::min(steps.digest, t2 - t1);
    steps.bind = std::min(steps.bind, t3 - t2);
    steps.relocate = std::min(steps.relocate, t4 - t3);
    rt::releaseImage(image);
}

void allocatorBenchmark() {
    constexpr int kBlocks = 200000;
    std::vector<void*> blocks(kBlocks);
    double ours = bench::bestOf(5, [&] {
        for (int round = 0; round < 5; ++round) {
            for (auto& b : blocks) b = rt::memAllocate(16);
            for (auto* b : blocks) rt::memFree(b, 16);
        }
    });
    double heap = bench::bestOf(5, [&] {
        for (int round = 0; round < 5; ++round) {
            for (auto& b : blocks) b = std::malloc(16);
            for (auto* b : blocks) std::free(b);
        }
    });
    std::printf("allocate+free 1,000,000 x 16 bytes: small-block %.1f ms, C heap %.1f ms\n", ours * 1e3, heap * 1e3);
    std::printf("ratio C heap / small-block allocator: %.2fx (target: at least 3x)\n", heap / ours);
    bench::printRatio("loader.c_heap_vs_small_block", heap / ours, ">=3");
}

}  // namespace

int main() {
    rt::initGlobalLock();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string folder = std::string(temp) + "loader_bench";
    CreateDirectoryA(folder.c_str(), nullptr);
    SetCurrentDirectoryA(folder.c_str());
    GeneratedImage g = generate();
    writeWhole("code1.dat", g.code);
    writeWhole("code2.dat", g.imports);
    writeWhole("data1.dat", g.data);
    writeWhole("data2.dat", g.relocations);
    std::printf("image: %d import records, %d chain sites, %d data references, %zu bytes of relocation words\n",
                kRecords, kRecords * kSitesPerRecord, kDataReferences, g.relocations.size());
    load();  // warm the file cache and the entry-name index
    std::vector<double> reads, loads;
    for (int round = 0; round < kRounds; ++round) {
        bool readFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == readFirst) reads.push_back(bench::timed(readOnly));
            else loads.push_back(bench::timed(load));
        }
    }
    double read = bench::median(reads), loaded = bench::median(loads);
    std::printf("read only %.1f ms (fastest %.1f), load %.1f ms (fastest %.1f): medians of %d, taking turns\n",
                read * 1e3, *std::min_element(reads.begin(), reads.end()) * 1e3, loaded * 1e3,
                *std::min_element(loads.begin(), loads.end()) * 1e3, kRounds);
    std::printf("fastest steps of a load: read %.2f ms, digest %.2f, bind %.2f, relocate and find the entry %.2f\n",
                steps.read * 1e3, steps.digest * 1e3, steps.bind * 1e3, steps.relocate * 1e3);
    std::printf("ratio load / read: %.2fx (target: at most 1.2x)\n", loaded / read);
    bench::printRatio("loader.load_vs_read", loaded / read, "<=1.2");
    allocatorBenchmark();
    if (!getenv("KEEP")) for (const char* name : {"code1.dat", "code2.dat", "data1.dat", "data2.dat"}) DeleteFileA(name);
    return 0;
}
