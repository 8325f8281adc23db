// The received bytes of a socket or serial port that the application has not
// read yet: a first-in first-out byte queue with a ceiling. The device stops
// taking bytes from the operating system while the queue is full, so a peer
// that sends faster than the application reads is held back by the system's
// own flow control (TCP windows, the serial driver's queue) instead of growing
// this process without bound.
//
// Bytes live in fixed blocks: appending fills the last block, taking from the
// front frees blocks as they empty, so neither end ever moves the bytes
// between them and memory stays within the ceiling and two blocks.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

namespace rt {

class ReceiveQueue {
public:
    // What a queue holds unless told otherwise.
    static constexpr size_t kDefaultCeiling = 16 * 1024 * 1024;
    static constexpr size_t kBlockSize = 64 * 1024;

    explicit ReceiveQueue(size_t ceiling = kDefaultCeiling) : ceiling_(ceiling ? ceiling : 1) {}

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // How many more bytes the queue takes before it counts as full.
    size_t room() const { return size_ < ceiling_ ? ceiling_ - size_ : 0; }
    size_t ceiling() const { return ceiling_; }
    // A smaller ceiling leaves bytes already queued in place.
    void setCeiling(size_t ceiling) { ceiling_ = ceiling ? ceiling : 1; }

    // Where the next bytes go: at most wanted (and at least one) bytes of free
    // space at the back, for a receive call to fill directly. commit() then
    // adds the bytes that call wrote.
    struct Space {
        char* bytes;
        size_t size;
    };
    Space space(size_t wanted);
    void commit(size_t count);

    void append(const char* bytes, size_t count);
    // Up to count bytes from the front, removed.
    std::string take(size_t count);
    std::string takeAll() { return take(size_); }
    // Every byte queued, left in place.
    std::string copy() const;
    void clear();

private:
    struct Block {
        std::unique_ptr<char[]> bytes{new char[kBlockSize]};
        size_t begin = 0, end = 0;  // the block's unread bytes are [begin, end)
    };

    std::deque<Block> blocks_;
    size_t size_ = 0;
    size_t ceiling_;
};

}  // namespace rt
