// SQL text on a Database: handed to an engine that runs its own statements,
// run by the built-in executor for the built-in engine, or parsed here and
// carried out through the engine's table operations for any other engine.
#include <memory>
#include <vector>

#include "database/builtin_engine_ops.h"
#include "database/database_objects.h"
#include "database/sql_parser.h"

namespace rt::db {
namespace {

// Owns the C records handed to an engine operation.
class CRecords {
public:
    StringValue* str(std::string_view v) { return strings_.emplace_back(v).get(); }
    DBColumnDefinition* definitions(const std::vector<ColumnDefinition>& columns) {
        DBColumnDefinition* head = nullptr;
        for (auto it = columns.rbegin(); it != columns.rend(); ++it)
            head = keep(defs_, DBColumnDefinition{head, str(it->name), it->type, it->allowNull});
        return head;
    }
    DBNamedValue* values(const std::vector<Assignment>& list) {
        DBNamedValue* head = nullptr;
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            head = keep(values_, DBNamedValue{head, str(it->column), str(it->value)});
        return head;
    }
    DBColumnName* names(const std::vector<std::string>& list) {
        DBColumnName* head = nullptr;
        for (auto it = list.rbegin(); it != list.rend(); ++it) head = keep(names_, DBColumnName{head, str(*it)});
        return head;
    }
    DBCondition* condition(const Condition* c) {
        if (!c) return nullptr;
        DBCondition d{};
        d.op = c->op;
        if (c->isConnective()) {
            d.left = condition(c->left.get());
            d.rightSide = condition(c->rightSide.get());
        } else {
            d.leftColumn = str(c->leftColumn);
            d.leftQualifier = str(c->leftQualifier);
            d.leftResolved = str(c->leftResolved);
            d.rightIsColumn = c->rightIsColumn;
            d.right = str(c->right);
            d.rightQualifier = str(c->rightQualifier);
        }
        return keep(conditions_, d);
    }

private:
    template <typename T>
    T* keep(std::vector<std::unique_ptr<T>>& store, T value) {
        store.push_back(std::make_unique<T>(value));
        return store.back().get();
    }
    std::vector<Str> strings_;
    std::vector<std::unique_ptr<DBColumnDefinition>> defs_;
    std::vector<std::unique_ptr<DBNamedValue>> values_;
    std::vector<std::unique_ptr<DBColumnName>> names_;
    std::vector<std::unique_ptr<DBCondition>> conditions_;
};

DatabaseFields* opened(ObjectInstance* database) {
    if (!isDatabase(database)) return nullptr;
    clearOwnError(database);
    if (!ensureOpen(database)) return nullptr;
    return fieldsOf<DatabaseFields>(database);
}

// UPDATE and DELETE on another engine: a filtered cursor of the table, walked.
void changeRows(ObjectInstance* database, DatabaseFields* d, const Statement& s) {
    auto open = operation<DBOpenTableCursor>(d->ops, kEngOpenTableCursor);
    if (!open) return;
    CRecords c;
    ObjRef cursor = ObjRef::adopt(open(d->engine, c.str(s.table), c.names({"*"}), c.condition(s.condition.get())));
    if (!isCursor(cursor.get())) return;
    auto* f = fieldsOf<CursorFields>(cursor.get());
    if (!f->database) objectAssign(&f->database, database);
    std::vector<std::pair<int32_t, Str>> changes;
    for (const auto& a : s.assignments) {
        int found = -1;
        for (int i = 0; i < cursorColumnCount(cursor.get()) && found < 0; ++i)
            if (nameEqual(cursorColumnName(cursor.get(), i), a.column)) found = i;
        if (found < 0) {
            setOwnError(database, 208, "Mismatched update fields");
            return;
        }
        changes.emplace_back(found, Str(a.value));
    }
    auto remove = operation<DBCursorDeleteRow>(f->ops, kCurDeleteRow);
    while (!f->eof && f->engine) {
        if (s.kind == Statement::Delete) {
            if (!remove) break;
            remove(f->engine);
        } else {
            f->edit = 1;
            for (auto& [column, value] : changes) cursorSetPending(cursor.get(), column, value.get());
            cursorUpdateImpl(cursor.get());
        }
        cursorMoveNextImpl(cursor.get());
    }
    cursorCloseImpl(cursor.get());
}

void runParsed(ObjectInstance* database, DatabaseFields* d, const Statement& s) {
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
    case Statement::Delete: changeRows(database, d, s); break;
    case Statement::None: break;
    }
}

}  // namespace

void runStatement(ObjectInstance* database, StringValue* sql) {
    DatabaseFields* d = opened(database);
    if (!d) return;
    ObjRef hold = ObjRef::borrow(database);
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
    ObjectInstance* cursor = nullptr;
    if (auto select = operation<DBSelect>(d->ops, kEngSelect)) {
        cursor = select(d->engine, sql);
    } else if (d->ops == builtinEngineTable()) {
        SqlError e;
        auto rows = builtinEngine(d->engine)->select(std::string(strView(sql)), &e);
        if (e) setOwnError(database, e.code, e.message);
        return wrapRowCursor(std::move(rows), database, false);
    } else if (auto open = operation<DBOpenTableCursor>(d->ops, kEngOpenTableCursor)) {
        // Another engine without its own select: one table, its columns and condition.
        SelectQuery q;
        if (SqlError e = parseSelect(std::string(strView(sql)), q)) {
            setOwnError(database, e.code, e.message);
            return nullptr;
        }
        if (q.tables.size() != 1 || q.hiddenCount || q.groupBy || !q.sortKeys.empty()) return nullptr;
        std::vector<std::string> columns;
        for (const auto& item : q.items) {
            if (item.aggregate != kAggNone) return nullptr;
            columns.push_back(item.column);
        }
        CRecords c;
        cursor = open(d->engine, c.str(q.tables[0].tableName), c.names(columns), c.condition(q.condition.get()));
    }
    if (isCursor(cursor)) {
        auto* f = fieldsOf<CursorFields>(cursor);
        if (!f->database) objectAssign(&f->database, database);
    }
    return cursor;
}

}  // namespace rt::db
