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
#include <cstring>
#include <memory>
#include <string>

#include "runtime/file_object.h"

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

    // Bytes already read ahead: copied out, true. Otherwise nothing is done
    // and false. Likewise room in the buffer of held-back bytes. A count of 0
    // is never taken here. These are the inline part of read and write.
    bool takeReadAhead(void* buffer, uint32_t count) {
        if (count - 1 >= readCount_ - cursor_) return false;  // room is 0 unless reading
        std::memcpy(buffer, buffer_.get() + cursor_, count);
        cursor_ += count;
        return true;
    }
    bool holdBack(const void* buffer, uint32_t count) {
        if (count - 1 >= writeEnd_ - held_) return false;
        std::memcpy(buffer_.get() + held_, buffer, count);
        held_ += count;
        return true;
    }

    // The FileObject operations, with the same results. Counts stay below 2^31.
    bool read(void* buffer, uint32_t count, uint32_t* countRead) {
        if (!takeReadAhead(buffer, count)) return readSlow(buffer, count, countRead);
        *countRead = count;
        return true;
    }
    // Reads exactly count bytes; false when fewer came (then the buffer holds
    // whatever did). The way values of a fixed size are read.
    bool readAll(void* buffer, uint32_t count) {
        uint32_t got = 0;
        return takeReadAhead(buffer, count) || (readSlow(buffer, count, &got) && got == count);
    }
    bool write(const void* buffer, uint32_t count) { return holdBack(buffer, count) || writeSlow(buffer, count); }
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

    bool readSlow(void* buffer, uint32_t count, uint32_t* countRead);
    bool writeSlow(const void* buffer, uint32_t count);
    // Makes this the file's active stream: the others give up their buffers.
    void enter();
    // Back to Idle: held-back bytes written, read-ahead forgotten.
    bool settle();
    void yieldToOther();
    bool writeThrough(const void* buffer, uint32_t count);
    uint32_t here() const { return start_ + cursor_ + held_; }
    void becomeIdle(uint32_t position);

    std::unique_ptr<FileObject> file_;
    BufferedFileGroup* group_ = nullptr;
    std::unique_ptr<uint8_t[]> buffer_;
    // Only the active file of a path has bytes in its buffer. The position is
    // always start_ + cursor_ + held_.
    //  Idle: the file's pointer is at start_; the counts are 0.
    //  Reading: buffer_ holds readCount_ bytes of the file from start_, the
    //    file's pointer is past them, cursor_ of them are consumed.
    //  Writing: buffer_ holds held_ bytes to be written at start_, where the
    //    file's pointer is; writeEnd_ is the buffer's size (0 otherwise).
    Mode mode_ = Mode::Idle;
    uint32_t start_ = 0;
    uint32_t readCount_ = 0;
    uint32_t cursor_ = 0;
    uint32_t held_ = 0;
    uint32_t writeEnd_ = 0;
    bool active_ = false;  // the last of the streams on this path to operate
};

// Writes the held-back bytes of every open buffered file; false when any
// file refused them.
bool flushBufferedFiles();

}  // namespace rt
