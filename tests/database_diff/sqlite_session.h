// A small SQLite session: statements run, query rows come back as texts
// (NULL as the empty text). Available only when built with the reference.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct sqlite3;

class SqliteSession {
public:
    SqliteSession();
    ~SqliteSession();
    bool open(const std::string& path);
    void close();
    bool exec(const std::string& sql);
    std::vector<std::vector<std::string>> query(const std::string& sql, bool* ok = nullptr);
    // Steps through a query fetching every column in its own type (no text
    // conversion, nothing kept); the number of rows.
    size_t drain(const std::string& sql);
    const std::string& lastError() const { return error_; }
    // Writes a table's rows as "INSERT INTO table VALUES(...);" lines, the way
    // SQLite's own shell dumps them (numbers as numbers, doubles with 17
    // digits, texts quoted, NULL); the number of rows.
    size_t dumpRows(const std::string& table, std::FILE* out);
    // The library's own version text (sqlite3_libversion), empty without the reference.
    static std::string version();
    // Page-cache misses, spills and writes since the last call (sqlite3_db_status).
    void cacheCounters(long long* misses, long long* spills, long long* writes);

private:
    sqlite3* db_ = nullptr;
    std::string error_;
};
