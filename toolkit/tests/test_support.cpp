/*
 * Helpers for tests that compile C fixtures with the cross compiler into a per-test temporary
 * directory, link them through the toolkit, and decode the image's blocks again independently. The
 * flow runs compileC, then loadObject, then linkSources, which hands objects and library members
 * to linkImage. symbolOffset, decodeImportRecords, walkChain and decodeRelocationWords then read
 * the resulting LinkedImage. Every path comes from a TempDir, which deletes its whole tree when it
 * goes out of scope, so fixtures from one test never reach another.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <sys/wait.h>

#include "archive_selection.h"

namespace imagetool::testing {

// False when CROSS_CC is an empty string or names no existing file; REQUIRE_CROSS_COMPILER uses
// this to skip the test instead of failing it.
bool haveCrossCompiler() { return std::string(CROSS_CC).size() > 0 && std::filesystem::exists(CROSS_CC); }

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "imagetool-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX inside the string's buffer in place, so dir_ takes the
    // name that was actually created.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps remove_all from throwing in a destructor; a directory that
    // cannot be removed is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

// Status stays -1 when popen fails or the child does not exit normally; output holds whatever the
// command wrote before that.
CommandResult runCommand(const std::string& command) {
    CommandResult result{-1, {}};
    // Appending 2>&1 merges stderr into the pipe, so compiler diagnostics end up in output.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) result.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the source to name.c and compiles it to name.o without linking; a failed compile throws
// with the compiler's output in the message.
std::string compileC(const TempDir& dir, const std::string& name, const std::string& source,
                     const std::string& extraFlags) {
    const auto c = dir.path(name + ".c");
    const auto o = dir.path(name + ".o");
    writeFile(c, source);
    const auto r = runCommand(std::string(CROSS_CC) +
                              " -O1 -fno-ident -fno-asynchronous-unwind-tables -fno-omit-frame-pointer " + extraFlags + " -c " +
                              c.string() + " -o " + o.string());
    if (r.status != 0) throw std::runtime_error("fixture " + name + " does not compile:\n" + r.output);
    return o.string();
}

bool haveWindres() { return std::string(CROSS_WINDRES).size() > 0; }

// The trivial main object is linked with the compiled resources when rc is non-empty, or alone
// when rc is empty.
std::string buildRuntimeStandIn(const TempDir& dir, const std::string& name, const std::string& pickleBytes,
                                const std::string& rc) {
    writeFile(dir.path(name + ".bin"), pickleBytes);
    const std::string object = compileC(dir, name, "int main(void) { return 0; }");
    std::string objects = object;
    if (!rc.empty()) {
        writeFile(dir.path(name + ".rc"), rc);
        // windres runs from the directory root, so relative names in the script, such as name.bin,
        // resolve to the files written there.
        const auto r = runCommand("cd " + dir.root().string() + " && " + CROSS_WINDRES + " " + name + ".rc -o " +
                                  name + "_rc.o");
        if (r.status != 0) throw std::runtime_error("windres failed: " + r.output);
        objects += " " + dir.path(name + "_rc.o").string();
    }
    const std::string exe = dir.path(name + ".exe").string();
    const auto r = runCommand(std::string(CROSS_CC) + " " + objects + " -o " + exe);
    if (r.status != 0) throw std::runtime_error("exe link failed: " + r.output);
    return exe;
}

CoffObject loadObject(const std::string& path) { return parseCoffObject(path, readFile(path)); }

LinkedImage linkSources(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& sources,
                        const std::vector<std::string>& libraries, const std::string& entry) {
    std::vector<CoffObject> objects;
    // Objects keep the order of sources; library members are added by withLibraryMembers before
    // linkImage resolves the entry symbol.
    for (const auto& [name, source] : sources) objects.push_back(loadObject(compileC(dir, name, source)));
    std::vector<Library> libs;
    for (const auto& path : libraries) libs.push_back(loadLibrary(path));
    return linkImage(withLibraryMembers(std::move(objects), libs), entry);
}

// Returns the first symbol with this exact name and throws when there is none, so a missing symbol
// fails the test loudly instead of yielding offset 0.
std::uint32_t symbolOffset(const LinkedImage& image, const std::string& coffName) {
    for (const auto& sym : image.symbols)
        if (sym.name == coffName) return sym.offset;
    throw std::runtime_error("symbol " + coffName + " not in image");
}

// Each record starts with a kind byte. Kind 1 has a four-byte little-endian chain head, one length
// byte, and that many name bytes. Kind 2 has one four-byte data address site. Any other kind
// consumes only its kind byte.
DecodedImports decodeImportRecords(ByteView r) {
    DecodedImports decoded;
    for (std::size_t at = 0; at < r.size();) {
        const std::uint8_t kind = r[at++];
        if (kind == 1) {
            const std::uint32_t head = readLE32(r, at);
            const std::size_t length = r[at + 4];
            decoded.chainHeads[std::string(r.begin() + at + 5, r.begin() + at + 5 + length)] = head;
            at += 5 + length;
        } else if (kind == 2) {
            decoded.dataAddressSites.push_back(readLE32(r, at));
            at += 4;
        }
    }
    return decoded;
}

// Each site's 32-bit word holds the next site, and 0 ends the chain. The cap of code.size() + 1
// sites stops the walk on a chain that loops.
std::vector<std::uint32_t> walkChain(ByteView code, std::uint32_t head) {
    std::vector<std::uint32_t> sites;
    for (std::uint32_t site = head; site != 0 && sites.size() <= code.size(); site = readLE32(code, site))
        sites.push_back(site);
    return sites;
}

// Words whose high nibble is 8 advance the cursor by their low 12 bits plus one. For example,
// 0x8003 adds 4. Words tagged 0x4000, 0x4200 or 0x4600 emit their low 9 bits plus one relocations,
// 4 bytes apart, based on Data only for 0x4200. So 0x4201 at cursor 4 gives Data entries at 4 and
// 8 and leaves the cursor at 12. Other words are ignored.
std::vector<DataRelocation> decodeRelocationWords(ByteView bytes) {
    std::vector<DataRelocation> relocations;
    std::uint32_t cursor = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::uint16_t w = readLE16(bytes, i);
        if ((w & 0xF000) == 0x8000) {
            cursor += (w & 0x0FFF) + 1;
        } else if ((w & 0xFE00) == 0x4000 || (w & 0xFE00) == 0x4200 || (w & 0xFE00) == 0x4600) {
            const Segment base = (w & 0xFE00) == 0x4200 ? Segment::Data : Segment::Code;
            for (int n = (w & 0x1FF) + 1; n > 0; --n, cursor += 4) relocations.push_back({cursor, base});
        }
    }
    return relocations;
}

}  // namespace imagetool::testing
