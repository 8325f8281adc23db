// Helpers shared by the language-library tests: the allocator set up once,
// string values from literals, and the reference data in tests/fixtures/library
// (made on the build machine by make_fixtures.py there).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "object/memory.h"
#include "object/string_value.h"

namespace libtest {

// Set up before main, so that entry points called ahead of any helper here
// find the allocator ready.
inline const bool allocatorReady = (rt::initGlobalLock(), true);
inline void ensureAllocator() { (void)allocatorReady; }

// Owns the string value made from the literal (embedded zeros kept).
inline rt::Str S(std::string_view text) {
    ensureAllocator();
    return rt::Str(text);
}

inline std::string text(StringValue* adopted) { return std::string(rt::Str::adopt(adopted).view()); }

inline std::string fromHex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

inline std::string toHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += digits[c >> 4], out += digits[c & 15];
    return out;
}

inline double doubleFromBits(std::string_view hex) {
    uint64_t v = std::stoull(std::string(hex), nullptr, 16);
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

// Rows of a tab-separated fixture file, comment lines ("#") left out.
inline std::vector<std::vector<std::string>> readFixture(const char* name) {
    std::vector<std::vector<std::string>> rows;
    // Wine maps the build machine's root to drive Z:.
    std::string paths[] = {std::string(TEST_FIXTURE_DIR) + "/library/" + name,
                           "Z:" + std::string(TEST_FIXTURE_DIR) + "/library/" + name};
    FILE* f = nullptr;
    for (auto& p : paths)
        if ((f = std::fopen(p.c_str(), "rb"))) break;
    if (!f) return rows;
    std::string content;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
    std::fclose(f);
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        size_t from = 0, tab;
        while ((tab = line.find('\t', from)) != std::string::npos) {
            fields.push_back(line.substr(from, tab - from));
            from = tab + 1;
        }
        fields.push_back(line.substr(from));
        rows.push_back(fields);
    }
    return rows;
}

}  // namespace libtest
