// Fault hooks of the file object, compiled in only when RT_FILE_FAULTS is
// defined (the fault-injection build of runtime/file_object.cpp that test programs
// link instead of the ordinary one); the runtime itself carries none of this.
//
// A test installs a FileFaultHooks object; every file operation then asks it
// first whether to go ahead (false makes the operation fail without touching
// the file) and tells it afterwards what reached the file.
#pragma once

#include <cstdint>
#include <string>

namespace rt {

// Grow is any change that makes a file longer: a write that ends past the
// end of the file (which a full disk refuses while a write inside it goes
// through) or a set-end beyond it. Truncate is a set-end below the end.
enum class FileOp { Create, Open, Read, Write, Flush, Truncate, Grow, Delete };

class FileFaultHooks {
public:
    virtual ~FileFaultHooks() = default;
    // For a write (Write, or Grow), position and count; for a set-end
    // (Truncate, or Grow), the new length in position and count 0. Either way
    // the file ends at least at position + count after a write.
    virtual bool allow(FileOp op, const std::string& path, int handle, uint32_t position, uint32_t count) = 0;
    virtual void created(const std::string& path, int handle) {}
    virtual void wrote(const std::string& path, int handle, uint32_t position, const void* bytes, uint32_t count) {}
    virtual void lengthSet(const std::string& path, int handle, uint32_t length) {}
    virtual void flushed(const std::string& path, int handle) {}
    virtual void deleted(const std::string& path) {}
    // False when the hooks keep their own account of what is on the disk, so
    // a flush need not wait for the real one.
    virtual bool flushesReachDisk() { return true; }
};

// The hooks in force (none by default); only in the fault-injection build.
void setFileFaultHooks(FileFaultHooks* hooks);
FileFaultHooks* fileFaultHooks();

}  // namespace rt
