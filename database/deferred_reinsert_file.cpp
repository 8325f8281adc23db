/*
 * Stores records in a temporary file made on first append, each as a 4-byte length then its bytes,
 * and replays them in order, stopping at a short read, a length over kEntryArea or a refused
 * insert; replay closes the file and zeroes the count either way.
 */
#include "database/deferred_reinsert_file.h"

namespace rt::db {

bool DeferredReinsertFile::append(const Bytes& record) {
    if (!file_.isOpen() && !file_.createTemporary()) return false;
    uint32_t length = static_cast<uint32_t>(record.size());
    if (!file_.write(&length, 4) || !file_.write(record.data(), length)) return false;
    ++count_;
    return true;
}

bool DeferredReinsertFile::replay(const std::function<bool(const Bytes&)>& insert) {
    if (!file_.isOpen()) return true;
    bool ok = file_.seek(0);
    Bytes record;
    for (uint32_t i = 0; ok && i < count_; ++i) {
        uint32_t length = 0, got = 0;
        ok = file_.read(&length, 4, &got) && got == 4 && length <= kEntryArea;
        if (!ok) break;
        record.resize(length);
        ok = file_.read(record.data(), length, &got) && got == length && insert(record);
    }
    file_.close();
    count_ = 0;
    return ok;
}

}  // namespace rt::db
