/*
 * Runs a nested-loop join over the query's FROM tables in order, with advance recursing from the
 * outermost table inward and each table's cursor held in its slot. On a table's first open,
 * pushedDown picks the WHERE comparisons it can evaluate. Those against outer columns become
 * parameter leaves, which fillParameters rewrites from the outer rows before each reopen. An
 * exhausted inner cursor is parked and restarted when possible. Select items get bound to a table
 * and column position whenever their table opens.
 */
#include "database/executor_join.h"

#include <charconv>

#include "database/text_values.h"
#include "object/string_value.h"

namespace rt::db {

JoinCursor::JoinCursor(TableSource& source, const SelectQuery& query)
    : source_(source), hidden_(query.hiddenCount), condition_(query.condition) {
    slots_.reserve(query.tables.size());
    for (const auto& t : query.tables) slots_.push_back({t, nullptr, nullptr});
    items_.reserve(query.items.size());
    for (const auto& item : query.items) items_.push_back({item});
}

// Matches the table's query name with nameEqual; -1 when no table has it.
int JoinCursor::tableIndex(const std::string& queryName) const {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (nameEqual(slots_[i].ref.queryName, queryName)) return int(i);
    return -1;
}

// False when the table has no open cursor or no column of that name; pushedDown then drops the
// comparison.
bool JoinCursor::currentText(size_t table, const std::string& column, std::string& text, bool* isNull) {
    RowCursor* c = slots_[table].cursor.get();
    if (!c) return false;
    for (int i = 0; i < c->columnCount(); ++i) {
        if (!nameEqual(c->columnName(i), column)) continue;
        Value v;
        c->columnValue(i, v);
        text = valueText(v);
        *isNull = v.isNull();
        return true;
    }
    return false;
}

namespace {
// A comparison with an outer row's NULL holds for no row (NULL equals nothing).
ConditionPtr never() {
    auto c = std::make_shared<Condition>();
    c->op = kOpNever;
    return c;
}
}  // namespace

ConditionPtr JoinCursor::pushedDown(size_t k, const ConditionPtr& node, std::vector<Parameter>* params) {
    if (!node) return nullptr;
    if (node->isConnective()) {
        auto l = pushedDown(k, node->left, params);
        auto r = pushedDown(k, node->rightSide, params);
        // A null result stands for a condition that holds for every row, so this table filters
        // nothing for it.
        if (!l && !r) return nullptr;
        // A missing side holds: "and" is the other side, "or" always holds.
        if (!l || !r) return node->op == kOpAnd ? (l ? l : r) : nullptr;
        auto c = std::make_shared<Condition>();
        c->op = node->op;
        c->left = l;
        c->rightSide = r;
        return c;
    }
    // A comparison with a column of an outer table: a parameter leaf, or the
    // outer row's current value written in now.
    auto withOuter = [&](ConditionPtr c, size_t table, const std::string& column) -> ConditionPtr {
        if (params) {
            params->push_back({c.get(), c->op, table, column});
            return c;
        }
        bool isNull = false;
        if (!currentText(table, column, c->right, &isNull)) return nullptr;
        return isNull ? never() : c;
    };
    const std::string& leftTable = node->leftQualifier.empty() ? node->leftResolved : node->leftQualifier;
    int leftIndex = tableIndex(leftTable);
    // The left column is table k's. A literal right side is kept as it is, shared and never
    // written to. A right column is taken only when its qualifier names an earlier table, whose
    // current row supplies the value.
    if (leftIndex == int(k)) {
        if (!node->rightIsColumn) return node;
        int rightIndex = node->rightQualifier.empty() ? -1 : tableIndex(node->rightQualifier);
        if (rightIndex < 0 || rightIndex >= int(k)) return nullptr;
        // A copy, so that writing per outer row into the leaf never alters condition_.
        auto c = std::make_shared<Condition>(*node);
        c->rightIsColumn = false;
        return withOuter(c, size_t(rightIndex), node->right);
    }
    // An outer column on the left and table k's on the right: the sides are swapped so table k's
    // column is on the left, with the operator looked up in mirrored (ops past kOpIsNotNull kept).
    if (node->rightIsColumn && !node->rightQualifier.empty() && tableIndex(node->rightQualifier) == int(k) &&
        leftIndex >= 0 && leftIndex < int(k)) {
        static const int mirrored[] = {0, 2, 1, 4, 3, 5, 6, 7, 8, 9};
        auto c = std::make_shared<Condition>();
        c->op = node->op <= kOpIsNotNull ? mirrored[node->op] : node->op;
        c->leftColumn = node->right;
        c->leftQualifier = slots_[k].ref.queryName;
        return withOuter(c, size_t(leftIndex), node->leftColumn);
    }
    return nullptr;
}

bool JoinCursor::fillParameters(Slot& slot) {
    for (Parameter& p : slot.params) {
        RowCursor* outer = slots_[p.table].cursor.get();
        if (!outer) return false;
        // The position is cached per outer cursor pointer. A restarted cursor keeps its pointer
        // and the cache; one opened anew may order its columns differently.
        if (p.positionOf != outer) {
            // The outer table was opened anew: find the column again.
            p.position = -1;
            for (int i = 0; i < outer->columnCount() && p.position < 0; ++i)
                if (nameEqual(outer->columnName(i), p.column)) p.position = i;
            p.positionOf = outer;
        }
        if (p.position < 0) return false;
        outer->columnValue(p.position, parameterValue_);
        Condition& leaf = *p.leaf;
        // A comparison with an outer row's NULL holds for no row (NULL equals nothing).
        leaf.op = parameterValue_.isNull() ? int(kOpNever) : p.op;
        leaf.rightIsInteger = parameterValue_.type == kTypeSmallInt || parameterValue_.type == kTypeInteger;
        if (leaf.rightIsInteger) {
            leaf.rightInteger = parameterValue_.integer;
            // The text form too, for engines that read the literal as text.
            char buffer[16];
            leaf.right.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, parameterValue_.integer).ptr);
        } else {
            leaf.right = valueText(parameterValue_);
        }
    }
    return true;
}

