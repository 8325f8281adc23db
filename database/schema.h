// In-memory description of user tables and the engine's error state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt::db {

struct ColumnDefinition {
    std::string name;
    uint8_t type = 0;
    uint8_t allowNull = 1;
};

struct ColumnSchema {
    uint8_t index = 0;  // the record column number
    std::string name;
    uint8_t allowNull = 1;
    uint8_t type = 0;
};

struct TableSchema {
    std::string name;
    uint32_t id = 0;
    int useCount = 0;
    std::vector<ColumnSchema> columns;  // by column name, a-z folded, as "sys$fields" keeps them
    std::vector<uint8_t> keyColumns;    // primary-key column numbers in key order
    // A copy that open cursors share, made on first use; a schema that changes
    // is replaced whole, which drops it, so a cursor keeps the columns it opened with.
    mutable std::shared_ptr<const TableSchema> snapshot;

    const ColumnSchema* column(std::string_view name) const;
    const ColumnSchema* columnByIndex(uint8_t index) const;
};

struct EngineError {
    int code = 0;
    std::string message;
    void set(int c, std::string m) { code = c; message = std::move(m); }
    void clear() { code = 0; }
};

enum EngineErrorCode {
    kErrTableExists = 2000,
    kErrInternal = 2001,
    kErrUnsupportedType = 2002,
    kErrUnknownTable = 2003,
    kErrBadFormat = 2004,
    kErrBlobWrite = 2005,
    kErrDamaged = 2006,
    kErrIo = 2007,
    kErrBusy = 2008,
};

inline constexpr const char* kDamagedMessage = "Database file is damaged";
inline constexpr const char* kIoMessage = "Unable to read or write the database file";
// Another program (or another Database on the same file) kept its lock past the busy time-out.
inline constexpr const char* kBusyMessage = "The database is locked by another program";
// The same code when a query's temporary file (a sort's runs) fails.
inline constexpr const char* kTemporaryIoMessage = "Unable to read or write a temporary file";

}  // namespace rt::db
