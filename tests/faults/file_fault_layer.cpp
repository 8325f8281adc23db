/*
 * Acts as the runtime's file hooks for as long as the object lives, since the constructor installs
 * it and the destructor uninstalls it. allow is asked before each operation and decides from the
 * operation counters, the kill state, the growth count and the simulated free space. The
 * after-the-fact callbacks count changes per path and, while tracking is on, queue each write or
 * length change in a per-file shadow whose durable image moves forward only on flushed. powerCut
 * replays a random part of each queue onto that image and writes the result into the real file.
 * Paths are keyed without regard to ASCII case or slash direction.
 */
#include "file_fault_layer.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

namespace faults {

namespace {

// powerCut splits writes at multiples of this: a write from 500 to 1100 becomes the pieces
// 500–512, 512–1024 and 1024–1100.
constexpr uint32_t kSector = 512;

// "C:/Data/A.db" and "c:\data\a.db" share one shadow and one change count; bytes outside A to Z
// are kept as they are.
std::string keyOf(const std::string& path) {
    std::string k = path;
    for (auto& c : k) c = char(c == '/' ? '\\' : (c >= 'A' && c <= 'Z') ? c + 32 : c);
    return k;
}

// Hooks pass handles as ints; this widens them back to HANDLE.
HANDLE handleOf(int h) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h)); }

// The open handle's size comes first; with handle -1 or a failed query the path is asked, and a
// file that does not exist counts as 0.
int64_t sizeOf(int handle, const std::string& path) {
    LARGE_INTEGER n;
    if (handle != -1 && GetFileSizeEx(handleOf(handle), &n)) return n.QuadPart;
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return 0;
    return int64_t(a.nFileSizeHigh) << 32 | a.nFileSizeLow;
}

// The file's bytes as they are now (empty when there is no such file).
std::vector<uint8_t> contentOf(const std::string& path) {
    std::vector<uint8_t> bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER n;
    if (GetFileSizeEx(h, &n)) {
        bytes.resize(size_t(n.QuadPart));
        DWORD got = 0;
        // A failed or short read clears the result, so a shadow starts empty rather than from a
        // partial image.
        if (!bytes.empty() && (!ReadFile(h, bytes.data(), DWORD(bytes.size()), &got, nullptr) || got != bytes.size()))
            bytes.clear();
    }
    CloseHandle(h);
    return bytes;
}

// CREATE_ALWAYS truncates first, so the file ends up exactly as long as bytes, even when that is
// empty.
void replaceContent(const std::string& path, const std::vector<uint8_t>& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD put = 0;
    if (!bytes.empty()) WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr);
    CloseHandle(h);
}

// The image grows with zeros when a write reaches past its end: 4 bytes at 10 into a 6-byte image
// give 14 bytes, with 6 to 9 zero. It never shrinks.
void applyWrite(std::vector<uint8_t>& image, uint32_t at, const uint8_t* bytes, uint32_t count) {
    if (image.size() < size_t(at) + count) image.resize(size_t(at) + count);
    std::copy(bytes, bytes + count, image.begin() + at);
}

}  // namespace

FileFaultLayer::FileFaultLayer() { rt::setFileFaultHooks(this); }

FileFaultLayer::~FileFaultLayer() { rt::setFileFaultHooks(nullptr); }

void FileFaultLayer::reset() {
    operations_ = growths_ = failAt_ = killAt_ = failGrowthAt_ = landed_ = lost_ = failures_ = 0;
    std::fill(std::begin(byOp_), std::end(byOp_), 0);
    persistent_ = persistentGrowth_ = dead_ = injected_ = trackWrites_ = false;
    diskFree_ = -1;
    shadows_.clear();
    changes_.clear();
}

// Counted from the operations so far: after 7 operations, failAt(3) fails the 10th.
void FileFaultLayer::failAt(uint64_t n, bool persistent) {
    failAt_ = operations_ + n;
    persistent_ = persistent;
}

// Same scheme, counted in growths: after 2 growths, failGrowthAt(1) fails the 3rd.
void FileFaultLayer::failGrowthAt(uint64_t n, bool persistent) {
    failGrowthAt_ = growths_ + n;
    persistentGrowth_ = persistent;
}

void FileFaultLayer::killAt(uint64_t n) { killAt_ = operations_ + n; }

// The first lookup takes the file's current bytes as the durable image, so it must happen before a
// change reaches the file, as allow ensures.
FileFaultLayer::Shadow& FileFaultLayer::shadow(const std::string& path) {
    std::string key = keyOf(path);
    auto it = shadows_.find(key);
    if (it == shadows_.end()) it = shadows_.emplace(key, Shadow{contentOf(path), {}}).first;
    return it->second;
}

