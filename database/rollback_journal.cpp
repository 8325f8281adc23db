#include "database/rollback_journal.h"

#include <windows.h>

#include <vector>

#include "database/page_format.h"

namespace rt::db {

namespace {

constexpr uint8_t kJournalMagic[4] = {'K', 'X', 'J', '2'};
constexpr uint32_t kHeadSalt = 4, kHeadPageCount = 8, kHeadRecordCount = 12, kHeadHeader = 16,
                   kHeadChecksum = kHeadHeader + kHeaderSize;
constexpr uint32_t kRecordSize = 4 + kPageSize + 4;

uint32_t checksum(uint32_t seed, const uint8_t* bytes, uint32_t count) {
    uint32_t h = 2166136261u ^ seed;  // FNV-1a
    for (uint32_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

uint32_t recordSeed(uint32_t salt, uint32_t index) { return salt + index * 0x9E3779B9u; }

uint32_t recordOffset(uint32_t index) { return RollbackJournal::kSectorSize + index * kRecordSize; }

uint32_t freshSalt() {
    static uint32_t counter = 0;
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return checksum(++counter + GetCurrentProcessId() * 7919u, reinterpret_cast<const uint8_t*>(&t), sizeof t);
}

}  // namespace

bool RollbackJournal::writeHead(uint32_t recordCount) {
    putU32(head_ + kHeadRecordCount, recordCount);
    putU32(head_ + kHeadChecksum, checksum(getU32(head_ + kHeadSalt), head_, kHeadChecksum));
    return file_.writeAt(0, head_, kSectorSize) && file_.flush();
}

bool RollbackJournal::begin(const std::string& databasePath, const uint8_t* header, uint32_t pageCount) {
    path_ = pathFor(databasePath);
    saved_.clear();
    records_ = syncedRecords_ = 0;
    pageCountBefore_ = pageCount;
    if (!file_.create(path_)) return false;
    std::memset(head_, 0, sizeof head_);
    std::memcpy(head_, kJournalMagic, 4);
    putU32(head_ + kHeadSalt, freshSalt());
    putU32(head_ + kHeadPageCount, pageCount);
    std::memcpy(head_ + kHeadHeader, header, kHeaderSize);
    if (!writeHead(0)) {
        finish();
        return false;
    }
    return true;
}

bool RollbackJournal::save(uint32_t pageNumber, const uint8_t* oldBytes) {
    // Each record goes to its own slot, so a write that failed half way is
    // simply overwritten by the next record.
    std::vector<uint8_t> record(kRecordSize);
    putU32(record.data(), pageNumber);
    std::memcpy(record.data() + 4, oldBytes, kPageSize);
    uint32_t seed = recordSeed(getU32(head_ + kHeadSalt), records_);
    putU32(record.data() + 4 + kPageSize, checksum(seed, record.data(), 4 + kPageSize));
    if (!file_.writeAt(recordOffset(records_), record.data(), kRecordSize)) return false;
    ++records_;
    saved_.insert(pageNumber);
    return true;
}

bool RollbackJournal::sync() {
    if (!file_.isOpen()) return false;
    if (records_ == syncedRecords_) return true;
    if (!file_.flush() || !writeHead(records_)) return false;
    syncedRecords_ = records_;
    return true;
}

void RollbackJournal::finish() {
    if (!file_.isOpen()) return;
    file_.close();
    deleteFile(path_);
    saved_.clear();
    records_ = syncedRecords_ = 0;
}

void RollbackJournal::abandon() {
    file_.close();
    saved_.clear();
    records_ = syncedRecords_ = 0;
}

bool RollbackJournal::recover(FileObject& database, const std::string& databasePath) {
    std::string path = pathFor(databasePath);
    bool present = fileExists(path);
    if (database.isReadOnly()) return false;

    FileObject journal;
    uint8_t head[kSectorSize];
    uint32_t got = 0;
    // A journal that is there but cannot be read now may still hold pages to
    // put back: the file stays closed until it can be read. Only a head that
    // was read and is short or does not check counts as never written.
    if (present && (!journal.openReadOnly(path) || !journal.seek(0) || !journal.read(head, kHeadChecksum + 4, &got)))
        return false;
    bool haveHead = present && got == kHeadChecksum + 4 && std::memcmp(head, kJournalMagic, 4) == 0 &&
                    getU32(head + kHeadChecksum) == checksum(getU32(head + kHeadSalt), head, kHeadChecksum) &&
                    getU32(head + kHeadHeader) == kMagic;
    if (haveHead) {
        const uint32_t salt = getU32(head + kHeadSalt), pageCount = getU32(head + kHeadPageCount);
        const uint32_t count = getU32(head + kHeadRecordCount);
        // Every number is checked before anything is written, in 64 bits: the
        // page count within what 32-bit file positions can hold and not past
        // the file (pages before the transaction were all on the disk), each
        // page saved at most once, every record within the journal, and the
        // saved header's catalog root among the pages.
        const int64_t fileLength = database.size(), journalLength = journal.size();
        const int64_t pagesBefore = int64_t(kHeaderSize) + int64_t(pageCount) * kPageSize;
        const int64_t recordsEnd = int64_t(kSectorSize) + int64_t(count) * kRecordSize;
        if (pagesBefore > int64_t(0xFFFFFFFFu) || pagesBefore > fileLength || count > pageCount ||
            recordsEnd > journalLength || getU32(head + kHeadHeader + kHdrVersion) != kFormatVersion ||
            (pageCount > 0 && getU32(head + kHeadHeader + kHdrCatalogRoot) >= pageCount))
            return false;
        std::vector<uint8_t> record(kRecordSize);
        // Every counted record was synced before its page was overwritten, so
        // each must be whole and check; one that does not means the journal
        // itself was damaged and the file cannot be put back.
        std::vector<bool> seen(pageCount, false);
        for (uint32_t i = 0; i < count; ++i) {
            if (!journal.readAt(uint32_t(kSectorSize + int64_t(i) * kRecordSize), record.data(), kRecordSize))
                return false;
            uint32_t number = getU32(record.data());
            if (getU32(record.data() + 4 + kPageSize) != checksum(recordSeed(salt, i), record.data(), 4 + kPageSize) ||
                number >= pageCount || seen[number])
                return false;
            seen[number] = true;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (!journal.readAt(uint32_t(kSectorSize + int64_t(i) * kRecordSize), record.data(), kRecordSize))
                return false;
            uint32_t number = getU32(record.data());
            if (!database.writeAt(uint32_t(kHeaderSize + int64_t(number) * kPageSize), record.data() + 4, kPageSize))
                return false;
        }
        // The pages must be on the disk before the flag is cleared, or a power
        // cut could leave a clear flag over pages not yet put back.
        if (!database.setLength(uint32_t(pagesBefore)) || !database.flush()) return false;
        putU32(head + kHeadHeader + kHdrTransactionOpen, 0);
        if (!database.writeAt(0, head + kHeadHeader, kHeaderSize) || !database.flush()) return false;
    } else {
        // The head is synced before the flag is set: with no head, nothing was
        // journaled and no page was overwritten yet.
        uint8_t zero[4] = {};
        if (!database.writeAt(kHdrTransactionOpen, zero, 4) || !database.flush()) return false;
    }
    journal.close();
    if (present) deleteFile(path);
    return true;
}

}  // namespace rt::db
