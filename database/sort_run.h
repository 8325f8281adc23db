// Sort run: a temporary row store holding rows in sorted order, written once
// from start to end and then read back from start to end. Runs live one after
// another in a run file, a "kxt" temporary file deleted when it is released;
// a file whose runs are all released is written from its start again. A row
// is, for each column in order, a u16 type code, a u32 byte length and the
// value's bytes, all in the machine's byte order: these files never outlive
// the query.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/record_codec.h"
#include "runtime/file_object.h"

namespace rt::db {

using SortRow = std::vector<Value>;

// Bytes a row takes in a run (and so against the sort's memory budget).
uint32_t sortRowSize(const SortRow& row);

struct RunFile {
    FileObject file;
    uint32_t end = 0;  // where the next run starts
    int runs = 0;      // runs still held in the file
};

class SortRun {
public:
    // A new run written at the end of the file.
    explicit SortRun(RunFile& file);
    ~SortRun();
    SortRun(const SortRun&) = delete;
    SortRun& operator=(const SortRun&) = delete;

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
    bool writeBytes(const char* bytes, uint32_t count);
    bool readBytes(void* out, uint32_t count);

    static constexpr uint32_t kBufferSize = 32 * 1024;
    RunFile& file_;
    const uint32_t start_;
    uint32_t bytes_ = 0;         // written so far
    uint32_t readPosition_ = 0;  // bytes of the run already in the buffer
    std::string buffer_;
    uint32_t bufferUsed_ = 0;    // bytes held in the buffer
    uint32_t bufferOffset_ = 0;  // next byte to hand out while reading
    uint32_t rows_ = 0;
    uint32_t rowsRead_ = 0;
    bool failed_ = false;
};

}  // namespace rt::db
