/*
 * Wraps one SQLite connection for the database diff tests. open turns on case-sensitive LIKE. exec
 * and query run statements and keep the library's error text for lastError, while drain and
 * dumpRows step through results without keeping them, or write them out as INSERT lines.
 * cacheCounters reads page-cache counters. Without the reference build every method is a stub
 * reporting failure, zero rows, zeros or empty text.
 */
#include "sqlite_session.h"

#ifdef HAVE_SQLITE_REFERENCE
#include <sqlite3.h>

SqliteSession::SqliteSession() = default;
SqliteSession::~SqliteSession() { close(); }

void SqliteSession::close() {
    // sqlite3_close on a null handle does nothing, so a second close, or the destructor after
    // close, does no harm.
    sqlite3_close(db_);
    db_ = nullptr;
}

bool SqliteSession::open(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) return false;
    return exec("PRAGMA case_sensitive_like = ON");
}

bool SqliteSession::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    // sqlite3_exec can fail without setting a message; "?" keeps error_ non-empty then.
    error_ = message ? message : "?";
    sqlite3_free(message);
    return false;
}

std::vector<std::vector<std::string>> SqliteSession::query(const std::string& sql, bool* ok) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* s = nullptr;
    bool good = sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (good && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            const unsigned char* t = sqlite3_column_text(s, i);
            // NULL columns come back as empty text, so NULL and '' cannot be told apart here.
            row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        rows.push_back(std::move(row));
    }
    // A step error such as SQLITE_BUSY sets ok false, but the rows fetched before it are still
    // returned.
    good = good && rc == SQLITE_DONE;
    if (!good) error_ = sqlite3_errmsg(db_);
    sqlite3_finalize(s);
    if (ok) *ok = good;
    return rows;
}

size_t SqliteSession::drain(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return 0;
    size_t rows = 0;
    // The sink is volatile so the compiler keeps every column fetch.
    volatile double sink = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER: sink = sink + double(sqlite3_column_int(s, i)); break;
            case SQLITE_FLOAT: sink = sink + sqlite3_column_double(s, i); break;
            case SQLITE_NULL: break;
            default: sink = sink + double(sqlite3_column_bytes(s, i)); sqlite3_column_text(s, i);
            }
        }
        ++rows;
    }
    sqlite3_finalize(s);
    return rows;
}
size_t SqliteSession::dumpRows(const std::string& table, std::FILE* out) {
    sqlite3_stmt* s = nullptr;
    // The table name is pasted in unquoted, so it must already be a valid identifier.
    if (sqlite3_prepare_v2(db_, ("SELECT * FROM " + table).c_str(), -1, &s, nullptr) != SQLITE_OK) return 0;
    size_t rows = 0;
    std::string line;
    char number[40];
    while (sqlite3_step(s) == SQLITE_ROW) {
        line = "INSERT INTO " + table + " VALUES(";
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            if (i) line += ',';
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_NULL: line += "NULL"; break;
            // The 64-bit read keeps integers beyond int range exact, and 40 bytes fits any of
            // them.
            case SQLITE_INTEGER: std::snprintf(number, sizeof number, "%lld", sqlite3_column_int64(s, i)); line += number; break;
            // Seventeen significant digits read back to the same double, so the dump round-trips.
            case SQLITE_FLOAT: std::snprintf(number, sizeof number, "%.17g", sqlite3_column_double(s, i)); line += number; break;
            default: {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
                line += '\'';
                for (int k = 0, n = sqlite3_column_bytes(s, i); k < n; ++k) {
                    // Quotes are doubled, so it's becomes 'it''s'; blobs also take this text path.
                    if (text[k] == '\'') line += '\'';
                    line += text[k];
                }
                line += '\'';
            }
            }
        }
        line += ");\n";
        std::fwrite(line.data(), 1, line.size(), out);
        ++rows;
    }
    sqlite3_finalize(s);
    return rows;
}

std::string SqliteSession::version() { return sqlite3_libversion(); }

void SqliteSession::cacheCounters(long long* misses, long long* spills, long long* writes) {
    int current = 0, highest = 0;
    // The reset flag of 1 zeroes each counter after reading, so each call reports counts since the
    // previous call.
    sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 1);
    *misses = current;
    sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_SPILL, &current, &highest, 1);
    *spills = current;
    sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 1);
    *writes = current;
}
#else
size_t SqliteSession::dumpRows(const std::string&, std::FILE*) { return 0; }
std::string SqliteSession::version() { return std::string(); }
void SqliteSession::cacheCounters(long long* misses, long long* spills, long long* writes) {
    *misses = *spills = *writes = 0;
}
SqliteSession::SqliteSession() = default;
SqliteSession::~SqliteSession() = default;
void SqliteSession::close() {}
bool SqliteSession::open(const std::string&) { return false; }
bool SqliteSession::exec(const std::string&) { return false; }
std::vector<std::vector<std::string>> SqliteSession::query(const std::string&, bool* ok) {
    if (ok) *ok = false;
    return {};
}
size_t SqliteSession::drain(const std::string&) { return 0; }
#endif
