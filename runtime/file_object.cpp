/*
 * FileObject wraps an HFILE from the _l* calls: handle_ -1 means closed, every create or open
 * first closes the current file, and readOnly_ blocks write and setLength. In the fault-injection
 * build, FAULT_ALLOW asks the installed hooks before an operation and FAULT_NOTE reports what
 * reached the file; otherwise both reduce to nothing. Positions go through _llseek as 32-bit
 * values, while size, flush and locks cast the HFILE to its Win32 handle.
 */
#include "runtime/file_object.h"

#include <windows.h>

// In the fault-injection build every operation first asks the test's hooks.
#ifdef RT_FILE_FAULTS
#include "runtime/file_fault_hooks.h"
namespace rt {
namespace {
FileFaultHooks* gFaultHooks = nullptr;
}
void setFileFaultHooks(FileFaultHooks* hooks) { gFaultHooks = hooks; }
FileFaultHooks* fileFaultHooks() { return gFaultHooks; }
}  // namespace rt
// True when no hooks are installed, so a fault build without a test's hooks behaves like the
// ordinary one.
#define FAULT_ALLOW(...) (!gFaultHooks || gFaultHooks->allow(__VA_ARGS__))
#define FAULT_NOTE(call) \
    do {                 \
        if (gFaultHooks) gFaultHooks->call; \
    } while (0)
#else
#define FAULT_ALLOW(...) true
#define FAULT_NOTE(call) \
    do {                 \
    } while (0)
#endif

namespace rt {

FileObject::~FileObject() { close(); }

bool FileObject::create(const std::string& path) {
    close();
    if (!FAULT_ALLOW(FileOp::Create, path, -1, 0, 0)) return false;
    HFILE h = _lcreat(path.c_str(), 0);
    if (h == HFILE_ERROR) return false;
    handle_ = h;
    readOnly_ = false;
    path_ = path;
    // Only create and delete tell the hooks a file appeared or went; opens report nothing.
    FAULT_NOTE(created(path, h));
    return true;
}

bool FileObject::openReadOnly(const std::string& path) {
    close();
    if (!FAULT_ALLOW(FileOp::Open, path, -1, 0, 0)) return false;
    HFILE h = _lopen(path.c_str(), OF_READ);
    if (h == HFILE_ERROR) return false;
    handle_ = h;
    readOnly_ = true;
    path_ = path;
    return true;
}

bool FileObject::openReadWrite(const std::string& path) {
    close();
    if (!FAULT_ALLOW(FileOp::Open, path, -1, 0, 0)) return false;
    HFILE h = _lopen(path.c_str(), OF_READWRITE);
    if (h == HFILE_ERROR) return false;
    handle_ = h;
    readOnly_ = false;
    path_ = path;
    return true;
}

bool FileObject::openReadWriteOrReadOnly(const std::string& path) {
    // The read-write attempt runs first; when it fails, the read-only attempt is made, and in the
    // fault build it asks the hooks again.
    return openReadWrite(path) || openReadOnly(path);
}

bool FileObject::createTemporary() {
    char folder[MAX_PATH];
    char name[MAX_PATH];
    DWORD n = GetTempPathA(sizeof folder, folder);
    // A result at least the buffer size means the path did not fit, so nothing usable is in
    // folder.
    if (n == 0 || n >= sizeof folder) return false;
    // With 0 as the unique number, GetTempFileNameA creates the empty file itself, which is why a
    // failed create must delete it.
    if (GetTempFileNameA(folder, "kxt", 0, name) == 0) return false;
    if (!create(name)) {
        DeleteFileA(name);
        return false;
    }
    // Set after create, because create's close() clears it.
    deleteOnClose_ = true;
    return true;
}

bool FileObject::read(void* buffer, uint32_t count, uint32_t* countRead) {
    *countRead = 0;
    if (handle_ == -1) return false;
    // Position 0 is passed because read does not look up where it is.
    if (!FAULT_ALLOW(FileOp::Read, path_, handle_, 0, count)) return false;
    UINT got = _lread(handle_, buffer, count);
    if (got == HFILE_ERROR) return false;
    *countRead = got;
    return true;
}

bool FileObject::write(const void* buffer, uint32_t count) {
    if (handle_ == -1 || readOnly_) return false;
    if (count == 0) return true;  // a zero-byte _lwrite would cut the file here
#ifdef RT_FILE_FAULTS
    // Example: at position 100, writing 20 bytes to a 110-byte file ends at 120 > 110, so the
    // hooks see Grow; at 80 it is Write.
    uint32_t at = static_cast<uint32_t>(_llseek(handle_, 0, 1));
    FileOp op = int64_t(at) + count > size() ? FileOp::Grow : FileOp::Write;
    if (!FAULT_ALLOW(op, path_, handle_, at, count)) return false;
#endif
    UINT put = _lwrite(handle_, static_cast<LPCCH>(buffer), count);
#ifdef RT_FILE_FAULTS
    // Only bytes that reached the file are reported; a short put still makes write return false.
    if (put != UINT(HFILE_ERROR) && put > 0) FAULT_NOTE(wrote(path_, handle_, at, buffer, put));
#endif
    return put == count;
}

bool FileObject::seek(uint32_t position) {
    if (handle_ == -1) return false;
    return _llseek(handle_, static_cast<LONG>(position), 0) != HFILE_ERROR;
}

int64_t FileObject::position() {
    if (handle_ == -1) return -1;
    LONG p = _llseek(handle_, 0, 1);
    return p == HFILE_ERROR ? -1 : static_cast<uint32_t>(p);
}

int64_t FileObject::length() {
    int64_t here = position();
    if (here < 0) return -1;
    LONG end = _llseek(handle_, 0, 2);
    // The caller's position is put back even when the seek to the end failed.
    _llseek(handle_, static_cast<LONG>(here), 0);
    return end == HFILE_ERROR ? -1 : static_cast<uint32_t>(end);
}

int64_t FileObject::size() {
    if (handle_ == -1) return -1;
    LARGE_INTEGER n;
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle_)), &n)) return -1;
    return n.QuadPart;
}

