/*
 * Runs each engine operation inside an Access guard. The guard takes the page store's read or
 * write lock, drops remembered catalog roots and reloads the schema when another program's commit
 * changed the file, and turns store trouble into the engine's last error. A cursor handed back to
 * the caller is wrapped in HeldRows, which keeps a hold on the store until its rows run out or it
 * is destroyed. execute parses SQL text once, sends commit and rollback to their own methods, does
 * schema changes and inserts under a write guard, and passes updates and deletes to the executor.
 */
#include "database/database_engine.h"

#include "database/executor_sort.h"
#include "database/query_executor.h"
#include "database/sort_memory.h"
#include "database/sql_parser.h"
#include "object/string_value.h"

namespace rt::db {

// Holds the file for one operation, reading again what another program's
// commit made stale; when the lock cannot be had the operation is refused
// with the busy error before it starts.
class DatabaseEngine::Access {
public:
    Access(DatabaseEngine& engine, bool write) : engine_(engine) {
        // The begin call reports whether the file is as this engine last saw it. Busy and Failed
        // record the error and leave held_ false, so the caller's test of the guard refuses the
        // operation.
        switch (write ? engine.store_.beginWrite() : engine.store_.beginRead()) {
        case PageStore::Start::Busy:
        case PageStore::Start::Failed: engine.checkDamage(); return;
        // A changed schema also means changed pages, so this case falls through to forgetting
        // catalog roots as well; the stale flag makes the reload below run.
        case PageStore::Start::SchemaChanged: engine.schemaStale_ = true; [[fallthrough]];
        case PageStore::Start::PagesChanged: engine.catalog_.forget(); break;
        case PageStore::Start::Fresh: break;
        }
        held_ = true;
        // A schema that could not be read (the file failed) is read again
        // before anything relies on it.
        if (engine.schemaStale_) {
            engine.catalog_.forget();
            // If the reload fails, the error is recorded and the lock is given back at once, so
            // the operation is refused. schemaStale_ stays set, and the next Access tries the
            // reload again.
            if (engine.tables_.loadAll()) {
                engine.schemaStale_ = false;
            } else {
                engine.checkDamage();
                engine.store_.endRead();
                held_ = false;
            }
        }
    }
    ~Access() {
        // The lock is ended with endRead whether the guard began a read or a write.
        if (held_) engine_.store_.endRead();
    }
    explicit operator bool() const { return held_; }

private:
    DatabaseEngine& engine_;
    bool held_ = false;
};

// A cursor handed out holds the file until its last row has been read (or it
// is closed), so no commit of another program can change pages under it.
class DatabaseEngine::HeldRows : public RowCursor {
public:
    HeldRows(PageStore& store, std::unique_ptr<RowCursor> rows) : store_(store), rows_(std::move(rows)) {
        // The hold taken here is given back by release, either at the end of the rows or on
        // destruction, whichever comes first. It is given back only once, because release resets
        // rows_ and returns early afterwards.
        store_.addHold();
    }
    ~HeldRows() override { release(); }
    int columnCount() override { return rows_ ? rows_->columnCount() : columns_; }
    std::string columnName(int column) override {
        if (rows_) return rows_->columnName(column);
        return column >= 0 && column < int(names_.size()) ? names_[column] : std::string();
    }
    bool columnValue(int column, Value& out) override {
        if (rows_) return rows_->columnValue(column, out);
        out = Value();
        return false;
    }
    bool next() override {
        if (!rows_) return false;
        if (rows_->next()) return true;
        release();
        return false;
    }
    bool deleteRow() override { return rows_ && rows_->deleteRow(); }
    bool updateRow(const std::vector<ColumnChange>& changes) override { return rows_ && rows_->updateRow(changes); }
    bool columnIdentity(int column, std::string& name, std::string& identity) override {
        return rows_ && rows_->columnIdentity(column, name, identity);
    }

private:
    void release() {
        if (!rows_) return;
        // The column names stay readable after the end.
        columns_ = rows_->columnCount();
        for (int i = 0; i < columns_; ++i) names_.push_back(rows_->columnName(i));
        rows_.reset();
        store_.endRead();
    }

