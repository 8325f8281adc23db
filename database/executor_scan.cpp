#include "database/executor_scan.h"

#include <cstdio>
#include <cstring>

#include "database/text_values.h"
#include "object/string_value.h"

namespace rt::db {

bool likeMatch(std::string_view text, std::string_view pattern) {
    // Iterative match remembering only the last '%': linear in practice and
    // never exponential, whatever the number of '%' in the pattern.
    size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '%') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == '_' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '%') ++p;
    return p == pattern.size();
}

namespace {

bool ordered(int op, int cmp) {
    switch (op) {
    case kOpEqual: return cmp == 0;
    case kOpLess: return cmp < 0;
    case kOpGreater: return cmp > 0;
    case kOpLessEqual: return cmp <= 0;
    case kOpGreaterEqual: return cmp >= 0;
    case kOpNotEqual: return cmp != 0;
    default: return false;
    }
}

template <typename T> int three(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Binds a condition into a tree of bound nodes, reusing the nodes already
// there (a cursor started over for the next outer row of a join binds a
// condition of the same shape each time, without allocating).
void bindInto(std::unique_ptr<BoundCondition>& b, const TableSchema& t, const Condition* c, bool* ok) {
    if (!c) {
        b.reset();
        return;
    }
    if (!b) b = std::make_unique<BoundCondition>();
    b->op = c->op;
    if (c->isConnective()) {
        bindInto(b->left, t, c->left.get(), ok);
        bindInto(b->right, t, c->rightSide.get(), ok);
        return;
    }
    b->left.reset();
    b->right.reset();
    if (c->op == kOpNever) return;
    if (!b->column || !nameEqual(b->columnName, c->leftColumn)) {
        b->columnName = c->leftColumn;
        b->column = t.column(c->leftColumn);
    }
    b->literal = c->right;
    if (!b->column) *ok = false;
    else if (b->column->type == kTypeSmallInt || b->column->type == kTypeInteger)
        b->literalInteger = c->rightIsInteger ? c->rightInteger : textToInteger(b->literal);
    else if (b->column->type == kTypeFloat || b->column->type == kTypeDouble) b->literalNumber = textToNumber(b->literal);
}

std::unique_ptr<BoundCondition> bind(const TableSchema& t, const Condition* c, bool* ok) {
    std::unique_ptr<BoundCondition> b;
    bindInto(b, t, c, ok);
    return b;
}

// A comparison whose literal was converted when the condition was bound.
bool compareBound(const Value& v, const BoundCondition& c) {
    const bool orderedOp = c.op >= kOpEqual && c.op <= kOpNotEqual;
    if (orderedOp && !v.isNull()) {
        if ((v.type == kTypeSmallInt || v.type == kTypeInteger) &&
            (c.column->type == kTypeSmallInt || c.column->type == kTypeInteger))
            return ordered(c.op, three(v.integer, c.literalInteger));
        if ((v.type == kTypeFloat || v.type == kTypeDouble) &&
            (c.column->type == kTypeFloat || c.column->type == kTypeDouble))
            return ordered(c.op, three(v.real, c.literalNumber));
    }
    return compareValue(v, c.op, c.literal);
}
// The usual filter, a number column against a number, straight from the
// stored bytes: no value is built. False when the field needs the general
// comparison (another type, or another operator).
bool compareStored(const uint8_t* e, uint32_t length, const BoundCondition& c, bool* result) {
    if (c.op < kOpEqual || c.op > kOpNotEqual) return false;
    const uint8_t columnType = c.column->type;
    const bool integerColumn = columnType == kTypeSmallInt || columnType == kTypeInteger;
    const bool realColumn = columnType == kTypeFloat || columnType == kTypeDouble;
    if (!integerColumn && !realColumn) return false;
    uint8_t type;
    const uint8_t* p;
    if (!findField(e, length, c.column->index, &type, &p)) {
        *result = false;
        return true;
    }
    switch (type) {
    case kTypeNull: *result = false; return true;  // NULL compares false
    case kTypeSmallInt:
    case kTypeInteger:
        if (!integerColumn) return false;
        *result = ordered(c.op, three(type == kTypeInteger ? int32_t(getU32(p)) : int32_t(int16_t(getU16(p))),
                                      c.literalInteger));
        return true;
    case kTypeDouble: {
        if (!realColumn) return false;
        const uint64_t bits = uint64_t(getU32(p)) << 32 | getU32(p + 4);
        double d;
        std::memcpy(&d, &bits, 8);
        *result = ordered(c.op, three(d, c.literalNumber));
        return true;
    }
    case kTypeFloat: {
        if (!realColumn) return false;
        const uint32_t bits = getU32(p);
        float f;
        std::memcpy(&f, &bits, 4);
        *result = ordered(c.op, three(double(f), c.literalNumber));
        return true;
    }
    default: return false;
    }
}
}  // namespace

bool compareValue(const Value& v, int op, const std::string& literal) {
    if (op == kOpIsNull) return v.isNull();
    if (op == kOpIsNotNull) return !v.isNull();
    if (v.isNull()) return false;
    bool like = op == kOpLike || op == kOpNotLike;
    int parts[3];
    switch (v.type) {
    case kTypeSmallInt: case kTypeInteger:
        return !like && ordered(op, three(v.integer, textToInteger(literal)));
    case kTypeVarChar: case kTypeForeignText:
        if (like) return likeMatch(v.text, literal) == (op == kOpLike);
        return ordered(op, foldedCompare(v.text, literal));
    case kTypeFloat: case kTypeDouble:
        return !like && ordered(op, three(v.real, textToNumber(literal)));
    case kTypeDate: case kTypeTime: {
        // A literal that does not split into a date or time compares false.
        bool split = v.type == kTypeDate ? splitParts(literal, '-', 3, 3, parts) : splitParts(literal, ':', 2, 3, parts);
        if (like || !split) return false;
        int cmp = 0;
        for (int i = 0; i < 3 && cmp == 0; ++i) cmp = three(int(v.parts[i]), parts[i]);
        return ordered(op, cmp);
    }
    default: return false;
    }
}

std::unique_ptr<TableCursor> TableCursor::open(Tables& tables, const std::string& table,
                                               const std::vector<std::string>& columns, const Condition* condition) {
    TableSchema* live = tables.find(table);
    if (!live) return nullptr;
    if (!live->snapshot) {
        auto copy = std::make_shared<TableSchema>(*live);
        copy->snapshot.reset();
        live->snapshot = std::move(copy);
    }
    std::unique_ptr<TableCursor> cursor(new TableCursor(tables, live->snapshot));
    const TableSchema* schema = cursor->schema_.get();
    bool ok = true;
    cursor->condition_ = bind(*schema, condition, &ok);
    if (!ok) return nullptr;
    cursor->columns_.reserve(columns.size() == 1 && columns[0] == "*" ? schema->columns.size() : columns.size());
    for (const auto& name : columns) {
        if (name == "*") {
            for (const auto& c : schema->columns) cursor->columns_.push_back(&c);
        } else if (const ColumnSchema* c = schema->column(name)) {
            cursor->columns_.push_back(c);
        } else {
            return nullptr;
        }
    }
    cursor->tree_ = tables.openTree(*schema);
    if (!cursor->tree_) return nullptr;
    cursor->findSeekKey();
    ++live->useCount;
    cursor->generation_ = tables.generation();
    cursor->closed_ = false;
    return cursor;
}

TableCursor::~TableCursor() { close(); }

bool TableCursor::restart(const Condition* condition) {
    TableSchema* live = tables_.findId(schema_->id);
    if (generation_ != tables_.generation() || !live || live->name != schema_->name ||
        live->columns.size() != schema_->columns.size())
        return false;
    bool ok = true;
    bindInto(condition_, *schema_, condition, &ok);
    if (!ok) {
        // A condition naming an unknown column: the caller opens the table
        // anew and reports it; the cursor is not used again.
        condition_.reset();
        return false;
    }
    close();
    tree_->rewind();
    seekKey_.clear();
    sought_ = false;
    findSeekKey();
    ++live->useCount;
    closed_ = false;
    return true;
}

bool TableCursor::close() {
    if (closed_) return true;
    closed_ = true;
    onRow_ = false;
    if (TableSchema* live = tables_.findId(schema_->id); live && live->useCount > 0) --live->useCount;
    return tree_->close();
}

std::string TableCursor::columnName(int column) {
    return column >= 0 && column < columnCount() ? columns_[column]->name : std::string();
}

// A rollback may take the table away under an open cursor: the cursor then
// ends without touching pages that are no longer the table's.
bool TableCursor::present() {
    if (closed_ || generation_ == tables_.generation()) return !closed_;
    generation_ = tables_.generation();
    const TableSchema* live = tables_.findId(schema_->id);
    if (live && live->name == schema_->name) return true;
    onRow_ = false;
    closed_ = true;
    return false;
}

bool TableCursor::columnValue(int column, Value& out) {
    out = Value();
    if (!present() || !onRow_ || column < 0 || column >= columnCount()) return false;
    uint32_t length;
    const uint8_t* e = tree_->entry(&length);
    return e && tables_.readValue(e, length, *columns_[column], out);
}

bool TableCursor::evaluate(const BoundCondition* c) {
    if (!c) return true;
    if (c->op == kOpAnd) return evaluate(c->left.get()) && evaluate(c->right.get());
    if (c->op == kOpOr) return evaluate(c->left.get()) || evaluate(c->right.get());
    if (c->op == kOpNever) return false;
    uint32_t length;
    const uint8_t* e = tree_->entry(&length);
    if (!e) return false;
    bool result;
    if (compareStored(e, length, *c, &result)) return result;
    Value v;
    if (!readColumn(e, length, c->column->index, v)) return false;
    return compareBound(v, *c);
}

// With "key = integer" among the top-level conjuncts, where the key is the
// table's first primary-key column and an integer, only the entries under that
// key prefix can match: the cursor seeks there instead of walking the table.
void TableCursor::findSeekKey() {
    if (schema_->keyColumns.empty()) return;
    const ColumnSchema* key = schema_->columnByIndex(schema_->keyColumns.front());
    if (!key || key->type != kTypeInteger) return;
    // The conjuncts right side first, as a join's inner table restarts once
    // per outer row: no list is allocated to walk them.
    auto find = [key](const BoundCondition* c, auto& self) -> const BoundCondition* {
        if (!c) return nullptr;
        if (c->op == kOpAnd) {
            const BoundCondition* found = self(c->right.get(), self);
            return found ? found : self(c->left.get(), self);
        }
        return c->op == kOpEqual && c->column == key ? c : nullptr;
    };
    if (const BoundCondition* c = find(condition_.get(), find)) {
        seekKey_.clear();
        appendKeyPart(Value::ofInteger(c->literalInteger), seekKey_);
    }
}

bool TableCursor::next() {
    if (!present()) return false;
    for (;;) {
        bool moved;
        if (!seekKey_.empty() && !sought_) {
            sought_ = true;
            moved = tree_->seek(seekKey_) && (tree_->onEntry() || tree_->next());
        } else {
            moved = tree_->next();
        }
        if (!moved || (!seekKey_.empty() && !tree_->keyStartsWith(seekKey_))) break;
        if (evaluate(condition_.get())) return onRow_ = true;
    }
    onRow_ = false;
    close();  // exhausted: replays deferred records
    return false;
}

bool TableCursor::deleteRow() { return present() && onRow_ && tree_->markDeleted(); }

bool TableCursor::updateRow(const std::vector<ColumnChange>& changes) {
    if (!present() || !onRow_) return false;
    std::vector<std::pair<uint8_t, std::string>> byIndex;
    for (const auto& [column, text] : changes) {
        if (column < 0 || column >= columnCount()) continue;
        byIndex.emplace_back(columns_[column]->index, text);
    }
    // The row is rebuilt by the table's current columns, so that columns added
    // since the cursor opened keep their values; a table rolled away takes no rows.
    const TableSchema* live = tables_.findId(schema_->id);
    return live && tables_.replaceFromText(*tree_, *live, byIndex);
}

bool identityPart(const ColumnSchema& column, const Value& v, std::string& out) {
    out += column.name + "=";
    char buffer[48];
    switch (v.type) {
    case kTypeNull: return true;
    case kTypeSmallInt: case kTypeInteger: out += std::to_string(v.integer); return true;
    case kTypeFloat: case kTypeDouble: out += numberText(v.real); return true;
    case kTypeVarChar: case kTypeForeignText:
        out += '\'';
        for (char c : v.text) out += c == '\'' ? std::string("''") : std::string(1, c);
        out += '\'';
        return true;
    case kTypeDate: case kTypeTime:
        std::snprintf(buffer, sizeof buffer, v.type == kTypeDate ? "'%u-%u-%u'" : "'%u:%u:%u'", v.parts[0], v.parts[1],
                      v.parts[2]);
        out += buffer;
        return true;
    default: return false;
    }
}

bool TableCursor::columnIdentity(int column, std::string& name, std::string& identity) {
    if (!present() || !onRow_ || column < 0 || column >= columnCount()) return false;
    uint32_t length;
    const uint8_t* e = tree_->entry(&length);
    if (!e) return false;
    name = schema_->name + "!" + columns_[column]->name;
    identity.clear();
    for (size_t k = 0; k < schema_->keyColumns.size(); ++k) {
        const ColumnSchema* key = schema_->columnByIndex(schema_->keyColumns[k]);
        Value v;
        if (!key || !readColumn(e, length, key->index, v)) return false;
        if (k) identity += " and ";
        if (!identityPart(*key, v, identity)) return false;
    }
    return true;
}

}  // namespace rt::db
