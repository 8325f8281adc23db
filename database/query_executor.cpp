/*
 * Runs SELECT, UPDATE and DELETE over a TableSource. UPDATE and DELETE copy the WHERE condition
 * without its qualifiers. They open one cursor on the table with every column and change or delete
 * each row it yields, stopping at the first refusal. SELECT is validated first: star items are
 * expanded, and every item and condition column is bound to one table, table by table in FROM
 * order, rewriting the query in place. The bound query becomes a JoinCursor, wrapped in a
 * SortCursor when there are sort keys and in a GroupCursor when it groups or aggregates; the group
 * column is then the first sort key.
 */
#include "database/query_executor.h"

#include "database/executor_group.h"
#include "database/executor_join.h"
#include "database/executor_sort.h"
#include "database/sql_parser.h"
#include "object/string_value.h"

namespace rt::db {

// A deep copy that keeps only the operator, the connective links, the left column name and the
// right side. Qualifiers and any binding made by validate are left out, so the copy suits a cursor
// over one table. Null gives null.
ConditionPtr singleTableCondition(const ConditionPtr& c) {
    if (!c) return nullptr;
    auto out = std::make_shared<Condition>();
    out->op = c->op;
    if (c->isConnective()) {
        out->left = singleTableCondition(c->left);
        out->rightSide = singleTableCondition(c->rightSide);
    } else {
        out->leftColumn = c->leftColumn;
        out->right = c->right;
    }
    return out;
}

SqlError executeUpdate(TableSource& source, const Statement& s, bool* rowsFailed) {
    if (rowsFailed) *rowsFailed = false;
    ConditionPtr condition = singleTableCondition(s.condition);
    // The cursor is opened with every column, so the assignment names below are looked up among
    // all of the table's columns.
    auto cursor = source.openTable(s.table, {"*"}, condition.get());
    // With no cursor, nothing is changed and no error is returned.
    if (!cursor) return {};
    std::vector<ColumnChange> changes;
    // Every assignment is matched to a column index with nameEqual before any row is touched, so
    // an unknown column (208) leaves the table unchanged.
    for (const auto& a : s.assignments) {
        int found = -1;
        for (int i = 0; i < cursor->columnCount() && found < 0; ++i)
            if (nameEqual(cursor->columnName(i), a.column)) found = i;
        if (found < 0) return SqlError{208, "Mismatched update fields"};
        changes.emplace_back(found, a.value);
    }
    // Stops at the first refused row. Rows already updated stay updated, and the return is still
    // no error; the refusal shows only through *rowsFailed.
    while (cursor->next())
        if (!cursor->updateRow(changes)) {
            if (rowsFailed) *rowsFailed = true;
            break;
        }
    return {};
}

SqlError executeDelete(TableSource& source, const Statement& s, bool* rowsFailed) {
    if (rowsFailed) *rowsFailed = false;
    ConditionPtr condition = singleTableCondition(s.condition);
    auto cursor = source.openTable(s.table, {"*"}, condition.get());
    if (!cursor) return {};
    // As with UPDATE: the first refused delete ends the walk, earlier deletions stand, and only
    // *rowsFailed tells of it.
    while (cursor->next())
        if (!cursor->deleteRow()) {
            if (rowsFailed) *rowsFailed = true;
            break;
        }
    return {};
}

namespace {

// Binds each comparison in the tree whose column is named `column` to this table. It is called
// once per table and column name in turn, so an unqualified name already bound by an earlier table
// is ambiguous (205). A qualified name binds only to the table whose query name it gives and is
// otherwise left for another table.
SqlError resolveCondition(Condition* c, const TableRef& ref, const std::string& column) {
    if (!c) return {};
    if (c->isConnective()) {
        if (SqlError e = resolveCondition(c->left.get(), ref, column)) return e;
        return resolveCondition(c->rightSide.get(), ref, column);
    }
    if (!nameEqual(c->leftColumn, column)) return {};
    if (c->leftQualifier.empty()) {
        if (!c->leftResolved.empty()) return SqlError{205, "Ambiguous column reference: " + column};
        c->leftResolved = ref.queryName;
    } else if (nameEqual(c->leftQualifier, ref.queryName)) {
        c->leftResolved = ref.queryName;
    }
    return {};
}

// Runs after every table has been seen; the first comparison still unbound, leftmost first, is
// reported as an unknown column (206).
SqlError findUnresolved(const Condition* c) {
    if (!c) return {};
    if (c->isConnective()) {
        if (SqlError e = findUnresolved(c->left.get())) return e;
        return findUnresolved(c->rightSide.get());
    }
    if (c->leftResolved.empty()) return SqlError{206, "Unknown column: " + c->leftColumn};
    return {};
}

// Changes q in place. An item left unbound gives code -1, which executeSelect turns into a null
// cursor with no error.
SqlError validate(TableSource& source, SelectQuery& q) {
    std::vector<std::string> columns;
    for (size_t t = 0; t < q.tables.size(); ++t) {
        const TableRef& ref = q.tables[t];
        if (!source.tableColumns(ref.tableName, columns)) return SqlError{202, "Invalid table " + ref.tableName};
        bool lastTable = t + 1 == q.tables.size();
        // Stars expand into this table's columns; without one the items stand.
        bool anyStar = false;
        for (const auto& item : q.items) anyStar = anyStar || (item.column == "*" && item.aggregate == kAggNone);
        std::vector<SelectItem> items;
        // Items from index visible onward are hidden. The hidden count is rebuilt below, so that
        // expansions of visible stars count as visible and hidden items stay at the end.
        size_t visible = q.items.size() - size_t(q.hiddenCount);
        size_t newVisible = 0;
        // Example: SELECT * FROM a, b with a(x, y) and b(z). After a's pass the items are a.x,
        // a.y, *; after b's pass they are a.x, a.y, b.z. A qualified b.* is replaced only on b's
        // pass.
        for (size_t i = 0; anyStar && i < q.items.size(); ++i) {
            const SelectItem& item = q.items[i];
            bool isStar = item.column == "*" && item.aggregate == kAggNone;
            if (isStar && (item.qualifier.empty() || nameEqual(item.qualifier, ref.queryName))) {
                for (const auto& name : columns) {
                    SelectItem expanded;
                    expanded.column = name;
                    expanded.qualifier = item.qualifier;
                    expanded.resolved = ref.queryName;
                    expanded.isResolved = true;
                    expanded.implicit = true;
                    items.push_back(expanded);
                    if (i < visible) ++newVisible;
                }
                // An unqualified "*" takes the columns of every table in turn.
                if (item.qualifier.empty() && !lastTable) {
                    items.push_back(item);
                    if (i < visible) ++newVisible;
                }
                continue;
            }
            items.push_back(item);
            if (i < visible) ++newVisible;
        }
        if (anyStar) {
            q.items = std::move(items);
            q.hiddenCount = int(q.items.size() - newVisible);
        }
        // Column by column in schema order, the select items and then the
        // condition: the first ambiguity met this way is the one reported.
        for (const auto& name : columns) {
            for (auto& item : q.items) {
                if (item.implicit) continue;
                // A COUNT item not yet bound takes the first column of the first table, whatever
                // column it names. It is then marked implicit, so later passes leave it alone.
                if (item.aggregate == kAggCount) {
                    if (item.isResolved) continue;
                    item.column = name;  // the table's first column
                    item.resolved = ref.queryName;
                    item.isResolved = item.implicit = true;
                    continue;
                }
                if (item.column == "*" || !nameEqual(item.column, name)) continue;
                if (!item.qualifier.empty()) {
                    if (nameEqual(item.qualifier, ref.queryName)) {
                        item.resolved = ref.queryName;
                        item.isResolved = true;
                    }
                } else {
                    // Already bound by an earlier table, so the unqualified name is ambiguous.
                    if (item.isResolved) return SqlError{205, "Ambiguous column reference: " + item.column};
                    item.resolved = ref.queryName;
                    item.isResolved = true;
                }
            }
            if (SqlError e = resolveCondition(q.condition.get(), ref, name)) return e;
        }
    }
    // Code -1 with no message marks an unbound item; executeSelect clears it.
    for (const auto& item : q.items)
        if (!item.isResolved) return SqlError{-1, ""};
    return findUnresolved(q.condition.get());
}

}  // namespace

std::unique_ptr<RowCursor> executeSelect(TableSource& source, const std::string& sql, SqlError* error,
                                         uint32_t sortBudget) {
    *error = SqlError();
    SelectQuery q;
    if ((*error = parseSelect(sql, q))) return nullptr;
    return executeSelect(source, q, error, sortBudget);
}

std::unique_ptr<RowCursor> executeSelect(TableSource& source, SelectQuery& q, SqlError* error, uint32_t sortBudget) {
    *error = SqlError();
    // A budget below the sort's least, 0 among them, is raised to kValueBudget.
    if (sortBudget < SortCursor::kValueBudget) sortBudget = SortCursor::kValueBudget;
    if ((*error = validate(source, q))) {
        if (error->code < 0) *error = SqlError();  // an unresolved item fails without a message
        return nullptr;
    }
    const int visible = int(q.items.size()) - q.hiddenCount;
    int nextHidden = visible;
    // Sort keys with a negative column take the hidden columns in order: with 3 visible items, the
    // first two such keys become columns 3 and 4.
    for (auto& k : q.sortKeys)
        if (k.column < 0) k.column = nextHidden++;
    bool aggregate = false;
    // Only visible items decide whether the query aggregates.
    for (int i = 0; i < visible; ++i) aggregate = aggregate || q.items[i].aggregate != kAggNone;

    auto join = std::make_unique<JoinCursor>(source, q);
    if (q.groupBy || aggregate) {
        std::unique_ptr<RowCursor> input;
        int groupColumn = -1;
        // With sort keys, grouped input is sorted first and GroupCursor groups on the first key's
        // column; without them groupColumn stays -1.
        if (!q.sortKeys.empty()) {
            join->exposeHidden();
            std::vector<int> repeated = join->repeatedColumns();
            // The callback refers to source, so source must outlive the returned cursor.
            input = std::make_unique<SortCursor>(std::move(join), q.sortKeys, q.hiddenCount, sortBudget, repeated,
                                                 [&source] { source.temporaryFileFailed(); });
            groupColumn = q.sortKeys.front().column;
        } else {
            input = std::move(join);
        }
        // GroupCursor is given only the visible items.
        std::vector<SelectItem> items(q.items.begin(), q.items.begin() + visible);
        return std::make_unique<GroupCursor>(std::move(input), items, groupColumn);
    }
    if (!q.sortKeys.empty()) {
        join->exposeHidden();
        std::vector<int> repeated = join->repeatedColumns();
        return std::make_unique<SortCursor>(std::move(join), q.sortKeys, q.hiddenCount, sortBudget, repeated,
                                                 [&source] { source.temporaryFileFailed(); });
    }
    return join;
}

}  // namespace rt::db
