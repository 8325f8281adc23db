// The structures the SQL parser builds and the executor runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/schema.h"

namespace rt::db {

enum ConditionOp {
    kOpEqual = 0, kOpLess = 1, kOpGreater = 2, kOpLessEqual = 3, kOpGreaterEqual = 4, kOpNotEqual = 5,
    kOpLike = 6, kOpNotLike = 7, kOpIsNull = 8, kOpIsNotNull = 9, kOpAnd = 64, kOpOr = 65,
    kOpNever = 66,  // internal: a comparison with NULL, which holds for no row
};

struct Condition {
    int op = kOpEqual;
    // Comparison
    std::string leftColumn, leftQualifier, leftResolved;
    bool rightIsColumn = false;
    std::string right, rightQualifier;
    // The right literal as an integer when it was made from an integer value
    // (a join's outer row), so that binding need not parse the text again.
    bool rightIsInteger = false;
    int32_t rightInteger = 0;
    // Connective
    std::shared_ptr<Condition> left, rightSide;

    bool isConnective() const { return op == kOpAnd || op == kOpOr; }
};
using ConditionPtr = std::shared_ptr<Condition>;

enum Aggregate { kAggNone = 0, kAggCount = 1, kAggAvg = 2, kAggSum = 3, kAggMin = 4, kAggMax = 5 };

struct SelectItem {
    std::string column;     // or "*"
    std::string qualifier;  // as written, may be empty
    std::string resolved;   // table query name after validation
    int aggregate = kAggNone;
    bool isResolved = false;
    bool implicit = false;  // a column validation picked (from "*" or COUNT(*)): tied to its table for good
};

struct TableRef {
    std::string queryName;
    std::string tableName;
};

struct SortKey {
    int column = -1;  // select-list index, -1 for the next hidden item
    bool descending = false;
};

struct SelectQuery {
    std::vector<SelectItem> items;  // visible items, then hidden ones
    int hiddenCount = 0;
    std::vector<TableRef> tables;
    ConditionPtr condition;
    std::vector<SortKey> sortKeys;
    bool groupBy = false;
};

struct Assignment {
    std::string column;
    std::string value;
};

struct Statement {
    enum Kind { None, Commit, Rollback, CreateTable, AlterTableAdd, Update, Delete, Insert } kind = None;
    std::string table;
    std::vector<ColumnDefinition> columns;  // CREATE TABLE, ALTER TABLE ADD (one)
    std::vector<uint8_t> primaryKey;
    std::vector<Assignment> assignments;    // UPDATE (reverse order of writing), INSERT
    ConditionPtr condition;
};

struct SqlError {
    int code = 0;
    std::string message;
    explicit operator bool() const { return code != 0; }
};

}  // namespace rt::db
