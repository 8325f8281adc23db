#include "database/sort_run.h"

#include <algorithm>
#include <cstring>

namespace rt::db {

SortRun::SortRun(RunFile& file, int columns) : file_(file), start_(file.end), columns_(columns), buffer_(kBufferSize, '\0') {
    ++file_.runs;
}

SortRun::~SortRun() {
    if (--file_.runs == 0) file_.end = 0;
}

bool SortRun::writeBytes(const char* bytes, uint32_t count) {
    if (uint64_t(start_) + bytes_ + count > 0xFFFFFFFFu || !file_.file.writeAt(start_ + bytes_, bytes, count))
        return !(failed_ = true);
    bytes_ += count;
    return true;
}

bool SortRun::append(const char* row, uint32_t length) {
    if (failed_) return false;
    if (bufferUsed_ + length > kBufferSize && !flushWrites()) return false;
    if (length > kBufferSize) {
        // A row larger than the buffer goes straight to the file.
        if (!writeBytes(row, length)) return false;
    } else {
        std::memcpy(&buffer_[bufferUsed_], row, length);
        bufferUsed_ += length;
    }
    ++rows_;
    return true;
}

bool SortRun::flushWrites() {
    if (bufferUsed_ && !writeBytes(buffer_.data(), bufferUsed_)) return false;
    bufferUsed_ = 0;
    return !failed_;
}

bool SortRun::finishWriting() {
    if (!flushWrites()) return false;
    file_.end = start_ + bytes_;
    // Runs waiting to be merged hold no buffer; reading makes one again.
    std::string().swap(buffer_);
    return rewind();
}

bool SortRun::rewind() {
    if (failed_) return false;
    bufferUsed_ = bufferOffset_ = readPosition_ = 0;
    rowsRead_ = 0;
    return true;
}

bool SortRun::fill(uint32_t count) {
    if (bufferUsed_ - bufferOffset_ >= count) return true;
    if (count > bytes_ - readPosition_ + (bufferUsed_ - bufferOffset_)) return false;
    // Keep the bytes not yet handed out, at the front of a buffer large enough
    // for them and the rest of the request.
    const uint32_t kept = bufferUsed_ - bufferOffset_;
    const uint32_t size = std::max(kBufferSize, count);
    if (buffer_.size() < size) {
        std::string larger(size, '\0');
        std::memcpy(&larger[0], buffer_.data() + bufferOffset_, kept);
        buffer_.swap(larger);
    } else if (kept) {
        std::memmove(&buffer_[0], buffer_.data() + bufferOffset_, kept);
    }
    const uint32_t chunk = std::min(uint32_t(buffer_.size()) - kept, bytes_ - readPosition_);
    if (chunk && !file_.file.readAt(start_ + readPosition_, &buffer_[kept], chunk)) return false;
    readPosition_ += chunk;
    bufferUsed_ = kept + chunk;
    bufferOffset_ = 0;
    return bufferUsed_ >= count;
}

const char* SortRun::read() {
    if (failed_ || rowsRead_ >= rows_) return nullptr;
    // The row's columns one header at a time, until the whole row lies in the buffer.
    uint32_t length = 0;
    for (int i = 0; i < columns_; ++i) {
        if (!fill(length + kSortColumnHeader)) return failed_ = true, nullptr;
        uint32_t valueLength;
        std::memcpy(&valueLength, buffer_.data() + bufferOffset_ + length + 2, 4);
        if (valueLength > bytes_) return failed_ = true, nullptr;
        length += kSortColumnHeader + valueLength;
    }
    if (!fill(length)) return failed_ = true, nullptr;
    const char* row = buffer_.data() + bufferOffset_;
    bufferOffset_ += length;
    ++rowsRead_;
    return row;
}

}  // namespace rt::db
