#include "database/file_locks.h"

#include <windows.h>

#include <cstdlib>

namespace rt::db {

namespace {
bool gGrantWithoutLocking = false;
}

void FileLocks::grantWithoutLocking(bool on) { gGrantWithoutLocking = on; }

bool FileLocks::lock(uint64_t offset, uint32_t count, bool exclusive) {
    return gGrantWithoutLocking || file_.tryLock(offset, count, exclusive);
}

void FileLocks::unlock(uint64_t offset, uint32_t count) {
    if (!gGrantWithoutLocking) file_.unlock(offset, count);
}

uint32_t FileLocks::busyTimeout() {
    char text[32];
    DWORD n = GetEnvironmentVariableA("RUNTIME_DATABASE_BUSY_MS", text, sizeof text);
    if (n > 0 && n < sizeof text) {
        char* end = nullptr;
        unsigned long ms = std::strtoul(text, &end, 10);
        if (end != text && *end == 0) return uint32_t(ms > 3600000 ? 3600000 : ms);
    }
    return 5000;
}

FileLocks::Result FileLocks::retry(uint32_t timeoutMs, bool (FileLocks::*attempt)(), bool (FileLocks::*hopeless)()) {
    const DWORD start = GetTickCount();
    DWORD pause = 1;
    for (;;) {
        if ((this->*attempt)()) return Result::Ok;
        if (hopeless && (this->*hopeless)()) return Result::Deadlock;
        DWORD waited = GetTickCount() - start;
        if (waited >= timeoutMs) return Result::Busy;
        Sleep(pause < timeoutMs - waited ? pause : timeoutMs - waited);
        if (pause < 8) pause *= 2;
    }
}

bool FileLocks::takeShared() {
    // Through PENDING: while a writer holds it, no new reader comes in.
    if (!lock(kPendingByte, 1, false)) return false;
    bool ok = lock(kSharedFirst, kSharedBytes, false);
    unlock(kPendingByte, 1);
    return ok;
}

bool FileLocks::takeReserved() { return lock(kReservedByte, 1, true); }
bool FileLocks::takePending() { return lock(kPendingByte, 1, true); }
bool FileLocks::takeExclusive() { return lock(kSharedFirst, kSharedBytes, true); }

bool FileLocks::lockShared(uint32_t timeoutMs) {
    if (shared_ || exclusive_) return true;
    if (retry(timeoutMs, &FileLocks::takeShared) != Result::Ok) return false;
    shared_ = true;
    if (level_ == None) level_ = Shared;
    return true;
}

// The writer that holds RESERVED may be waiting for this handle's shared
// lock to go: then waiting for RESERVED would only end in the time-out.
bool FileLocks::waitingForUs() { return shared_ && writerWaiting(); }

FileLocks::Result FileLocks::lockReserved(uint32_t timeoutMs) {
    if (reserved_) return Result::Ok;
    Result r = retry(timeoutMs, &FileLocks::takeReserved, &FileLocks::waitingForUs);
    if (r == Result::Ok) {
        reserved_ = true;
        level_ = Reserved;
    }
    return r;
}

bool FileLocks::lockExclusive(uint32_t timeoutMs) {
    if (exclusive_) return true;
    if (!reserved_) return false;
    const DWORD start = GetTickCount();
    // A handle's exclusive lock may not overlap its own shared one.
    const bool hadShared = shared_;
    if (shared_) {
        unlock(kSharedFirst, kSharedBytes);
        shared_ = false;
    }
    // With no reader in, the exclusive lock itself keeps new ones out.
    if (takeExclusive()) {
        exclusive_ = true;
        level_ = Exclusive;
        return true;
    }
    // Readers are in: PENDING keeps new ones out while they finish.
    if (!pending_ && retry(timeoutMs, &FileLocks::takePending) == Result::Ok) pending_ = true;
    DWORD waited = GetTickCount() - start;
    if (pending_ && retry(waited < timeoutMs ? timeoutMs - waited : 0, &FileLocks::takeExclusive) == Result::Ok) {
        exclusive_ = true;
        level_ = Exclusive;
        return true;
    }
    // Readers stay in: back to Reserved, and PENDING goes so new ones come in too.
    if (hadShared) shared_ = retry(1000, &FileLocks::takeSharedRange) == Result::Ok;
    if (pending_) unlock(kPendingByte, 1);
    pending_ = false;
    return false;
}

bool FileLocks::writerWaiting() {
    if (!lock(kPendingByte, 1, false)) return true;
    unlock(kPendingByte, 1);
    return false;
}

bool FileLocks::takeSharedRange() { return lock(kSharedFirst, kSharedBytes, false); }

void FileLocks::downgradeToShared() {
    if (exclusive_) {
        unlock(kSharedFirst, kSharedBytes);
        exclusive_ = false;
        // PENDING is still held: no writer can come between.
        shared_ = retry(1000, &FileLocks::takeSharedRange) == Result::Ok;
    }
    if (pending_) unlock(kPendingByte, 1);
    if (reserved_) unlock(kReservedByte, 1);
    pending_ = reserved_ = false;
    level_ = shared_ ? Shared : None;
}

void FileLocks::downgradeToReserved() {
    if (exclusive_) unlock(kSharedFirst, kSharedBytes);
    if (pending_) unlock(kPendingByte, 1);
    exclusive_ = pending_ = false;
    if (reserved_) level_ = Reserved;
}

void FileLocks::unlockAll() {
    if (exclusive_ || shared_) unlock(kSharedFirst, kSharedBytes);
    if (pending_) unlock(kPendingByte, 1);
    if (reserved_) unlock(kReservedByte, 1);
    forget();
}

}  // namespace rt::db
