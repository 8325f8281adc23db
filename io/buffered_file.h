// The file under a stream: a FileObject with a 64 KB buffer that reads ahead
// and holds written bytes back, so that a value of a few bytes costs a copy
// rather than a system call. What the stream observes is what the unbuffered
// file would give: its position, its length (bytes still held back included),
// its end, short reads at the end.
//
// Streams of this process on the same file stay coherent: before any
// operation, the other buffered files on that path (compared as normalized
// full paths) write out what they hold and forget what they read ahead.
// Held-back bytes are written on close, on destruction, by
// flushBufferedFiles() and from the exit-cleanup list, which ends the process
// after an uncaught exception or a quit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "io/file_object.h"

namespace rt {

struct BufferedFileGroup;

class BufferedFile {
public:
    static constexpr uint32_t kBufferSize = 64 * 1024;

    // Takes over an open file; its current position is the stream's.
    explicit BufferedFile(std::unique_ptr<FileObject> file);
    ~BufferedFile();
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    // The FileObject operations, with the same results.
    bool read(void* buffer, uint32_t count, uint32_t* countRead);
    bool write(const void* buffer, uint32_t count);
    bool seek(uint32_t position);
    int64_t position();
    int64_t length();  // -1 on failure
    bool setLength(uint32_t length);
    bool atEnd();
    bool isReadOnly() const { return file_->isReadOnly(); }

    // Writes the held-back bytes to the file; false when the file refused
    // them (the bytes written before stay, the held-back ones are dropped).
    bool flush();
    void close();

private:
    friend struct BufferedFileGroup;
    enum class Mode : uint8_t { Idle, Reading, Writing };

    // Makes this the file's active stream: the others give up their buffers.
    void enter();
    // Back to Idle: held-back bytes written, read-ahead forgotten.
    bool settle();
    void yieldToOther();
    bool writeThrough(const void* buffer, uint32_t count);

    std::unique_ptr<FileObject> file_;
    BufferedFileGroup* group_ = nullptr;
    std::unique_ptr<uint8_t[]> buffer_;
    // Idle: the file's pointer is at position_. Reading: buffer_ holds count_
    // bytes of the file from start_, the file's pointer is past them, and
    // position_ is start_ + cursor_. Writing: buffer_ holds count_ bytes to be
    // written at start_, where the file's pointer is; position_ is after them.
    Mode mode_ = Mode::Idle;
    uint32_t start_ = 0;
    uint32_t count_ = 0;
    uint32_t cursor_ = 0;
    uint32_t position_ = 0;
    int64_t length_ = -1;  // known length including held-back bytes, -1 unknown
};

// Writes the held-back bytes of every open buffered file; false when any
// file refused them.
bool flushBufferedFiles();

}  // namespace rt
