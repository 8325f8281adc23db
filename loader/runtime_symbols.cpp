// See runtime_symbols.h. The PE file keeps the COFF symbol table behind its
// sections: 18-byte records (name, section-relative value, section number,
// type, storage class, count of auxiliary records that follow), then the
// string table of long names, whose first word is its own length.
#include "loader/runtime_symbols.h"

#include <windows.h>

#include <cstring>

namespace rt {
namespace {

// Every COFF symbol record, auxiliary ones included, is 18 bytes.
constexpr uint32_t kSymbolSize = 18;
constexpr uint16_t kFunctionType = 0x20;  // derived type "function" in the type's high byte
constexpr int kMaxSections = 96;

// Built byte by byte so the read is independent of alignment; the top byte is widened first so
// shifting it by 24 cannot overflow an int.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// With got, a short read still succeeds and reports its count; without it only a full read counts.
bool readAt(HANDLE f, uint32_t offset, void* buffer, DWORD length, DWORD* got = nullptr) {
    if (SetFilePointer(f, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    DWORD n = 0;
    if (!ReadFile(f, buffer, length, &n, nullptr)) return false;
    if (got) {
        *got = n;
        return true;
    }
    return n == length;
}

class NameWriter {
public:
    // The terminator is written at once, so out is an empty string even when nothing is put.
    NameWriter(char* out, size_t size) : out_(out), size_(size) { out_[0] = 0; }
    void put(const char* p, size_t n) {
        while (n-- && used_ + 1 < size_) out_[used_++] = *p++;
        out_[used_] = 0;
    }
    void put(const char* p) { put(p, std::strlen(p)); }
    size_t used() const { return used_; }

private:
    char* out_;
    size_t size_;
    size_t used_ = 0;
};

// Reads "<length><identifier>"; false when p does not start with one.
bool sourceName(const char*& p, const char*& name, size_t& length) {
    // Parses the decimal length: "4Main3run" gives name "Main", length 4, and leaves p at "3run".
    // A zero length, or one longer than the text that remains, fails.
    if (*p < '0' || *p > '9') return false;
    size_t n = 0;
    while (*p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
    if (n == 0 || std::strlen(p) < n) return false;
    name = p;
    length = n;
    p += n;
    return true;
}

void putComponent(NameWriter& w, const char* name, size_t length) {
    // Anonymous-namespace components, which begin with "_GLOBAL__N", are shown as "(anonymous)".
    if (length >= 10 && std::strncmp(name, "_GLOBAL__N", 10) == 0)
        w.put("(anonymous)");
    else
        w.put(name, length);
}

}  // namespace

// Produces a readable name from a linker name: "__ZN3App4openEv" loses the COFF underscore, then
// the nested name N...E gives "App::open"; the parameters after E are not shown.
void demangleRoutineName(const char* linkerName, char* out, size_t size) {
    NameWriter w(out, size);
    const char* p = linkerName;
    if (*p == '_') ++p;  // the COFF prefix of every C-level name
    // Any name that is not in the "_Z" form is copied as it stands.
    if (std::strncmp(p, "_Z", 2) != 0) {
        w.put(p);
        return;
    }
    p += 2;
    if (*p == 'L') ++p;  // internal linkage
    if (std::strncmp(p, "St", 2) == 0) {
        w.put("std::");
        p += 2;
    }
    const char* name;
    size_t length;
    // A name that is not nested is a single source name; failing that, the whole linker name is
    // written.
    if (*p != 'N') {
        if (sourceName(p, name, length)) putComponent(w, name, length);
        else w.put(linkerName);
        return;
    }
    ++p;
    while (*p == 'K' || *p == 'V' || *p == 'r') ++p;  // qualifiers of a member function
    const char* last = nullptr;
    size_t lastLength = 0;
    bool first = true;
    auto separator = [&] {
        if (!first) w.put("::");
        first = false;
    };
    while (*p && *p != 'E') {
        if (std::strncmp(p, "St", 2) == 0) {
            separator();
            w.put("std");
            p += 2;
        } else if (*p == 'L') {
            ++p;
        } else if (sourceName(p, name, length)) {
            separator();
            putComponent(w, name, length);
            last = name;
            lastLength = length;
        } else if (*p == 'C' && p[1] >= '1' && p[1] <= '5' && last) {
            separator();
            w.put(last, lastLength);
            p += 2;
        } else if (*p == 'D' && p[1] >= '0' && p[1] <= '5' && last) {
            separator();
            w.put("~");
            w.put(last, lastLength);
            p += 2;
        } else {
            // Templates, operators, substitutions: the components so far say
            // enough to find the routine; mark that the name goes on.
            w.put(first ? linkerName : "::...");
            return;
        }
    }
}

// Reads the executable's COFF symbol table and, for each relative address, finds the function
// symbol with the greatest start at or below it, then writes its shown name. Every name starts
// empty, so an address that matches no symbol keeps an empty name.
bool findRuntimeRoutines(const char* exePath, const uint32_t* relativeAddresses, RoutineName* names, int count) {
    for (int i = 0; i < count; ++i) names[i].text[0] = 0;
    if (count <= 0) return true;
    HANDLE f = CreateFileA(exePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;

    bool ok = false;
    uint8_t header[24];
    uint8_t dos[64];
    uint32_t sectionAddress[kMaxSections] = {};
    // Checks the MZ signature, follows the PE header offset stored at 0x3C, and requires the
    // "PE\0\0" signature before trusting the COFF header behind it.
    if (readAt(f, 0, dos, sizeof dos) && dos[0] == 'M' && dos[1] == 'Z' && readAt(f, le32(dos + 0x3C), header, 24) &&
        std::memcmp(header, "PE\0\0", 4) == 0) {
        const uint32_t peOffset = le32(dos + 0x3C);
        // Offsets in the 24 bytes of signature plus COFF header: section count at 6, symbol table
        // offset at 12, symbol count at 16, optional header size at 20.
        const uint16_t sectionCount = le16(header + 6);
        const uint32_t symbolTable = le32(header + 12);
        const uint32_t symbolCount = le32(header + 16);
        const uint16_t optionalSize = le16(header + 20);
        ok = symbolTable != 0 && symbolCount != 0 && sectionCount <= kMaxSections;
        for (uint16_t s = 0; ok && s < sectionCount; ++s) {
            uint8_t section[40];
            // Section headers are 40 bytes each and follow the optional header; offset 12 holds
            // the section's relative base address.
            ok = readAt(f, peOffset + 24 + optionalSize + 40u * s, section, sizeof section);
            if (ok) sectionAddress[s] = le32(section + 12);
        }

        // The nearest function at or below each address: its start and name field.
        static uint32_t bestStart[64];
        static uint8_t bestName[64][8];
        // At most 64 addresses are resolved; any name past the first 64 stays empty.
        if (count > 64) count = 64;
        for (int i = 0; i < count; ++i) bestStart[i] = 0;

        static uint8_t chunk[kSymbolSize * 900];
        uint32_t auxiliaryToSkip = 0;
        // The table is read in batches of 900 records.
        for (uint32_t index = 0; ok && index < symbolCount;) {
            uint32_t batch = symbolCount - index < 900 ? symbolCount - index : 900;
            if (!readAt(f, symbolTable + index * kSymbolSize, chunk, batch * kSymbolSize)) {
                ok = false;
                break;
            }
            for (uint32_t k = 0; k < batch; ++k) {
                const uint8_t* s = chunk + k * kSymbolSize;
                // auxiliaryToSkip carries over between batches, so auxiliary records that straddle
                // a batch boundary are still skipped.
                if (auxiliaryToSkip) {
                    --auxiliaryToSkip;
                    continue;
                }
                auxiliaryToSkip = s[17];
                int16_t section = static_cast<int16_t>(le16(s + 12));
                uint8_t storage = s[16];
                // Only function symbols with a section number from 1 up to the section count and
                // storage class 2 or 3 (external or static) are candidates.
                if (le16(s + 14) != kFunctionType || section <= 0 || section > sectionCount ||
                    (storage != 2 && storage != 3))
                    continue;
                // Section 1 at 0x1000 with value 0x230 gives start 0x1230, a candidate for address
                // 0x1250 but not for 0x1200.
                uint32_t start = sectionAddress[section - 1] + le32(s + 8);
                for (int i = 0; i < count; ++i)
                    if (start <= relativeAddresses[i] && start >= bestStart[i]) {
                        bestStart[i] = start;
                        std::memcpy(bestName[i], s, 8);
                    }
            }
            index += batch;
        }

        // The string table follows the last record directly; a name field whose first four bytes
        // are zero holds a string-table offset in its last four.
        const uint32_t stringTable = symbolTable + symbolCount * kSymbolSize;
        for (int i = 0; ok && i < count; ++i) {
            if (bestStart[i] == 0) continue;
            char linkerName[256];
            if (le32(bestName[i]) == 0) {
                DWORD got = 0;
                // Up to 255 bytes are read and the terminator is placed after what was read; a
                // name read that fails leaves that entry's name empty.
                if (!readAt(f, stringTable + le32(bestName[i] + 4), linkerName, sizeof linkerName - 1, &got)) continue;
                linkerName[got] = 0;
            } else {
                std::memcpy(linkerName, bestName[i], 8);
                linkerName[8] = 0;
            }
            demangleRoutineName(linkerName, names[i].text, sizeof names[i].text);
        }
    }
    CloseHandle(f);
    return ok;
}

}  // namespace rt