// Only with a limit set: the operation's size change is charged to diskFree_. A 100-byte file
// written with 50 bytes at 80 grows by 30; a truncate to 40 gives back 60. A refused operation
// charges nothing.
bool FileFaultLayer::hasRoom(rt::FileOp op, const std::string& path, int handle, uint32_t position, uint32_t count) {
    if (diskFree_ < 0) return true;
    int64_t now = sizeOf(handle, path);
    int64_t change = 0;
    switch (op) {
    case rt::FileOp::Write: case rt::FileOp::Grow: change = std::max<int64_t>(0, int64_t(position) + count - now); break;
    case rt::FileOp::Truncate: change = int64_t(position) - now; break;
    // Create counts as freeing whatever the file held before.
    case rt::FileOp::Create: case rt::FileOp::Delete: change = -now; break;
    default: return true;
    }
    if (change > diskFree_) return false;
    diskFree_ -= change;
    return true;
}

bool FileFaultLayer::allow(rt::FileOp op, const std::string& path, int handle, uint32_t position, uint32_t count) {
    // Opening is not counted: a file that cannot be opened read-write is
    // opened read-only, which is a different story from a failing disk.
    if (op == rt::FileOp::Open) return !dead_;
    // Counters rise even for operations that then fail, so the numbers given to failAt and killAt
    // count attempts.
    ++operations_;
    ++byOp_[int(op)];
    if (op == rt::FileOp::Grow) ++growths_;
    if (dead_) return false;
    // Once dead, every later operation, opens included, fails until reset.
    if (killAt_ && operations_ >= killAt_) {
        dead_ = true;
        return false;
    }
    // A zero failAt_ means no failure is set.
    bool fail = failAt_ && (operations_ == failAt_ || (persistent_ && operations_ > failAt_));
    if (op == rt::FileOp::Grow && failGrowthAt_ &&
        (growths_ == failGrowthAt_ || (persistentGrowth_ && growths_ > failGrowthAt_)))
        fail = true;
    // Space is only checked when nothing else failed, so a failed operation never uses up free
    // space.
    if (!fail && !hasRoom(op, path, handle, position, count)) fail = true;
    if (fail) {
        // Only the first injected failure's operation is kept.
        if (!injected_) injectedOp_ = op;
        injected_ = true;
        ++failures_;
        return false;
    }
    if (trackWrites_ && (op == rt::FileOp::Write || op == rt::FileOp::Truncate || op == rt::FileOp::Grow ||
                         op == rt::FileOp::Create))
        shadow(path);  // the bytes as they were before this change
    return true;
}

// A new file is queued as a pending length of 0.
void FileFaultLayer::created(const std::string& path, int) {
    if (trackWrites_) shadow(path).pending.push_back(Pending{true, 0, {}});
}

uint64_t FileFaultLayer::changesTo(const std::string& path) const {
    auto it = changes_.find(keyOf(path));
    return it == changes_.end() ? 0 : it->second;
}

// Changes are counted whether tracking is on or not.
void FileFaultLayer::wrote(const std::string& path, int, uint32_t position, const void* bytes, uint32_t count) {
    ++changes_[keyOf(path)];
    if (!trackWrites_) return;
    auto* b = static_cast<const uint8_t*>(bytes);
    shadow(path).pending.push_back(Pending{false, position, std::vector<uint8_t>(b, b + count)});
}

void FileFaultLayer::lengthSet(const std::string& path, int, uint32_t length) {
    ++changes_[keyOf(path)];
    if (trackWrites_) shadow(path).pending.push_back(Pending{true, length, {}});
}

// Queued changes are applied to the durable image in their original order, as if they had reached
// the disk.
void FileFaultLayer::flushed(const std::string& path, int) {
    if (!trackWrites_) return;
    Shadow& s = shadow(path);
    for (const Pending& p : s.pending) {
        if (p.isLength) s.durable.resize(p.at);
        else applyWrite(s.durable, p.at, p.bytes.data(), uint32_t(p.bytes.size()));
    }
    s.pending.clear();
}

// Dropping the shadow means a file created again later starts from whatever it holds then.
void FileFaultLayer::deleted(const std::string& path) { shadows_.erase(keyOf(path)); }

void FileFaultLayer::powerCut(std::mt19937& rng) {
    // How much of the system's cache reached the disk differs from cut to cut.
    const uint32_t percent = 5 + rng() % 91;
    auto lands = [&] { return rng() % 100 < percent; };
    for (auto& [key, s] : shadows_) {
        // Files with nothing pending are left untouched on disk.
        if (s.pending.empty()) continue;
        std::vector<uint8_t> image = s.durable;
        for (const Pending& p : s.pending) {
            if (p.isLength) {
                if (lands()) image.resize(p.at);
                continue;
            }
            // Sector by sector, at sector boundaries of the file.
            uint32_t end = p.at + uint32_t(p.bytes.size());
            for (uint32_t from = p.at; from < end;) {
                // End of the current sector, capped at the write's end: from 500 this gives 512.
                uint32_t to = std::min(end, (from / kSector + 1) * kSector);
                if (lands()) {
                    applyWrite(image, from, p.bytes.data() + (from - p.at), to - from);
                    ++landed_;
                } else {
                    ++lost_;
                }
                from = to;
            }
        }
        // The normalised key doubles as the path, and the image becomes the new durable state with
        // nothing pending.
        replaceContent(key, image);
        s.durable = image;
        s.pending.clear();
    }
}

}  // namespace faults
