// copy: the tables and rows of a file into another database.
//
// "sqlite:PATH" is built in when the SQLite sources were found at build time.
// Rows go in batches, each batch one transaction, and the row counts of both
// sides are compared at the end.
#include <io.h>

#include "dbtool/tool_command.h"
#include "dbtool/tool_values.h"

#if DBTOOL_WITH_SQLITE
#include "sqlite3.h"
#endif

namespace dbtool {

using namespace rt::db;

namespace {

constexpr long long kBatchRows = 20000;

// A progress bar on a terminal; nothing when standard error is a file or pipe.
class Progress {
public:
    explicit Progress(long long total) : total_(total), shown_(_isatty(_fileno(stderr)) && total > kBatchRows) {}
    void at(long long done) {
        if (!shown_) return;
        int percent = int(done * 100 / total_);
        if (percent == last_) return;
        last_ = percent;
        std::fprintf(stderr, "\r[%-40s] %3d%%", std::string(size_t(percent * 40 / 100), '#').c_str(), percent);
    }
    ~Progress() {
        if (shown_) std::fprintf(stderr, "\n");
    }

private:
    long long total_;
    bool shown_;
    int last_ = -1;
};

#if DBTOOL_WITH_SQLITE
int copyToSqlite(DatabaseEngine& engine, const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return kExitFailed;
    }
    auto exec = [&](const std::string& sql) {
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        std::fprintf(stderr, "sqlite: %s\n  in: %.200s\n", sqlite3_errmsg(db), sql.c_str());
        return false;
    };
    int result = kExitOk;
    std::vector<const TableSchema*> tables;
    for (const auto& t : engine.currentTables().all()) tables.insert(tables.begin(), &t);
    for (const TableSchema* t : tables) {
        auto columns = columnsInOrder(*t);
        std::string create = "CREATE TABLE " + sqlName(t->name) + " (", insert = "INSERT INTO " + sqlName(t->name) + " (",
                    marks;
        for (size_t i = 0; i < columns.size(); ++i) {
            create += (i ? ", " : "") + sqlName(columns[i].name) + " " + portableTypeName(columns[i].type);
            if (!columns[i].allowNull) create += " NOT NULL";
            insert += (i ? ", " : "") + sqlName(columns[i].name);
            marks += i ? ", ?" : "?";
        }
        if (!t->keyColumns.empty()) {
            create += ", PRIMARY KEY (";
            for (size_t k = 0; k < t->keyColumns.size(); ++k)
                create += (k ? ", " : "") + sqlName(t->columnByIndex(t->keyColumns[k])->name);
            create += ")";
        }
        insert += ") VALUES (" + marks + ")";
        if (!exec(create + ")")) { result = kExitFailed; break; }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
            result = kExitFailed;
            break;
        }
        long long total = 0;
        {
            auto counter = engine.openTableCursor(t->name, {columns.front().name}, nullptr);
            while (counter && counter->next()) ++total;
        }
        Progress progress(total);
        long long copied = 0;
        bool ok = exec("BEGIN");
        bool read = ok && forEachRow(engine, *t, columns, [&](const std::vector<Value>& row) {
            for (size_t i = 0; i < row.size(); ++i) {
                const Value& v = row[i];
                int c = int(i) + 1;
                switch (v.type) {
                case kTypeNull: sqlite3_bind_null(statement, c); break;
                case kTypeSmallInt: case kTypeInteger: case kTypeBoolean: sqlite3_bind_int(statement, c, v.integer); break;
                case kTypeFloat: case kTypeDouble: sqlite3_bind_double(statement, c, v.real); break;
                case kTypeLongVarBinary:
                    sqlite3_bind_blob(statement, c, v.text.data(), int(v.text.size()), SQLITE_TRANSIENT);
                    break;
                case kTypeDate: case kTypeTime: {
                    std::string text = plainText(v);
                    sqlite3_bind_text(statement, c, text.data(), int(text.size()), SQLITE_TRANSIENT);
                    break;
                }
                default: sqlite3_bind_text(statement, c, v.text.data(), int(v.text.size()), SQLITE_TRANSIENT);
                }
            }
            if (sqlite3_step(statement) != SQLITE_DONE) {
                std::fprintf(stderr, "sqlite: table %s: %s\n", t->name.c_str(), sqlite3_errmsg(db));
                return ok = false;
            }
            sqlite3_reset(statement);
            if (++copied % kBatchRows == 0) {
                if (!exec("COMMIT") || !exec("BEGIN")) return ok = false;
                progress.at(copied);
            }
            return true;
        });
        sqlite3_finalize(statement);
        if (!read || !ok) {
            if (!read && ok) reportEngineError(engine, "table " + t->name);
            exec("ROLLBACK");
            result = kExitFailed;
            break;
        }
        if (!exec("COMMIT")) { result = kExitFailed; break; }
        progress.at(copied);
        // The rows as SQLite counts them.
        sqlite3_stmt* count = nullptr;
        long long there = -1;
        if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + sqlName(t->name)).c_str(), -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            there = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        std::printf("table %s: %lld rows copied%s\n", t->name.c_str(), copied,
                    there == copied ? "" : (", but the target holds " + std::to_string(there)).c_str());
        if (there != copied) result = kExitFailed;
    }
    sqlite3_close(db);
    return result;
}
#endif

}  // namespace

int commandCopy(Args args) {
    std::string to;
    if (!takeOption(args, "--to", to) || args.size() != 1) return kExitUsage;
    if (to.compare(0, 7, "sqlite:") == 0) {
#if DBTOOL_WITH_SQLITE
        DatabaseEngine engine;
        if (!openExisting(engine, args[0])) return kExitFailed;
        FILE* exists = std::fopen(to.c_str() + 7, "rb");
        if (exists) {
            std::fclose(exists);
            std::fprintf(stderr, "dbtool: %s exists; copy makes a new SQLite file\n", to.c_str() + 7);
            return kExitFailed;
        }
        return copyToSqlite(engine, to.substr(7));
#else
        std::fprintf(stderr, "dbtool: copying to SQLite is not built in (the SQLite sources were not found at build time)\n");
        return kExitFailed;
#endif
    }
    if (to.compare(0, 5, "odbc:") == 0) {
        std::fprintf(stderr, "dbtool: copying through ODBC is not built in yet\n");
        return kExitFailed;
    }
    std::fprintf(stderr, "dbtool: --to takes sqlite:PATH\n");
    return kExitUsage;
}

}  // namespace dbtool
