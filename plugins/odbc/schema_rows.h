// Rows held in memory, for the table and field schema cursors: the catalog
// functions' results reshaped into the columns the runtime's schema cursors have.
#pragma once

#include <string>
#include <vector>

#include "runtime_interface.h"

namespace odbcsource {

class SchemaRows {
public:
    struct Cell {
        int32_t type = kNull;
        std::string bytes;
        static Cell text(std::string v) { return {kVarChar, std::move(v)}; }
        static Cell integer(int32_t v) { return {kInteger, std::string(reinterpret_cast<const char*>(&v), 4)}; }
        static Cell boolean(bool v) { return {kBoolean, std::string(1, char(v))}; }
    };
    explicit SchemaRows(std::vector<std::string> names) : names_(std::move(names)) {}
    void add(std::vector<Cell> row) { rows_.push_back(std::move(row)); }
    size_t rowCount() const { return rows_.size(); }
    int32_t columnCount() const { return int32_t(names_.size()); }
    const std::string& columnName(int32_t column) const;
    bool next() { return ++current_ < rows_.size(); }
    void value(int32_t column, const void** bytes, int32_t* type, int32_t* length) const;

private:
    std::vector<std::string> names_;
    std::vector<std::vector<Cell>> rows_;
    size_t current_ = size_t(-1);
};

}  // namespace odbcsource
