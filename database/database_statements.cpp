// SQL text on a Database: handed to an engine that runs its own statements,
// run by the built-in executor for the built-in engine, or parsed here and
// carried out through the engine's table operations for any other engine.
#include <memory>
#include <vector>

#include "database/builtin_engine_ops.h"
#include "database/database_objects.h"
#include "database/engine_records.h"
#include "database/engine_table_source.h"
#include "database/sql_parser.h"

namespace rt::db {
namespace {

// Each statement starts by clearing the database's own error and opening its engine; a
// non-database or an engine that will not open yields null and the caller stops.
DatabaseFields* opened(ObjectInstance* database) {
    if (!isDatabase(database)) return nullptr;
    clearOwnError(database);
    if (!ensureOpen(database)) return nullptr;
    return fieldsOf<DatabaseFields>(database);
}

void runParsed(ObjectInstance* database, DatabaseFields* d, const Statement& s) {
    // c owns the C records and strings handed to the engine and frees them after the switch; an
    // operation the engine lacks is skipped without any error.
    CRecords c;
    switch (s.kind) {
    case Statement::Commit:
        if (auto commit = operation<DBCommit>(d->ops, kEngCommit)) commit(d->engine);
        break;
    case Statement::Rollback:
        if (auto rollback = operation<DBRollback>(d->ops, kEngRollback)) rollback(d->engine);
        break;
    case Statement::CreateTable:
        if (auto create = operation<DBCreateTable>(d->ops, kEngCreateTable))
            create(d->engine, c.str(s.table), c.definitions(s.columns), s.primaryKey.data(),
                   int32_t(s.primaryKey.size()));
        break;
    case Statement::AlterTableAdd:
        if (auto add = operation<DBAddColumn>(d->ops, kEngAddColumn))
            add(d->engine, c.str(s.table), c.definitions(s.columns));
        break;
    case Statement::Insert:
        if (auto insert = operation<DBInsertRecord>(d->ops, kEngInsertRecord))
            insert(d->engine, c.str(s.table), c.values(s.assignments));
        break;
    case Statement::Update:
    case Statement::Delete:
        // UPDATE and DELETE run through the executor over the engine's table cursors, and their
        // failure becomes the database's own error.
        if (SqlError e = engineChangeRows(database, s)) setOwnError(database, e.code, e.message);
        break;
    case Statement::None: break;
    }
}

}  // namespace

void runStatement(ObjectInstance* database, StringValue* sql) {
    DatabaseFields* d = opened(database);
    if (!d) return;
    ObjRef hold = ObjRef::borrow(database);
    // An engine's own execute takes precedence, then the built-in executor; only other engines
    // have their text parsed here.
    if (auto execute = operation<DBExecute>(d->ops, kEngExecute)) {
        execute(d->engine, sql);
        return;
    }
    if (d->ops == builtinEngineTable()) {
        if (SqlError e = builtinEngine(d->engine)->execute(std::string(strView(sql))))
            setOwnError(database, e.code, e.message);
        return;
    }
    Statement s;
    if (SqlError e = parseStatement(std::string(strView(sql)), s)) {
        setOwnError(database, e.code, e.message);
        return;
    }
    runParsed(database, d, s);
}

ObjectInstance* runSelect(ObjectInstance* database, StringValue* sql) {
    DatabaseFields* d = opened(database);
    if (!d) return nullptr;
    ObjRef hold = ObjRef::borrow(database);
    if (auto select = operation<DBSelect>(d->ops, kEngSelect))
        return acceptEngineCursor(database, select(d->engine, sql), "select");
    SqlError e;
    std::unique_ptr<RowCursor> rows;
    // An engine with neither select nor open-table-cursor yields no rows and no error, and
    // wrapRowCursor still receives the null rows.
    if (d->ops == builtinEngineTable()) {
        rows = builtinEngine(d->engine)->select(std::string(strView(sql)), &e);
    } else if (operation<DBOpenTableCursor>(d->ops, kEngOpenTableCursor)) {
        // Any other engine: the same executor over the engine's table cursors.
        SelectQuery q;
        if (!(e = parseSelect(std::string(strView(sql)), q))) rows = engineSelect(database, q, &e);
    }
    // A parse or execution error is recorded on the database before the rows, possibly null, are
    // wrapped.
    if (e) setOwnError(database, e.code, e.message);
    return wrapRowCursor(std::move(rows), database, false, d->ops != builtinEngineTable());
}

}  // namespace rt::db
