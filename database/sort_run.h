// Sort run: a temporary row store holding rows in sorted order, written once
// from start to end and then read back from start to end. It lives in a "kxt"
// temporary file that is deleted when the run is released. A row is, for each
// column in order, a u16 type code, a u32 byte length and the value's bytes,
// all in the machine's byte order: these files never outlive the query.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/record_codec.h"
#include "io/file_object.h"

namespace rt::db {

using SortRow = std::vector<Value>;

// Bytes a row takes in a run (and so against the sort's memory budget).
uint32_t sortRowSize(const SortRow& row);

class SortRun {
public:
    bool create();
    bool append(const SortRow& row);
    // Ends writing and rewinds for reading; false when any write failed.
    bool finishWriting();
    // Starts reading again from the first row.
    bool rewind();
    // The next row in order; false at the end or when the file cannot be read.
    bool read(SortRow& row);
    uint32_t rowCount() const { return rows_; }

private:
    bool flushWrites();
    bool readBytes(void* out, uint32_t count);

    static constexpr uint32_t kBufferSize = 64 * 1024;
    FileObject file_;
    std::string buffer_;
    uint32_t bufferUsed_ = 0;    // bytes held in the buffer
    uint32_t bufferOffset_ = 0;  // next byte to hand out while reading
    uint32_t rows_ = 0;
    uint32_t rowsRead_ = 0;
    bool failed_ = false;
};

}  // namespace rt::db