bool JoinCursor::openTable(size_t k) {
    Slot& slot = slots_[k];
    if (!slot.prepared) {
        slot.prepared = true;
        // Done once per slot; params hold raw pointers into leaves of slot.pushed, which the slot
        // keeps alive.
        slot.pushed = pushedDown(k, condition_, &slot.params);
    }
    ConditionPtr fallback;
    const Condition* c = slot.pushed.get();
    // When an outer value cannot be read, the condition is rebuilt for this open with values
    // written in directly, and unreadable comparisons are dropped.
    if (!fillParameters(slot)) {
        fallback = pushedDown(k, condition_, nullptr);
        c = fallback.get();
    }
    // restart can refuse, for instance when the table changed or binding failed; the table is then
    // opened anew below.
    if (slot.spent && slot.spent->restart(c)) {
        // Started over: the same columns, so the items stay bound.
        slot.cursor = std::move(slot.spent);
        return true;
    }
    // All columns are opened, so any item of this table can be bound by name.
    slot.cursor = source_.openTable(slot.ref.tableName, {"*"}, c);
    slot.spent.reset();
    RowCursor* cursor = slot.cursor.get();
    if (!cursor) return false;
    // Items owned by table k, by qualifier or else by resolved name, take this cursor's position
    // for their column; an unmatched item keeps its earlier binding.
    for (auto& b : items_) {
        const std::string& owner = b.item.qualifier.empty() ? b.item.resolved : b.item.qualifier;
        if (!nameEqual(owner, slots_[k].ref.queryName)) continue;
        for (int i = 0; i < cursor->columnCount(); ++i) {
            if (nameEqual(cursor->columnName(i), b.item.column)) {
                b.table = int(k);
                b.position = i;
                break;
            }
        }
    }
    return true;
}

bool JoinCursor::advance(size_t k) {
    bool moved;
    // Table k is on a row: the inner tables first try their next combination for it, and only when
    // they run out does k move.
    if (slots_[k].cursor) {
        if (k + 1 < slots_.size() && advance(k + 1)) return true;
        moved = slots_[k].cursor->next();
    } else {
        if (!openTable(k)) return false;
        moved = slots_[k].cursor->next();
    }
    for (;;) {
        if (!moved) {
            // Parking the cursor empties the slot, so the next advance(k) for a new outer row goes
            // through openTable and restarts it; meanwhile its items read as missing.
            slots_[k].spent = std::move(slots_[k].cursor);
            return false;
        }
        // With A holding a1 and a2, advance(0) opens A on a1 and advance(1) opens B under a1's
        // values; later calls step B until it runs out, then A moves to a2 and B restarts.
        if (k + 1 == slots_.size() || advance(k + 1)) return true;
        moved = slots_[k].cursor->next();
    }
}

std::vector<int> JoinCursor::repeatedColumns() const {
    auto owner = [](const SelectItem& item) -> const std::string& { return item.qualifier.empty() ? item.resolved : item.qualifier; };
    // For items t.a, t.b, t.a the result is 0, 1, 0.
    std::vector<int> first(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        first[i] = int(i);
        const SelectItem& item = items_[i].item;
        for (size_t j = 0; j < i; ++j) {
            const SelectItem& earlier = items_[j].item;
            if (nameEqual(owner(earlier), owner(item)) && nameEqual(earlier.column, item.column)) {
                first[i] = int(j);
                break;
            }
        }
    }
    return first;
}

std::string JoinCursor::columnName(int column) {
    if (column < 0 || column >= columnCount()) return {};
    const SelectItem& item = items_[column].item;
    return item.qualifier.empty() ? item.column : item.qualifier + "." + item.column;
}

bool JoinCursor::columnValue(int column, Value& out) {
    out = Value();
    if (column < 0 || column >= columnCount()) return false;
    const BoundItem& b = items_[column];
    // An item left unbound, or whose table is parked, reads as missing.
    if (b.table < 0 || !slots_[b.table].cursor) return false;
    return slots_[b.table].cursor->columnValue(b.position, out);
}

bool JoinCursor::deleteRow() {
    // Row changes go through only for a single-table query.
    return slots_.size() == 1 && slots_[0].cursor && slots_[0].cursor->deleteRow();
}

bool JoinCursor::updateRow(const std::vector<ColumnChange>& changes) {
    if (slots_.size() != 1 || !slots_[0].cursor) return false;
    std::vector<ColumnChange> mapped;
    // Changes on columns out of range or not bound to table 0 are skipped; the rest are renumbered
    // to the table cursor's positions.
    for (const auto& [column, text] : changes)
        if (column >= 0 && column < columnCount() && items_[column].table == 0)
            mapped.emplace_back(items_[column].position, text);
    return slots_[0].cursor->updateRow(mapped);
}

bool JoinCursor::columnIdentity(int column, std::string& name, std::string& identity) {
    if (column < 0 || column >= columnCount()) return false;
    const BoundItem& b = items_[column];
    if (b.table < 0 || !slots_[b.table].cursor) return false;
    return slots_[b.table].cursor->columnIdentity(b.position, name, identity);
}

}  // namespace rt::db