    PageStore& store_;
    std::unique_ptr<RowCursor> rows_;
    int columns_ = 0;
    std::vector<std::string> names_;
};

std::unique_ptr<RowCursor> DatabaseEngine::held(std::unique_ptr<RowCursor> rows) {
    // A cursor that could not be opened is passed on as null and takes no hold.
    if (!rows) return nullptr;
    return std::make_unique<HeldRows>(store_, std::move(rows));
}

bool DatabaseEngine::create(const std::string& path) {
    close();
    if (!store_.create(path)) return false;
    // The system tables are created and committed so that open can later load them; if either step
    // fails, the half-made file is closed.
    if (!tables_.createSystemTables() || !store_.commit()) {
        close();
        return false;
    }
    return true;
}

bool DatabaseEngine::open(const std::string& path) {
    close();
    if (!store_.open(path)) return false;
    // open reads the schema under a read guard. A busy file or a failed load closes the store
    // again, leaving the engine with no file.
    Access access(*this, false);
    if (!access || !tables_.loadAll()) {
        store_.close();
        return false;
    }
    return true;
}

void DatabaseEngine::close() {
    store_.close();
    schemaStale_ = false;
    catalog_.forget();
    tables_.forget();
    releaseKeptSortMemory();
}

bool DatabaseEngine::checkDamage() {
    // Only one of busy, damaged and I/O failure is reported, checked in that order, yet all three
    // flags are cleared so the next operation starts clean. The method always returns false, so
    // callers can write ok || checkDamage() and still return false on failure.
    if (store_.busy()) error_.set(kErrBusy, kBusyMessage);
    else if (store_.damaged()) error_.set(kErrDamaged, kDamagedMessage);
    else if (store_.ioFailed()) error_.set(kErrIo, kIoMessage);
    store_.clearDamage();
    store_.clearIoFailure();
    store_.clearBusy();
    return false;
}

bool DatabaseEngine::createTable(const std::string& name, const std::vector<ColumnDefinition>& columns,
                                 const std::vector<uint8_t>& primaryKey) {
    Access access(*this, true);
    if (!access) return false;
    return tables_.createTable(name, columns, primaryKey) || checkDamage();
}

bool DatabaseEngine::addColumn(const std::string& table, const ColumnDefinition& column) {
    Access access(*this, true);
    if (!access) return false;
    return tables_.addColumn(table, column) || checkDamage();
}

bool DatabaseEngine::insertRecord(const std::string& table, const std::vector<NamedText>& values) {
    Access access(*this, true);
    if (!access) return false;
    return tables_.insertFromText(table, values) || checkDamage();
}

bool DatabaseEngine::insertValues(const std::string& table, const std::vector<NamedValue>& values) {
    Access access(*this, true);
    if (!access) return false;
    return tables_.insertValues(table, values) || checkDamage();
}

std::unique_ptr<RowCursor> DatabaseEngine::openTableCursor(const std::string& table,
                                                           const std::vector<std::string>& columns,
                                                           const Condition* condition) {
    Access access(*this, false);
    if (!access) return nullptr;
    return held(TableCursor::open(tables_, table, columns, condition));
}

Tables& DatabaseEngine::currentTables() {
    // The guard reloads the schema when another commit changed it. Its refusal is ignored here,
    // and tables_ is returned as it stands once the guard ends.
    Access access(*this, false);
    return tables_;
}

bool DatabaseEngine::commit() {
    Access access(*this, false);
    if (!access) return false;
    if (store_.commit()) return true;
    // A commit fails for the file's sake: another program's lock kept past
    // the time-out (the transaction stays open, to be committed again), one
    // that could not be written, or one found damaged earlier, which is
    // written no more.
    if (!store_.ioFailed() && !store_.busy()) error_.set(kErrDamaged, kDamagedMessage);
    return checkDamage();
}

bool DatabaseEngine::rollback() {
    Access access(*this, false);
    if (!access) return false;
    if (!store_.rollback()) {
        if (!store_.ioFailed() && !store_.busy()) error_.set(kErrDamaged, kDamagedMessage);
        return checkDamage();
    }
    // Tables created or columns added in the transaction are gone again.
    catalog_.forget();
    // A failed reload marks the schema stale, so the next Access reads it again before anything
    // uses it.
    if (!tables_.loadAll()) schemaStale_ = true;
    return true;
}

SqlError DatabaseEngine::runUpdate(const Statement& s) {
    // The executor returns statement errors itself; store trouble it met is moved into the
    // engine's last error here.
    SqlError e = executeUpdate(*this, s);
    checkDamage();
    return e;
}

SqlError DatabaseEngine::runDelete(const Statement& s) {
    SqlError e = executeDelete(*this, s);
    checkDamage();
    return e;
}

SqlError DatabaseEngine::execute(const std::string& sql) {
    Statement s;
    if (SqlError e = parseStatement(sql, s)) return e;
    // Commit and rollback take their own guard inside commit() and rollback(). They, like empty
    // statements, return no SQL error, and any failure is left in the last error.
    if (s.kind == Statement::Commit) commit();
    if (s.kind == Statement::Rollback) rollback();
    if (s.kind == Statement::Commit || s.kind == Statement::Rollback || s.kind == Statement::None) return {};
    Access access(*this, true);
    // A busy or unreadable file gives no SQL error here; the refusal shows only in the engine's
    // last error.
    if (!access) return {};
    switch (s.kind) {
    case Statement::CreateTable: createTable(s.table, s.columns, s.primaryKey); break;
    // Only the first column definition of the statement is added.
    case Statement::AlterTableAdd: addColumn(s.table, s.columns.front()); break;
    case Statement::Insert: {
        std::vector<NamedText> values;
        values.reserve(s.assignments.size());
        for (auto& a : s.assignments) values.emplace_back(std::move(a.column), std::move(a.value));
        insertRecord(s.table, values);
        break;
    }
    case Statement::Update: return runUpdate(s);
    case Statement::Delete: return runDelete(s);
    case Statement::Commit:
    case Statement::Rollback:
    case Statement::None: break;
    }
    return {};
}

std::unique_ptr<RowCursor> DatabaseEngine::openTable(const std::string& table, const std::vector<std::string>& columns,
                                                     const Condition* condition) {
    // This takes no guard and no hold. It is the executor's entry and is reached from select,
    // runUpdate and runDelete, which run within an existing guard.
    return TableCursor::open(tables_, table, columns, condition);
}

bool DatabaseEngine::tableColumns(const std::string& table, std::vector<std::string>& names) {
    Access access(*this, false);
    if (!access) return false;
    const TableSchema* schema = tables_.find(table);
    if (!schema) return false;
    names.clear();
    names.reserve(schema->columns.size());
    for (const auto& c : schema->columns) names.push_back(c.name);
    return true;
}

void DatabaseEngine::temporaryFileFailed() { error_.set(kErrIo, kTemporaryIoMessage); }

std::unique_ptr<RowCursor> DatabaseEngine::select(const std::string& sql, SqlError* error) {
    Access access(*this, false);
    if (!access) return nullptr;
    // The sort's memory budget follows the size of the page cache, cachePages() times kPageSize
    // bytes. For example, if kPageSize were 4096, 256 cached pages would give budgetForCache 1
    // MiB.
    return held(executeSelect(*this, sql, error, SortCursor::budgetForCache(store_.cachePages() * kPageSize)));
}

}  // namespace rt::db
