/*
 * Implements ReceiveQueue as a deque of fixed blocks plus a running byte count. space and commit
 * let a receive call write straight into the last block; append copies through the same pair, and
 * take copies out of the front block by block. Nothing here checks the ceiling, so callers consult
 * room() before adding bytes.
 */
#include "io/receive_queue.h"

#include <algorithm>
#include <cstring>

namespace rt {

ReceiveQueue::Space ReceiveQueue::space(size_t wanted) {
    // A block is added only when there is none or the last is full, so only the back block is ever
    // partly filled.
    if (blocks_.empty() || blocks_.back().end == kBlockSize) blocks_.emplace_back();
    Block& back = blocks_.back();
    size_t free = kBlockSize - back.end;
    // The span is clamped to 1..free: space(0) still offers one byte, and space(100000) offers at
    // most the last block's remaining room.
    return {back.bytes.get() + back.end, std::clamp<size_t>(wanted, 1, free)};
}

void ReceiveQueue::commit(size_t count) {
    if (count == 0) return;
    Block& back = blocks_.back();
    // end is capped at the block's room, but size_ grows by the full count, so a caller must
    // commit no more than space() offered.
    back.end += std::min(count, kBlockSize - back.end);
    size_ += count;
}

void ReceiveQueue::append(const char* bytes, size_t count) {
    while (count > 0) {
        Space s = space(count);
        std::memcpy(s.bytes, bytes, s.size);
        commit(s.size);
        bytes += s.size;
        count -= s.size;
    }
}

std::string ReceiveQueue::take(size_t count) {
    count = std::min(count, size_);
    std::string out(count, '\0');
    size_t done = 0;
    while (done < count) {
        Block& front = blocks_.front();
        size_t n = std::min(count - done, front.end - front.begin);
        std::memcpy(out.data() + done, front.bytes.get() + front.begin, n);
        front.begin += n;
        done += n;
        // An emptied block goes, unless it is the last one and still has room.
        if (front.begin == front.end && (blocks_.size() > 1 || front.end == kBlockSize)) blocks_.pop_front();
    }
    size_ -= count;
    // Once everything is read all blocks are dropped, including a last block that was only partly
    // filled.
    if (size_ == 0) blocks_.clear();
    return out;
}

std::string ReceiveQueue::copy() const {
    std::string out;
    out.reserve(size_);
    for (const Block& b : blocks_) out.append(b.bytes.get() + b.begin, b.end - b.begin);
    return out;
}

void ReceiveQueue::clear() {
    blocks_.clear();
    size_ = 0;
}

}  // namespace rt
