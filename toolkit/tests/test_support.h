#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "byte_io.h"
#include "coff_object.h"
#include "image_linker.h"

namespace imagetool::testing {

// Fixtures are compiled with the i686 cross compiler at test time.
bool haveCrossCompiler();
#define REQUIRE_CROSS_COMPILER() \
    if (!::imagetool::testing::haveCrossCompiler()) GTEST_SKIP() << "i686-w64-mingw32-gcc-posix not found"

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path(const std::string& name) const { return dir_ / name; }
    const std::filesystem::path& root() const { return dir_; }

private:
    std::filesystem::path dir_;
};

struct CommandResult {
    int status;
    std::string output;  // stdout and stderr together
};
CommandResult runCommand(const std::string& command);

void writeFile(const std::filesystem::path& path, const std::string& content);
Bytes readFile(const std::filesystem::path& path);

// Compiles `source` as `<name>.c` into `<name>.o` in `dir` and returns the object path.
std::string compileC(const TempDir& dir, const std::string& name, const std::string& source,
                     const std::string& extraFlags = "");

bool haveWindres();
// A small Windows program standing in for a runtime: `<name>.exe` in `dir`,
// whose resource script is `rc` (empty: no resources) with `pickleBytes`
// available to it as "<name>.bin".
std::string buildRuntimeStandIn(const TempDir& dir, const std::string& name, const std::string& pickleBytes,
                                const std::string& rc);

CoffObject loadObject(const std::string& path);

// Compiles each {name, source} and links the objects with the given libraries.
LinkedImage linkSources(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& sources,
                        const std::vector<std::string>& libraries = {}, const std::string& entry = "ImageMain");

std::uint32_t symbolOffset(const LinkedImage& image, const std::string& coffName);

// Independent decoders of the image blocks, as the runtime's loader reads them.
struct DecodedImports {
    std::map<std::string, std::uint32_t> chainHeads;
    std::vector<std::uint32_t> dataAddressSites;
};
DecodedImports decodeImportRecords(ByteView records);
std::vector<std::uint32_t> walkChain(ByteView code, std::uint32_t head);
std::vector<DataRelocation> decodeRelocationWords(ByteView words);

}  // namespace imagetool::testing
