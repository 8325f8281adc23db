#include "database/database_engine.h"

#include "database/executor_sort.h"
#include "database/query_executor.h"
#include "database/sort_memory.h"
#include "database/sql_parser.h"
#include "object/string_value.h"

namespace rt::db {

bool DatabaseEngine::create(const std::string& path) {
    close();
    if (!store_.create(path)) return false;
    if (!tables_.createSystemTables() || !store_.commit()) {
        close();
        return false;
    }
    return true;
}

bool DatabaseEngine::open(const std::string& path) {
    close();
    if (!store_.open(path)) return false;
    if (!tables_.loadAll()) {
        store_.close();
        return false;
    }
    return true;
}

void DatabaseEngine::close() {
    store_.close();
    catalog_.forget();
    releaseKeptSortMemory();
}

bool DatabaseEngine::checkDamage() {
    if (store_.damaged()) error_.set(kErrDamaged, kDamagedMessage);
    else if (store_.ioFailed()) error_.set(kErrIo, kIoMessage);
    store_.clearDamage();
    store_.clearIoFailure();
    return false;
}

bool DatabaseEngine::createTable(const std::string& name, const std::vector<ColumnDefinition>& columns,
                                 const std::vector<uint8_t>& primaryKey) {
    return tables_.createTable(name, columns, primaryKey) || checkDamage();
}

bool DatabaseEngine::addColumn(const std::string& table, const ColumnDefinition& column) {
    return tables_.addColumn(table, column) || checkDamage();
}

bool DatabaseEngine::insertRecord(const std::string& table, const std::vector<NamedText>& values) {
    return tables_.insertFromText(table, values) || checkDamage();
}

std::unique_ptr<TableCursor> DatabaseEngine::openTableCursor(const std::string& table,
                                                             const std::vector<std::string>& columns,
                                                             const Condition* condition) {
    return TableCursor::open(tables_, table, columns, condition);
}

bool DatabaseEngine::commit() {
    if (store_.commit()) return true;
    // A commit fails only for the file's sake: one that could not be written,
    // or one found damaged earlier, which is written no more.
    if (!store_.ioFailed()) error_.set(kErrDamaged, kDamagedMessage);
    return checkDamage();
}

bool DatabaseEngine::rollback() {
    if (!store_.rollback()) {
        if (!store_.ioFailed()) error_.set(kErrDamaged, kDamagedMessage);
        return checkDamage();
    }
    // Tables created or columns added in the transaction are gone again.
    catalog_.forget();
    tables_.loadAll();
    return true;
}

SqlError DatabaseEngine::runUpdate(const Statement& s) {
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
    switch (s.kind) {
    case Statement::Commit: commit(); break;
    case Statement::Rollback: rollback(); break;
    case Statement::CreateTable: createTable(s.table, s.columns, s.primaryKey); break;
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
    case Statement::None: break;
    }
    return {};
}

std::unique_ptr<RowCursor> DatabaseEngine::openTable(const std::string& table, const std::vector<std::string>& columns,
                                                     const Condition* condition) {
    return TableCursor::open(tables_, table, columns, condition);
}

bool DatabaseEngine::tableColumns(const std::string& table, std::vector<std::string>& names) {
    const TableSchema* schema = tables_.find(table);
    if (!schema) return false;
    names.clear();
    names.reserve(schema->columns.size());
    for (const auto& c : schema->columns) names.push_back(c.name);
    return true;
}

void DatabaseEngine::temporaryFileFailed() { error_.set(kErrIo, kTemporaryIoMessage); }

std::unique_ptr<RowCursor> DatabaseEngine::select(const std::string& sql, SqlError* error) {
    return executeSelect(*this, sql, error, SortCursor::budgetForCache(store_.cachePages() * kPageSize));
}

}  // namespace rt::db
