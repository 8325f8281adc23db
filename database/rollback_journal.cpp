#include "database/rollback_journal.h"

#include <vector>

#include "database/page_format.h"

namespace rt::db {

namespace {
constexpr uint8_t kJournalMagic[4] = {'K', 'X', 'J', '1'};
constexpr uint32_t kJournalHead = 8 + kHeaderSize;
}  // namespace

bool RollbackJournal::begin(const std::string& databasePath, const uint8_t* header, uint32_t pageCount) {
    path_ = pathFor(databasePath);
    saved_.clear();
    pageCountBefore_ = pageCount;
    if (!file_.create(path_)) return false;
    uint8_t head[kJournalHead];
    std::memcpy(head, kJournalMagic, 4);
    putU32(head + 4, pageCount);
    std::memcpy(head + 8, header, kHeaderSize);
    if (!file_.write(head, sizeof head) || !file_.flush()) {
        finish();
        return false;
    }
    return true;
}

bool RollbackJournal::save(uint32_t pageNumber, const uint8_t* oldBytes) {
    uint8_t number[4];
    putU32(number, pageNumber);
    if (!file_.write(number, 4) || !file_.write(oldBytes, kPageSize)) return false;
    saved_.insert(pageNumber);
    return true;
}

void RollbackJournal::finish() {
    if (!file_.isOpen()) return;
    file_.close();
    deleteFile(path_);
    saved_.clear();
}

bool RollbackJournal::recover(FileObject& database, const std::string& databasePath, bool transactionOpen) {
    std::string path = pathFor(databasePath);
    bool present = fileExists(path);
    if (!present && !transactionOpen) return true;
    if (database.isReadOnly()) return false;
    if (present && !transactionOpen) return deleteFile(path);  // a finished transaction's leftover

    FileObject journal;
    uint8_t head[kJournalHead];
    bool haveHead = present && journal.openReadOnly(path) && journal.readAt(0, head, sizeof head) &&
                    std::memcmp(head, kJournalMagic, 4) == 0 && getU32(head + 8) == kMagic;
    if (haveHead) {
        std::vector<uint8_t> record(4 + kPageSize);
        uint32_t at = kJournalHead;
        // Only whole records count: a torn last record was never followed by an overwrite.
        while (journal.readAt(at, record.data(), static_cast<uint32_t>(record.size()))) {
            uint32_t number = getU32(record.data());
            if (!database.writeAt(kHeaderSize + number * kPageSize, record.data() + 4, kPageSize)) return false;
            at += static_cast<uint32_t>(record.size());
        }
        uint32_t pageCount = getU32(head + 4);
        if (!database.setLength(kHeaderSize + pageCount * kPageSize)) return false;
        putU32(head + 8 + kHdrTransactionOpen, 0);
        if (!database.writeAt(0, head + 8, kHeaderSize) || !database.flush()) return false;
    } else {
        // The flag is set but nothing was journaled: no page was overwritten yet.
        uint8_t zero[4] = {};
        if (!database.writeAt(kHdrTransactionOpen, zero, 4) || !database.flush()) return false;
    }
    journal.close();
    if (present) deleteFile(path);
    return true;
}

}  // namespace rt::db
