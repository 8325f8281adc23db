#include "database/sort_run.h"

#include <algorithm>
#include <cstring>

namespace rt::db {

namespace {

constexpr uint32_t kColumnHeader = 6;  // u16 type code, u32 length

// The value's bytes in the machine's layout: integers and reals at their stored
// width, dates and times as three u16 parts, texts and long values as bytes.
uint32_t valueBytes(const Value& v, char* out) {
    switch (v.type) {
    case kTypeNull: return 0;
    case kTypeSmallInt: {
        int16_t x = int16_t(v.integer);
        if (out) std::memcpy(out, &x, 2);
        return 2;
    }
    case kTypeInteger:
        if (out) std::memcpy(out, &v.integer, 4);
        return 4;
    case kTypeBoolean:
        if (out) *out = char(v.integer ? 1 : 0);
        return 1;
    case kTypeFloat: {
        float x = float(v.real);
        if (out) std::memcpy(out, &x, 4);
        return 4;
    }
    case kTypeDouble:
        if (out) std::memcpy(out, &v.real, 8);
        return 8;
    case kTypeDate: case kTypeTime:
        if (out) std::memcpy(out, v.parts, 6);
        return 6;
    default:
        if (out && !v.text.empty()) std::memcpy(out, v.text.data(), v.text.size());
        return uint32_t(v.text.size());
    }
}

bool isByteValue(uint16_t type) {
    switch (type) {
    case kTypeNull: case kTypeSmallInt: case kTypeInteger: case kTypeBoolean:
    case kTypeFloat: case kTypeDouble: case kTypeDate: case kTypeTime:
        return false;
    default: return true;
    }
}

// A fixed-width value from its bytes; false when the length does not fit the type.
bool fixedValueFromBytes(uint16_t type, const char* p, uint32_t length, Value& v) {
    v.type = uint8_t(type);
    v.text.clear();
    switch (type) {
    case kTypeNull: return length == 0;
    case kTypeSmallInt: {
        if (length != 2) return false;
        int16_t x;
        std::memcpy(&x, p, 2);
        v.integer = x;
        return true;
    }
    case kTypeInteger:
        if (length != 4) return false;
        std::memcpy(&v.integer, p, 4);
        return true;
    case kTypeBoolean:
        if (length != 1) return false;
        v.integer = p[0];
        return true;
    case kTypeFloat: {
        if (length != 4) return false;
        float x;
        std::memcpy(&x, p, 4);
        v.real = x;
        return true;
    }
    case kTypeDouble:
        if (length != 8) return false;
        std::memcpy(&v.real, p, 8);
        return true;
    case kTypeDate: case kTypeTime:
        if (length != 6) return false;
        std::memcpy(v.parts, p, 6);
        return true;
    default: return false;
    }
}

}  // namespace

uint32_t sortRowSize(const SortRow& row) {
    uint32_t size = 0;
    for (const Value& v : row) size += kColumnHeader + valueBytes(v, nullptr);
    return size;
}

SortRun::SortRun(RunFile& file) : file_(file), start_(file.end), buffer_(kBufferSize, '\0') { ++file_.runs; }

SortRun::~SortRun() {
    if (--file_.runs == 0) file_.end = 0;
}

bool SortRun::writeBytes(const char* bytes, uint32_t count) {
    if (uint64_t(start_) + bytes_ + count > 0xFFFFFFFFu || !file_.file.writeAt(start_ + bytes_, bytes, count))
        return !(failed_ = true);
    bytes_ += count;
    return true;
}

bool SortRun::append(const SortRow& row) {
    if (failed_) return false;
    for (const Value& v : row) {
        const uint32_t length = valueBytes(v, nullptr);
        const uint16_t type = v.type;
        if (bufferUsed_ + kColumnHeader + length > kBufferSize && !flushWrites()) return false;
        if (kColumnHeader + length > kBufferSize) {
            // A value larger than the buffer goes straight to the file.
            std::string bytes(kColumnHeader + length, '\0');
            std::memcpy(&bytes[0], &type, 2);
            std::memcpy(&bytes[2], &length, 4);
            valueBytes(v, &bytes[kColumnHeader]);
            if (!writeBytes(bytes.data(), uint32_t(bytes.size()))) return false;
            continue;
        }
        char* p = &buffer_[bufferUsed_];
        std::memcpy(p, &type, 2);
        std::memcpy(p + 2, &length, 4);
        valueBytes(v, p + kColumnHeader);
        bufferUsed_ += kColumnHeader + length;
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

bool SortRun::readBytes(void* out, uint32_t count) {
    char* to = static_cast<char*>(out);
    while (count) {
        if (bufferOffset_ == bufferUsed_) {
            if (buffer_.empty()) buffer_.assign(kBufferSize, '\0');
            const uint32_t chunk = std::min(kBufferSize, bytes_ - readPosition_);
            if (chunk == 0 || !file_.file.readAt(start_ + readPosition_, &buffer_[0], chunk)) return false;
            readPosition_ += chunk;
            bufferUsed_ = chunk;
            bufferOffset_ = 0;
        }
        uint32_t n = std::min(count, bufferUsed_ - bufferOffset_);
        std::memcpy(to, &buffer_[bufferOffset_], n);
        bufferOffset_ += n;
        to += n;
        count -= n;
    }
    return true;
}

bool SortRun::read(SortRow& row) {
    if (failed_ || rowsRead_ >= rows_) return false;
    for (Value& v : row) {
        uint16_t type;
        uint32_t length;
        if (!readBytes(&type, 2) || !readBytes(&length, 4)) return !(failed_ = true);
        if (isByteValue(type)) {
            // Straight into the value's own buffer, which keeps its capacity
            // from row to row.
            v.type = uint8_t(type);
            v.text.resize(length);
            if (length && !readBytes(&v.text[0], length)) return !(failed_ = true);
            continue;
        }
        char bytes[8];
        if (length > sizeof bytes || !readBytes(bytes, length) || !fixedValueFromBytes(type, bytes, length, v))
            return !(failed_ = true);
    }
    ++rowsRead_;
    return true;
}

}  // namespace rt::db
