// File object: the small file abstraction that streams and the database engine
// sit on. It wraps the 16-bit-compatible Windows file calls (_lcreat, _lopen,
// _lread, _lwrite, _llseek, _lclose); positions and lengths are 32-bit.
// A temporary file lives in the system's temporary folder under a name with the
// prefix "kxt" and is deleted when it is closed.
#pragma once

#include <cstdint>
#include <string>

namespace rt {

class FileObject {
public:
    FileObject() = default;
    ~FileObject();
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    // Creates the file, truncating an existing one.
    bool create(const std::string& path);
    // Opens for reading and writing, or for reading only when that fails.
    bool openReadWriteOrReadOnly(const std::string& path);
    bool openReadOnly(const std::string& path);
    bool openReadWrite(const std::string& path);
    // Creates an empty "kxt" file in the temporary folder, deleted on close.
    bool createTemporary();

    bool isOpen() const { return handle_ != -1; }
    bool isReadOnly() const { return readOnly_; }
    const std::string& path() const { return path_; }

    // Reads up to count bytes; false on failure, else *countRead says how many.
    bool read(void* buffer, uint32_t count, uint32_t* countRead);
    bool write(const void* buffer, uint32_t count);
    bool seek(uint32_t position);
    int64_t position();
    int64_t length();  // -1 on failure
    int64_t size();    // the same in one call, the position untouched
    bool setLength(uint32_t length);
    bool atEnd();
    // Pushes written bytes to the disk (not only to the system's cache).
    bool flush();
    void close();

    // Reads exactly count bytes at position; a short read is a failure.
    bool readAt(uint32_t position, void* buffer, uint32_t count);
    bool writeAt(uint32_t position, const void* buffer, uint32_t count);

    // Byte-range locks that never wait (LockFileEx): a range may lie beyond
    // the end of the file, and locks of two handles conflict even in one
    // process. Closing the file lets go of every lock it holds.
    bool tryLock(uint64_t offset, uint32_t count, bool exclusive);
    bool unlock(uint64_t offset, uint32_t count);

private:
    int handle_ = -1;
    bool readOnly_ = false;
    bool deleteOnClose_ = false;
    std::string path_;
};

bool fileExists(const std::string& path);
bool deleteFile(const std::string& path);

}  // namespace rt
