// The fault layer under the database's files, for tests: counts every file
// operation and can fail the Nth one (once, or that one and all later ones),
// or the Nth that makes a file longer, stop the "process" at the Nth (a kill: every later operation fails and
// changes nothing), run out of disk space, and simulate a power cut.
//
// For a power cut the layer keeps, per file, the bytes as of its last flush
// and the writes and length changes made since. At the cut each pending write
// is split into 512-byte sectors and a seeded random subset of them reaches
// the file (sectors land in any order; where two pending writes cover the same
// sector, the later one wins if it lands, as the system's cache holds only the
// newest bytes); a pending length change lands or not. Everything else is
// lost. Creating and deleting files is taken as immediate.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "runtime/file_fault_hooks.h"

namespace faults {

class FileFaultLayer : public rt::FileFaultHooks {
public:
    FileFaultLayer();
    ~FileFaultLayer() override;

    // Back to passing every operation through, counters at zero, nothing kept aside.
    void reset();
    // The nth operation from now (1-based) fails; with persistent, every later one too.
    void failAt(uint64_t n, bool persistent = false);
    // The same counting only the operations that make a file longer (writes
    // past the end, set-ends beyond it): the disk refuses to grow a file.
    void failGrowthAt(uint64_t n, bool persistent = false);
    // From the nth operation on the process is gone: that operation and every
    // later one fails and changes nothing; the test then drops the engine as
    // the system would drop a killed process, without its clean-up reaching a file.
    void killAt(uint64_t n);
    // Bytes the disk can still take; growing files beyond that fails. -1: no limit.
    void setDiskFree(int64_t bytes) { diskFree_ = bytes; }
    // Keeps what a power cut could lose (call before the work starts).
    void keepUnflushedWrites(bool on) { trackWrites_ = on; }
    // Puts a random part of the unflushed writes into the files and loses the
    // rest. Every handle on the files must be closed by then.
    void powerCut(std::mt19937& rng);

    uint64_t operations() const { return operations_; }
    uint64_t operationsOf(rt::FileOp op) const { return byOp_[int(op)]; }
    bool dead() const { return dead_; }
    bool injected() const { return injected_; }
    uint64_t failures() const { return failures_; }  // operations made to fail
    // Writes and length changes that reached the named file since the last reset.
    uint64_t changesTo(const std::string& path) const;
    rt::FileOp injectedOp() const { return injectedOp_; }
    uint64_t sectorsLanded() const { return landed_; }
    uint64_t sectorsLost() const { return lost_; }

    bool allow(rt::FileOp op, const std::string& path, int handle, uint32_t position, uint32_t count) override;
    void created(const std::string& path, int handle) override;
    void wrote(const std::string& path, int handle, uint32_t position, const void* bytes, uint32_t count) override;
    void lengthSet(const std::string& path, int handle, uint32_t length) override;
    void flushed(const std::string& path, int handle) override;
    void deleted(const std::string& path) override;
    // The layer decides what a power cut keeps; the real disk need not be waited for.
    bool flushesReachDisk() override { return false; }

private:
    struct Pending {
        bool isLength = false;
        uint32_t at = 0;  // write position, or the new length
        std::vector<uint8_t> bytes;
    };
    struct Shadow {
        std::vector<uint8_t> durable;
        std::vector<Pending> pending;
    };
    Shadow& shadow(const std::string& path);
    bool hasRoom(rt::FileOp op, const std::string& path, int handle, uint32_t position, uint32_t count);

    uint64_t operations_ = 0, growths_ = 0;
    uint64_t byOp_[int(rt::FileOp::Delete) + 1] = {};
    uint64_t failAt_ = 0, killAt_ = 0, failGrowthAt_ = 0;
    bool persistentGrowth_ = false;
    bool persistent_ = false, dead_ = false, injected_ = false, trackWrites_ = false;
    rt::FileOp injectedOp_ = rt::FileOp::Read;
    int64_t diskFree_ = -1;
    uint64_t landed_ = 0, lost_ = 0, failures_ = 0;
    std::map<std::string, Shadow> shadows_;
    std::map<std::string, uint64_t> changes_;
};

}  // namespace faults
