// Stream speed, as ratios against plain ReadFile/WriteFile moving the same
// bytes in the same calls a program without the runtime would make:
//  - a 50 MB text file read line by line (TextInputStreamReadLine) and written
//    back line by line (TextOutputStreamWriteLine), vs ReadFile in 1024-byte
//    blocks split at line ends and one WriteFile per line;
//  - 10 million 32-bit values written and read (BinaryStreamWriteLong and
//    BinaryStreamReadLong, big-endian), vs one 4-byte WriteFile or ReadFile
//    and a byte swap per value, and vs 64 KB WriteFile/ReadFile calls with a
//    byte swap per value (the target: at most 1.2 times that). Printed
//    beside them: a loop of empty calls, one per value, the least that a
//    call per value costs whatever the stream does. The three take turns, 9
//    runs each; the ratios are of the medians.
// Also printed: the text baseline with 64 KB blocks, for scale.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "ratio_line.h"
#include "io/binary_stream.h"
#include "io/folder_item.h"
#include "io/folder_item_entry_points.h"
#include "io/text_streams.h"
#include "loader/layer_assembly.h"
#include "object/class_registry.h"
#include "object/memory.h"
#include "object/object.h"

namespace {

volatile uint32_t sink;

HANDLE openRead(const std::string& p) {
    return CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}
HANDLE openWrite(const std::string& p) {
    return CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
}

void makeTextFile(const std::string& p, size_t bytes) {
    HANDLE h = openWrite(p);
    std::string chunk;
    uint32_t seed = 12345;
    while (chunk.size() < (1u << 20)) {
        seed = seed * 1103515245u + 12345u;
        size_t n = 10 + (seed >> 16) % 110;
        for (size_t i = 0; i < n; ++i) chunk += static_cast<char>('a' + (seed >> (i % 24)) % 26);
        chunk += "\r\n";
    }
    DWORD put;
    for (size_t written = 0; written < bytes; written += chunk.size())
        WriteFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &put, nullptr);
    CloseHandle(h);
}

// ReadFile in blocks, split at CR LF, one WriteFile per line.
void plainLineCopy(const std::string& from, const std::string& to, DWORD block) {
    HANDLE in = openRead(from), out = openWrite(to);
    std::vector<char> buffer(block);
    std::string line;
    DWORD got, put;
    while (ReadFile(in, buffer.data(), block, &got, nullptr) && got > 0) {
        const char* p = buffer.data();
        const char* end = p + got;
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
            if (!lf) {
                line.append(p, end);
                break;
            }
            line.append(p, lf + 1);
            WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &put, nullptr);
            line.clear();
            p = lf + 1;
        }
    }
    CloseHandle(in);
    CloseHandle(out);
}

void streamLineCopy(const std::string& from, const std::string& to) {
    rt::ObjRef src(rt::ObjRef::adopt(rt::newFolderItem(from)));
    rt::ObjRef dst(rt::ObjRef::adopt(rt::newFolderItem(to)));
    rt::ObjRef in(rt::ObjRef::adopt(FolderItemOpenTextFile(src.get())));
    rt::ObjRef out(rt::ObjRef::adopt(FolderItemCreateTextFile(dst.get())));
    while (!TextInputStreamEOF(in.get(), 0)) {
        StringValue* line = TextInputStreamReadLine(in.get());
        TextOutputStreamWriteLine(out.get(), line);
        rt::strUnlock(line);
    }
}

void plainLongs(const std::string& p, int count) {
    HANDLE out = openWrite(p);
    DWORD n;
    for (int i = 0; i < count; ++i) {
        uint32_t v = __builtin_bswap32(static_cast<uint32_t>(i));
        WriteFile(out, &v, 4, &n, nullptr);
    }
    CloseHandle(out);
    HANDLE in = openRead(p);
    for (int i = 0; i < count; ++i) {
        uint32_t v;
        ReadFile(in, &v, 4, &n, nullptr);
        sink = __builtin_bswap32(v);
    }
    CloseHandle(in);
}

