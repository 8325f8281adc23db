// Sort run: a temporary row store holding rows in sorted order, written once
// from start to end and then read back from start to end. Runs live one after
// another in a run file, a "kxt" temporary file deleted when it is released;
// a file whose runs are all released is written from its start again. Rows
// are stored as the sort holds them (sort_row.h): for each column a u16 type
// code, a u32 byte length and the value's bytes.
#pragma once

#include <cstdint>
#include <string>

#include "database/sort_row.h"
#include "runtime/file_object.h"

namespace rt::db {

struct RunFile {
    FileObject file;
    uint32_t end = 0;  // where the next run starts
    int runs = 0;      // runs still held in the file
};

class SortRun {
public:
    // A new run of rows of `columns` columns, written at the end of the file.
    SortRun(RunFile& file, int columns);
    ~SortRun();
    SortRun(const SortRun&) = delete;
    SortRun& operator=(const SortRun&) = delete;

    // Appends one row of `length` bytes.
    bool append(const char* row, uint32_t length);
    // Ends writing and rewinds for reading; false when any write failed.
    bool finishWriting();
    // Starts reading again from the first row.
    bool rewind();
    // The next row in order, valid until the next read; nullptr at the end or
    // when the file cannot be read.
    const char* read();
    uint32_t rowCount() const { return rows_; }
    // A read or write of the run failed: rows read from it stop there.
    bool failed() const { return failed_; }

private:
    bool flushWrites();
    bool writeBytes(const char* bytes, uint32_t count);
    // Makes the next `count` bytes of the run available in the buffer from
    // bufferOffset_ on; false when the run has fewer.
    bool fill(uint32_t count);

    static constexpr uint32_t kBufferSize = 32 * 1024;
    RunFile& file_;
    const uint32_t start_;
    const int columns_;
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
