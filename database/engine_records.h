// The C records handed to an engine operation (column definitions, values,
// column names, condition trees), built from the parser's structures and
// owned until the holder goes.
#pragma once

#include <memory>
#include <vector>

#include "database/engine_operations.h"
#include "database/sql_ast.h"

namespace rt::db {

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
    // The internal "never" node is left out (it counts as true): the engine
    // then returns more rows, which the runtime's own filter drops again.
    DBCondition* condition(const Condition* c) {
        if (!c || c->op == kOpNever) return nullptr;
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

}  // namespace rt::db
