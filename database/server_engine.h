// A database served from a database server through ODBC with the built-in
// engine's meaning: the runtime parses and executes the SQL (joins, sorting,
// grouping, UPDATE and DELETE), and this engine supplies what the built-in
// one does through its operation table: schemas, table cursors, inserts,
// created tables and added columns, commit and rollback, last error.
//
// A table cursor hands the server every comparison whose result is the same
// there (numbers, dates and times, text equality folded as the built-in engine
// folds, ASCII text order) and reads rows in key order, a block at a time; the
// runtime evaluates the whole condition again on every row. Values written
// are converted from text as the built-in engine converts them. Server errors
// that mean what a built-in code means get that code and message; others keep
// the server's SQLSTATE and text ("[SQLSTATE] text").
#pragma once

#include <string>

#include "database/engine_operations.h"

namespace rt::db {

// The type a database server (PostgreSQL, SQLite) gives a column of the type
// code; null for a type that files cannot store.
const char* serverTypeName(int type);

// A new TableEngine handle, for serverEngineTable() (builtin_engine_ops.h),
// connected with the ODBC connection string; null with *message set
// ("[SQLSTATE] text") when the server cannot be reached.
void* openServerEngine(const std::string& connection, std::string* message);

}  // namespace rt::db
