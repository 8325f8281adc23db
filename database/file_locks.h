// Locks that let several programs (and several Database objects of one
// program) share one database file without losing a committed row.
//
// The locks are byte-range locks (LockFileEx) on bytes no page can occupy:
// file positions are 32-bit, so the last page ends below 4 GB, and the lock
// bytes lie from 4 GB on. The file's bytes and layout stay as they are, and
// the same locks work on a local disk, on a Windows file share and under Wine.
//
//   PENDING   byte 4 GB + 0: taken exclusively by a writer about to commit
//   RESERVED  byte 4 GB + 1: taken exclusively by the one writer
//   SHARED    bytes 4 GB + 2 ... + 511: taken shared by every reader, and
//             exclusively by a writer while it writes the file
//
// The states a handle goes through, lowest first:
//   None       nothing held.
//   Shared     SHARED held shared: the file can be read and does not change.
//              Taken only while nobody holds PENDING exclusively (the reader
//              holds PENDING shared for a moment while it takes SHARED), so a
//              waiting writer is not starved by a stream of new readers.
//   Reserved   RESERVED (with or without SHARED): this handle is the one
//              writer. It builds its transaction in its own cache and journal;
//              readers go on reading the file, which nothing has touched yet.
//              Nobody else can write the file meanwhile, so the shared lock is
//              not needed to keep this handle's cache good.
//   Exclusive  Reserved + SHARED held exclusively (its own shared hold given
//              up first): no reader is in the middle of a statement, no new
//              one can start. When readers are in, PENDING is taken first and
//              held while they finish, so that no new one comes in. Only in
//              this state is the database file written: a commit, a rollback
//              that must put pages back, pages written early to make room in
//              the cache, the playback of a crashed writer's journal. A commit
//              ends it, back to Reserved.
//
// Nothing waits inside the system: every lock is tried, and tried again after
// a short sleep until a time-out (the busy time-out: 5 seconds, or
// RUNTIME_DATABASE_BUSY_MS), so that the same code works over a file share.
// A reader that wants to become the writer while another writer already holds
// PENDING would wait for a writer that waits for it: it gives up at once.
#pragma once

#include <cstdint>

#include "runtime/file_object.h"

namespace rt::db {

class FileLocks {
public:
    enum Level { None, Shared, Reserved, Exclusive };
    enum class Result { Ok, Busy, Deadlock };

    static constexpr uint64_t kPendingByte = 0x100000000ull;
    static constexpr uint64_t kReservedByte = kPendingByte + 1;
    static constexpr uint64_t kSharedFirst = kPendingByte + 2;
    static constexpr uint32_t kSharedBytes = 510;

    // The busy time-out in milliseconds: RUNTIME_DATABASE_BUSY_MS, else 5000.
    static uint32_t busyTimeout();

    explicit FileLocks(FileObject& file) : file_(file) {}

    // For the sharing benchmark's baseline only (the engine as it was before
    // files were shared): every lock is granted without asking the system.
    // Never for a file another program may open.
    static void grantWithoutLocking(bool on);

    Level level() const { return level_; }

    // None -> Shared.
    bool lockShared(uint32_t timeoutMs);
    // Shared (or None) -> Reserved. Deadlock when a reader would wait for a
    // writer that waits for this handle's shared lock.
    Result lockReserved(uint32_t timeoutMs);
    // Reserved -> Exclusive. On failure the handle is back in Reserved.
    bool lockExclusive(uint32_t timeoutMs);
    // Reserved or Exclusive -> Shared.
    void downgradeToShared();
    // Whether a writer holds PENDING, waiting for readers to let go (only
    // asked by a handle that does not hold PENDING itself).
    bool writerWaiting();
    // Exclusive -> Reserved, without the shared lock: while this handle holds
    // RESERVED nobody else can write the file, so its cache stays good.
    void downgradeToReserved();
    // Anything -> None.
    void unlockAll();
    // The file was closed, which let go of every lock: forget them.
    void forget() { shared_ = reserved_ = pending_ = exclusive_ = false; level_ = None; }

private:
    // Tries until the attempt succeeds, the time-out passes (Busy) or, when
    // given, hopeless says waiting cannot succeed (Deadlock).
    Result retry(uint32_t timeoutMs, bool (FileLocks::*attempt)(), bool (FileLocks::*hopeless)() = nullptr);
    bool waitingForUs();
    bool takeShared();
    bool takeReserved();
    bool takePending();
    bool takeExclusive();
    bool takeSharedRange();
    bool lock(uint64_t offset, uint32_t count, bool exclusive);
    void unlock(uint64_t offset, uint32_t count);

    FileObject& file_;
    Level level_ = None;
    bool shared_ = false, reserved_ = false, pending_ = false, exclusive_ = false;
};

}  // namespace rt::db