bool FileObject::setLength(uint32_t length) {
    if (handle_ == -1 || readOnly_) return false;
    int64_t here = position();
    if (here < 0) return false;
#ifdef RT_FILE_FAULTS
    // A length equal to the current size counts as Grow, with count 0.
    FileOp op = length < size() ? FileOp::Truncate : FileOp::Grow;
    if (!FAULT_ALLOW(op, path_, handle_, length, 0)) return false;
#endif
    if (!seek(length)) return false;
    // A write of zero bytes sets the end of the file at the position.
    bool ok = _lwrite(handle_, "", 0) != HFILE_ERROR;
    if (ok) FAULT_NOTE(lengthSet(path_, handle_, length));
    // Restores the caller's position whether or not the end moved.
    seek(static_cast<uint32_t>(here));
    return ok;
}

bool FileObject::atEnd() {
    if (handle_ == -1) return true;
    // One position query and the size, rather than three seeks.
    LARGE_INTEGER size;
    int64_t p = position();
    HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle_));
    // A failed position or size query reports the end, so a reading loop stops.
    if (p < 0 || !GetFileSizeEx(h, &size)) return true;
    return p >= size.QuadPart;
}

bool FileObject::flush() {
    if (handle_ == -1) return false;
    // Nothing was written through a read-only handle, so there is nothing to flush.
    if (readOnly_) return true;
    if (!FAULT_ALLOW(FileOp::Flush, path_, handle_, 0, 0)) return false;
#ifdef RT_FILE_FAULTS
    // These hooks track the disk themselves, so they are told of the flush and FlushFileBuffers is
    // skipped.
    if (gFaultHooks && !gFaultHooks->flushesReachDisk()) {
        gFaultHooks->flushed(path_, handle_);
        return true;
    }
#endif
    // An HFILE is the Win32 handle itself.
    if (!FlushFileBuffers(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle_)))) return false;
    FAULT_NOTE(flushed(path_, handle_));
    return true;
}

void FileObject::close() {
    // Closing a closed file does nothing, so the destructor after an explicit close is harmless.
    if (handle_ == -1) return;
    _lclose(handle_);
    handle_ = -1;
    // The deletion is reported only when DeleteFileA succeeded, and the flag is cleared so a later
    // file is not deleted.
    if (deleteOnClose_ && DeleteFileA(path_.c_str())) FAULT_NOTE(deleted(path_));
    deleteOnClose_ = false;
    readOnly_ = false;
}

bool FileObject::readAt(uint32_t position, void* buffer, uint32_t count) {
    uint32_t got = 0;
    // Example: asking 10 bytes at position 95 of a 100-byte file gets 5, so readAt fails.
    return seek(position) && read(buffer, count, &got) && got == count;
}

bool FileObject::writeAt(uint32_t position, const void* buffer, uint32_t count) {
    return seek(position) && write(buffer, count);
}

namespace {
// Splits the offset into OVERLAPPED's halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
OVERLAPPED at(uint64_t offset) {
    OVERLAPPED o = {};
    o.Offset = DWORD(offset);
    o.OffsetHigh = DWORD(offset >> 32);
    return o;
}
}  // namespace

bool FileObject::tryLock(uint64_t offset, uint32_t count, bool exclusive) {
    if (handle_ == -1) return false;
    OVERLAPPED where = at(offset);
    // Without the exclusive flag the lock is shared.
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle_)), flags, 0, count, 0, &where) != 0;
}

bool FileObject::unlock(uint64_t offset, uint32_t count) {
    if (handle_ == -1) return false;
    OVERLAPPED where = at(offset);
    return UnlockFileEx(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle_)), 0, count, 0, &where) != 0;
}

bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool deleteFile(const std::string& path) {
    // A refused delete short-circuits and never reaches DeleteFileA.
    if (!FAULT_ALLOW(FileOp::Delete, path, -1, 0, 0) || !DeleteFileA(path.c_str())) return false;
    FAULT_NOTE(deleted(path));
    return true;
}

}  // namespace rt
