#include "runtime/resource_block.h"

namespace rt {
namespace {
std::string blockPath;
uint32_t blockOffset = 0;
HANDLE blockFile = INVALID_HANDLE_VALUE;
bool openAttempted = false;

bool readBigEndian32(uint32_t position, uint32_t* value) {
    uint8_t b[4];
    DWORD got = 0;
    if (SetFilePointer(blockFile, static_cast<LONG>(position), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return false;
    if (!ReadFile(blockFile, b, 4, &got, nullptr) || got != 4) return false;
    *value = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    return true;
}
}  // namespace

void setResourceBlock(const std::string& path, uint32_t offset) {
    resetResourceBlock();
    // Resolved now: the image may change the current directory before first use.
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    blockPath = (n && n < sizeof full) ? std::string(full) : path;
    blockOffset = offset;
}

void resetResourceBlock() {
    if (blockFile != INVALID_HANDLE_VALUE) CloseHandle(blockFile);
    blockFile = INVALID_HANDLE_VALUE;
    openAttempted = false;
}

bool locateResource(int n, HANDLE* file, uint32_t* position) {
    if (blockPath.empty() || n <= 0) return false;
    if (!openAttempted) {
        openAttempted = true;
        blockFile = CreateFileA(blockPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (blockFile == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(blockFile, &size)) return false;
    const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
    uint32_t count, offset;
    if (!readBigEndian32(blockOffset, &count) || static_cast<uint32_t>(n) > count) return false;
    // Worked out in 64 bits: a damaged count or offset must not wrap around
    // to a position inside the file and hand out bytes that are no resource.
    const uint64_t resources = uint64_t(blockOffset) + 4 + 4 * uint64_t(count);
    if (resources > fileSize) return false;  // the offset table runs past the file
    if (!readBigEndian32(blockOffset + 4 * static_cast<uint32_t>(n), &offset)) return false;
    const uint64_t at = resources + offset;
    if (at >= fileSize || at > 0x7FFFFFFF) return false;  // no byte of it in the file
    *file = blockFile;
    *position = static_cast<uint32_t>(at);
    return true;
}

}  // namespace rt
