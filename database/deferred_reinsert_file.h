// Deferred re-insertion file: records whose key changed during an update scan
// wait here until the scan's cursor closes, so the scan never meets them again.
// A "kxt" temporary file made on first use; each record is a 4-byte length in
// machine byte order, then the record's bytes.
#pragma once

#include <functional>

#include "database/record_codec.h"
#include "runtime/file_object.h"

namespace rt::db {

class DeferredReinsertFile {
public:
    bool append(const Bytes& record);
    bool empty() const { return count_ == 0; }
    // Reads the records back in order, then closes (and so deletes) the file.
    bool replay(const std::function<bool(const Bytes&)>& insert);

private:
    FileObject file_;
    uint32_t count_ = 0;
};

}  // namespace rt::db
