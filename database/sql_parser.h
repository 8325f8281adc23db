// SQL parser: recursive descent over the tokeniser. Text after a complete
// statement is ignored; every missing keyword or symbol has its own message.
#pragma once

#include "database/sql_ast.h"
#include "database/sql_tokenizer.h"

namespace rt::db {

// CREATE TABLE, ALTER TABLE ADD, UPDATE, DELETE, INSERT, COMMIT, ROLLBACK;
// any other first word gives kind None and no error.
SqlError parseStatement(const std::string& text, Statement& out);
SqlError parseSelect(const std::string& text, SelectQuery& out);

}  // namespace rt::db