void plainLongsBlocked(const std::string& p, int count) {
    HANDLE out = openWrite(p);
    std::vector<uint32_t> block(16384);
    DWORD n;
    for (int i = 0; i < count; i += 16384) {
        for (int j = 0; j < 16384; ++j) block[j] = __builtin_bswap32(static_cast<uint32_t>(i + j));
        WriteFile(out, block.data(), 65536, &n, nullptr);
    }
    CloseHandle(out);
    HANDLE in = openRead(p);
    for (int i = 0; i < count; i += 16384) {
        ReadFile(in, block.data(), 65536, &n, nullptr);
        for (int j = 0; j < 16384; ++j) sink = __builtin_bswap32(block[j]);
    }
    CloseHandle(in);
}

void streamLongs(const std::string& p, int count) {
    rt::ObjRef f(rt::ObjRef::adopt(rt::newFolderItem(p)));
    rt::ObjRef s(rt::ObjRef::adopt(FolderItemCreateBinaryFile(f.get(), nullptr)));
    for (int i = 0; i < count; ++i) BinaryStreamWriteLong(s.get(), i);
    BinaryStreamSetPosition(s.get(), 0, 0);
    for (int i = 0; i < count; ++i) sink = BinaryStreamReadLong(s.get());
}

// Stands for an entry point that does nothing: the call and the loop around it.
__attribute__((noinline)) void emptyCall(ObjectInstance* stream, int32_t value) {
    asm volatile("" ::"r"(stream), "r"(value));
}

void emptyCalls(int count) {
    for (int i = 0; i < count; ++i) emptyCall(nullptr, i);
    for (int i = 0; i < count; ++i) emptyCall(nullptr, i);
}

}  // namespace

int main() {
    rt::initGlobalLock();
    rt::assembleRuntimeLayers();
    rt::buildBuiltInClasses();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string base = std::string(temp) + "file_bench_" + std::to_string(GetCurrentProcessId());
    std::string text = base + "_in.txt", copy = base + "_out.txt", longs = base + "_longs.bin";

    makeTextFile(text, 50u << 20);
    double streams = bench::bestOf(3, [&] { streamLineCopy(text, copy); });
    double plain = bench::bestOf(3, [&] { plainLineCopy(text, copy, 1024); });
    double bulk = bench::bestOf(3, [&] { plainLineCopy(text, copy, 65536); });
    std::printf("50 MB text, line by line read and written back: %.2fs; vs ReadFile/WriteFile per block and line: %.2f"
                " (64 KB blocks: %.2f)\n", streams, streams / plain, streams / bulk);
    bench::printRatio("file.text_lines_vs_plain_lines", streams / plain, "<=2");

    const int count = 10000000;
    // The stream, the blocks and the empty calls take turns, each round in
    // another order.
    std::vector<double> binary, blockedBinary, callTimes;
    for (int round = 0; round < 9; ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            switch ((round + turn) % 3) {
                case 0: binary.push_back(bench::timed([&] { streamLongs(longs, count); })); break;
                case 1: blockedBinary.push_back(bench::timed([&] { plainLongsBlocked(longs, count); })); break;
                default: callTimes.push_back(bench::timed([&] { emptyCalls(count); })); break;
            }
        }
    }
    // One call per value costs seconds a run: one run of it.
    double plainBinary = bench::timed([&] { plainLongs(longs, count); });
    double stream = bench::median(binary), blocked = bench::median(blockedBinary), calls = bench::median(callTimes);
    std::printf("10M 32-bit values written and read: %.3fs, 64 KB blocks %.3fs (medians of 9, taking turns; fastest"
                " %.3f and %.3f); 2 x 10M empty calls alone %.3fs\n",
                stream, blocked, *std::min_element(binary.begin(), binary.end()),
                *std::min_element(blockedBinary.begin(), blockedBinary.end()), calls);
    std::printf("  vs 4-byte WriteFile/ReadFile: %.3f; vs 64 KB blocks: %.2f (target: at most 1.2; the empty calls"
                " alone would make it %.2f)\n", stream / plainBinary, stream / blocked, (blocked + calls) / blocked);
    bench::printRatio("file.binary_stream_vs_64k_blocks", stream / blocked, "<=1.2");

    DeleteFileA(text.c_str());
    DeleteFileA(copy.c_str());
    DeleteFileA(longs.c_str());
    return 0;
}
