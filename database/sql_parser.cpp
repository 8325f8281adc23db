/*
 * Turns SQL text into the Statement and SelectQuery structures by recursive descent. Each Parser
 * method pulls tokens from one SqlTokenizer with next(), and when it has read one token too far it
 * hands that token back with putBack(). parseStatement picks a method from the first word, while
 * parseSelect always runs select(). A failure comes back as an SqlError: code 200 for a missing
 * keyword or symbol, 201 for a bad name, operator or value, and 206 and 208 for table-level
 * mistakes. Parsing stops at the first error and leaves the output partly filled. The comparison
 * counter lives in the Parser, so one limit covers every condition of a single text.
 */
#include "database/sql_parser.h"

#include "database/page_format.h"

namespace rt::db {

namespace {

// Builds the value each failing step returns. A default SqlError has code 0 and tests false, which
// is how the parse functions report success.
SqlError err(int code, const char* message) { return SqlError{code, message}; }

class Parser {
public:
    explicit Parser(const std::string& text) : tokens_(text) {}

    std::string next() { return tokens_.next(); }
    void putBack(const std::string& t) { tokens_.putBack(t); }

    // Type after a column name; alterForm refuses boolean and long types.
    // On return *after holds the token that follows the definition's type.
    SqlError columnType(bool alterForm, ColumnDefinition& column, std::string* after) {
        // The type word. CHAR, CHARACTER and VARCHAR take an optional length; the other type names
        // are looked up in the table below.
        std::string type = next();
        // Reads an optional "(digits)" after the type. The digits are checked, but nothing of them
        // is kept in the column. Either way *after ends on the token past the type, so "char(10)
        // not null" leaves *after at "not".
        auto withLength = [&]() -> SqlError {
            std::string t = next();
            if (t == "(") {
                if (!isAllDigits(next())) return err(201, "Invalid field constraint");
                if (next() != ")") return err(200, "Expecting ')'");
                *after = next();
            } else {
                *after = t;
            }
            return {};
        };
        // Zero means no type has been found yet. Each branch below sets a nonzero code, or the
        // definition is refused.
        column.type = 0;
        if (keywordIs(type, "char") || keywordIs(type, "character") || keywordIs(type, "varchar")) {
            column.type = kTypeVarChar;
            if (SqlError e = withLength()) return e;
        } else {
            struct Named { const char* name; uint8_t code; bool alterToo; };
            // Each name maps to its type code. alterToo false keeps BOOLEAN out of ALTER TABLE
            // ADD: under alterForm the loop simply finds no match.
            static const Named simple[] = {{"smallint", 2, true}, {"integer", 3, true}, {"float", 6, true},
                                           {"double", 7, true}, {"date", 8, true}, {"time", 9, true},
                                           {"timestamp", 10, true}, {"boolean", 12, false}};
            for (const auto& n : simple)
                if (keywordIs(type, n.name) && (n.alterToo || !alterForm)) column.type = n.code;
            // LONG is two words, LONG VARCHAR or LONG VARBINARY. Any other second word leaves the
            // type at zero and gives "Expecting field type", and so does LONG under ALTER.
            if (column.type == 0 && !alterForm && keywordIs(type, "long")) {
                std::string sub = next();
                if (keywordIs(sub, "varchar")) column.type = kTypeLongVarChar;
                else if (keywordIs(sub, "varbinary")) column.type = kTypeLongVarBinary;
            }
            if (column.type == 0) return err(200, "Expecting field type");
            *after = next();
        }
        // A column allows NULL unless NOT NULL follows. NOT followed by anything other than NULL
        // is an error.
        column.allowNull = 1;
        if (keywordIs(*after, "not")) {
            if (!keywordIs(next(), "null")) return err(200, "Expecting 'NULL'");
            column.allowNull = 0;
            *after = next();
        }
        return {};
    }

    // Reads "name ( element, element, ... )". Each element is a column definition or PRIMARY KEY
    // (...). PRIMARY KEY must come last: the loop breaks after it, and the token read in its place
    // is not checked. Example: "t (a integer, b char(8) not null, primary key (b))" gives columns
    // a and b and primaryKey {1}.
    SqlError createTable(Statement& s) {
        s.table = next();
        if (next() != "(") return err(200, "Expecting '('");
        std::string t = next();
        if (t != ")") {
            // The token already read opens the first element; it is used as it
            // stands, since putting it back would split a bracketed name.
            bool firstElement = true;
            // current holds the token that follows each column definition, and columnType has
            // already consumed it. The loop stops when that token is ")".
            for (std::string current; current != ")";) {
                std::string first = firstElement ? t : next();
                firstElement = false;
                if (keywordIs(first, "primary")) {
                    if (!keywordIs(next(), "key")) return err(200, "Expecting 'KEY'");
                    if (next() != "(") return err(200, "Expecting '('");
                    for (std::string sep; sep != ")";) {
                        std::string name = next();
                        if (!isIdentifier(name)) return err(201, "Invalid column name");
                        int found = -1;
                        // Key names are matched only against the columns defined before the
                        // PRIMARY KEY element, so the position found is that column's index in
                        // s.columns.
                        for (size_t i = 0; i < s.columns.size() && found < 0; ++i)
                            if (keywordIs(s.columns[i].name, name.c_str())) found = int(i);
                        if (found < 0) return err(201, "Invalid column");
                        // The key stores column positions as single bytes, so a key column past
                        // position 255 cannot be recorded.
                        if (found > 255) return err(201, "Too many columns");
                        s.primaryKey.push_back(uint8_t(found));
                        sep = next();
                        if (sep != "," && sep != ")") return err(201, "Expecting ',' or ')'");
                    }
                    next();  // normally the table's closing ")"; the element list ends here
                    break;
                }
                ColumnDefinition column;
                column.name = first;
                if (SqlError e = columnType(false, column, &current)) return e;
                s.columns.push_back(column);
                if (current != "," && current != ")") return err(200, "Expecting ',' or ')'");
            }
        }
        // Both "()" and a list whose only element is PRIMARY KEY end up here with no columns.
        if (s.columns.empty()) return err(206, "CREATE TABLE requires at least one column defined");
        s.kind = Statement::CreateTable;
        return {};
    }

    // ALTER without TABLE, or without ADD after the table name, returns success with kind None,
    // the same result parseStatement gives for an unknown first word. The token after the new
    // column's type is read into after and is not used.
    SqlError alterTable(Statement& s) {
        if (!keywordIs(next(), "table")) return {};
        s.table = next();
        if (!keywordIs(next(), "add")) return {};
        ColumnDefinition column;
        column.name = next();
        std::string after;
        if (SqlError e = columnType(true, column, &after)) return e;
        s.columns.push_back(column);
        s.kind = Statement::AlterTableAdd;
        return {};
    }

    // Right-recursive list of comparisons joined by "and"/"or", no precedence.
    SqlError condition(ConditionPtr& out) {
        // Every pass over a condition recurses once per comparison: a bound on
        // their number keeps a huge WHERE from overflowing the stack.
        if (++comparisons_ > kMaxComparisons) return err(201, "Too many conditions");
        auto c = std::make_shared<Condition>();
        // The left operand is a column, optionally written "qualifier.column". Either way, op ends
        // up holding the operator token.
        std::string one = next();
        if (!isIdentifier(one)) return err(201, "Invalid column/table identifier");
        std::string op = next();
        if (op == ".") {
            c->leftQualifier = one;
            one = next();
            if (!isIdentifier(one)) return err(201, "Invalid column/table identifier");
            op = next();
        }
        c->leftColumn = one;
        static const std::pair<const char*, int> simple[] = {{"=", 0}, {"<", 1}, {">", 2}, {"<=", 3},
                                                             {">=", 4}, {"<>", 5}, {"LIKE", 6}};
        // -1 means no operator has been recognised yet. The codes in the table equal the kOp
        // values for the same comparisons.
        c->op = -1;
        for (const auto& [text, code] : simple)
            if (keywordIs(op, text)) c->op = code;
        // IS takes NULL or NOT NULL, and NOT takes LIKE. Any other follower leaves op at -1, so "a
        // IS NOT 5" is an invalid operator.
        if (keywordIs(op, "IS")) {
            std::string t = next();
            if (keywordIs(t, "NULL")) c->op = kOpIsNull;
            else if (keywordIs(t, "NOT") && keywordIs(next(), "NULL")) c->op = kOpIsNotNull;
        } else if (keywordIs(op, "NOT")) {
            if (keywordIs(next(), "LIKE")) c->op = kOpNotLike;
        }
        if (c->op < 0) return err(201, "Invalid operator");
        // Every op up to kOpNotLike compares against a right operand. IS NULL and IS NOT NULL take
        // none.
        if (c->op <= kOpNotLike) {
            std::string r = next();
            // A quoted token is a literal with its quotes removed. A bare name is a column
            // reference. Anything else, such as a number, is kept as literal text. So "a = b"
            // compares two columns, but "a = 'b'" compares a column with text.
            if (isQuoted(r)) {
                c->right = unquote(r);
            } else if (isIdentifier(r)) {
                c->rightIsColumn = true;
                std::string t = next();
                if (t == ".") {
                    c->rightQualifier = r;
                    r = next();
                    if (!isIdentifier(r)) return err(201, "Invalid column/table identifier");
                } else {
                    putBack(t);
                }
                c->right = r;
            } else {
                c->right = r;
            }
        }
        // Connectives bind to the right with no precedence: "a = 1 and b = 2 or c = 3" becomes
        // AND(a = 1, OR(b = 2, c = 3)). A token that is neither AND nor OR is put back for the
        // caller.
        std::string t = next();
        if (keywordIs(t, "and") || keywordIs(t, "or")) {
            auto connective = std::make_shared<Condition>();
            connective->op = keywordIs(t, "and") ? kOpAnd : kOpOr;
            connective->left = c;
            if (SqlError e = condition(connective->rightSide)) return e;
            out = connective;
            return {};
        }
        putBack(t);
        out = c;
        return {};
    }

    // The unquoted text of the next token. A bare word or number is kept as written, and the end
    // of the text gives an empty string.
    std::string valueToken() { return unquote(next()); }

    SqlError update(Statement& s) {
        s.table = next();
        if (!keywordIs(next(), "set")) return err(200, "Expecting 'SET'");
        for (;;) {
            Assignment a;
            a.column = next();
            if (!isIdentifier(a.column)) return err(201, "Invalid column name");
            if (next() != "=") return err(200, "Expecting '='");
            a.value = valueToken();
            // For "set a = 1, b = 2" the list becomes b, then a.
            s.assignments.insert(s.assignments.begin(), a);
            std::string t = next();
            if (t == ",") continue;
            // Only the end of the text or WHERE may follow the assignments; at the end of the text
            // the condition stays null. Anything after the WHERE condition is left unread.
            if (keywordIs(t, "where")) {
                if (SqlError e = condition(s.condition)) return e;
            } else if (!t.empty()) {
                return err(200, "Expecting 'WHERE'");  // carrying on would change every row
            }
            break;
        }
        s.kind = Statement::Update;
        return {};
    }

    // DELETE FROM table, followed by either the end of the text or WHERE and a condition. With no
    // WHERE the condition stays null.
    SqlError remove(Statement& s) {
        if (!keywordIs(next(), "from")) return err(200, "Expecting 'FROM'");
        s.table = next();
        std::string t = next();
        if (keywordIs(t, "where")) {
            if (SqlError e = condition(s.condition)) return e;
        } else if (!t.empty()) {
            return err(200, "Expecting 'WHERE'");  // carrying on would delete every row
        }
        s.kind = Statement::Delete;
        return {};
    }

    // Column names and values are paired by position, and the two lists must be the same length.
    // Example: "(a, b) values (1)" stops with n = 1 against two columns and fails with 208. A
    // surplus value fails before it is stored.
    SqlError insert(Statement& s) {
        if (!keywordIs(next(), "into")) return err(200, "Expecting 'INTO'");
        s.table = next();
        if (!isIdentifier(s.table)) return err(201, "Invalid table name");
        if (next() != "(") return err(200, "Expecting '('");
        std::vector<std::string> columns;
        columns.reserve(8);
        std::string t;
        do {
            std::string name = next();
            if (!isIdentifier(name)) return err(201, "Invalid column name");
            columns.push_back(std::move(name));
            t = next();
        } while (t == ",");
        if (t != ")") return err(200, "Expecting ')'");
        if (!keywordIs(next(), "values")) return err(200, "Expecting 'VALUES'");
        if (next() != "(") return err(200, "Expecting '('");
        s.assignments.reserve(columns.size());
        size_t n = 0;
        do {
            std::string v = valueToken();
            if (n >= columns.size()) return err(208, "Mismatched INSERT columns");
            // The column names are moved into the assignments, so the columns vector holds empty
            // strings after this loop.
            s.assignments.push_back({std::move(columns[n++]), std::move(v)});
            t = next();
        } while (t == ",");
        if (n != columns.size()) return err(208, "Mismatched INSERT columns");
        if (t != ")") return err(200, "Expecting ')'");
        s.kind = Statement::Insert;
        return {};
    }

    // A column reference, optionally "table." qualified; false when not an identifier.
    bool columnReference(std::string& qualifier, std::string& column, bool* badColumn) {
        return columnReference(next(), qualifier, column, badColumn);
    }
    // The same with its first token already read.
    bool columnReference(const std::string& first, std::string& qualifier, std::string& column, bool* badColumn) {
        *badColumn = false;
        // badColumn is set only when "qualifier." is followed by something that is not a name. The
        // result is still true, so the caller chooses the message.
        if (!isIdentifier(first)) return false;
        std::string t = next();
        if (t == ".") {
            qualifier = first;
            column = next();
            if (!isIdentifier(column)) *badColumn = true;
            return true;
        }
        // With no dot, the token read ahead goes back, and the name is an unqualified column.
        putBack(t);
        qualifier.clear();
        column = first;
        return true;
    }

    // Reads SELECT items, then FROM tables, then optional WHERE, ORDER BY and GROUP BY, in that
    // order. Anything after the last part it recognises is left unread.
    SqlError select(SelectQuery& q) {
        if (!keywordIs(next(), "select")) return err(200, "Expected 'SELECT'");
        q.items.reserve(4);  // room for a usual query without regrowing
        for (;;) {
            SelectItem item;
            // An item is "*", a name, "qualifier.column" (where the column may be "*"), COUNT(*),
            // or MIN, MAX, SUM or AVG of a column reference.
            std::string t = next();
            if (t != "*" && !isIdentifier(t)) return err(201, "Invalid column/table name");
            std::string after = next();
            if (after == ".") {
                item.qualifier = t;
                item.column = next();
                if (item.column != "*" && !isIdentifier(item.column)) return err(201, "Invalid column name");
            } else if (after == "(") {
                static const std::pair<const char*, int> functions[] = {
                    {"min", kAggMin}, {"max", kAggMax}, {"sum", kAggSum}, {"avg", kAggAvg}};
                if (keywordIs(t, "count")) {
                    if (next() != "*") return err(201, "Only COUNT(*) supported");
                    item.aggregate = kAggCount;
                    item.column.assign(1, '*');
                } else {
                    for (const auto& [name, kind] : functions)
                        if (keywordIs(t, name)) item.aggregate = kind;
                    if (item.aggregate == kAggNone) return err(201, "Unsupported SELECT function");
                    bool badColumn;
                    if (!columnReference(item.qualifier, item.column, &badColumn))
                        return err(201, "Invalid column/table name");
                    if (badColumn) return err(201, "Invalid column name");
                }
                if (next() != ")") return err(200, "Expected ')'");
            } else {
                putBack(after);
                item.column = t;
            }
            q.items.push_back(std::move(item));
            std::string sep = next();
            if (keywordIs(sep, "from")) break;
            if (sep != ",") return err(200, "Expecting ','");
        }
        // The table list ends at the end of the text or at WHERE, ORDER or GROUP. These are tested
        // before the alias check, so none of them is taken as an alias.
        auto endsList = [](const std::string& t) {
            return t.empty() || keywordIs(t, "where") || keywordIs(t, "order") || keywordIs(t, "group");
        };
        std::string t;
        for (;;) {
            TableRef ref;
            // Each table is "name" or "name alias"; without an alias the query name is the table
            // name. Example: "from a x, b where" gives (x, a) and (b, b).
            ref.tableName = ref.queryName = next();
            t = next();
            if (!endsList(t) && t != "," && isIdentifier(t)) {
                ref.queryName = t;
                t = next();
                if (!endsList(t) && t != ",") return err(200, "Expecting ','");
            } else if (!endsList(t) && t != ",") {
                return err(201, "Invalid table name");
            }
            q.tables.push_back(std::move(ref));
            if (t != ",") break;
        }
        if (keywordIs(t, "where")) {
            if (SqlError e = condition(q.condition)) return e;
            // t now holds the token after the WHERE condition. It may start ORDER BY or GROUP BY;
            // any other token ends the query.
            t = next();
        }
        bool ordered = false;
        if (keywordIs(t, "order")) {
            if (!keywordIs(next(), "by")) return err(200, "Expecting 'BY'");
            ordered = true;
            bool firstKey = true;
            for (;;) {
                SortKey key;
                std::string k = next();
                // A number is a 1-based select-list position: "order by 2 desc" gives column 1,
                // descending. Only the first nine digits are read, which keeps stoi within int
                // range.
                if (isAllDigits(k)) {
                    key.column = std::stoi(k.substr(0, 9)) - 1;
                } else if (isIdentifier(k)) {
                    // A name becomes a hidden item at the end of the list. The key keeps column
                    // -1, which points at the next hidden item in order.
                    SelectItem hidden;
                    bool badColumn;
                    columnReference(k, hidden.qualifier, hidden.column, &badColumn);
                    if (badColumn) return err(201, firstKey ? "Invalid ORDER BY column" : "Invalid column index");
                    q.items.push_back(std::move(hidden));
                    ++q.hiddenCount;
                } else {
                    return err(201, firstKey ? "Invalid ORDER BY column" : "Invalid column index");
                }
                firstKey = false;
                t = next();
                if (keywordIs(t, "asc") || keywordIs(t, "desc")) {
                    key.descending = keywordIs(t, "desc");
                    t = next();
                }
                q.sortKeys.push_back(key);
                if (t != ",") break;
            }
        }
        if (keywordIs(t, "group")) {
            if (!keywordIs(next(), "by")) return err(200, "Expecting 'BY'");
            // GROUP BY after ORDER BY is refused. GROUP BY adds one hidden item and an ascending
            // sort key with column -1 that refers to it.
            if (ordered) return err(201, "ORDER BY can't be used in conjunction with GROUP BY");
            SelectItem hidden;
            bool badColumn;
            if (!columnReference(hidden.qualifier, hidden.column, &badColumn) || badColumn)
                return err(201, "Invalid GROUP BY column");
            q.items.push_back(std::move(hidden));
            ++q.hiddenCount;
            q.sortKeys.push_back(SortKey{});
            q.groupBy = true;
            // The token after the group column is consumed. A comma means a second column and is
            // refused; anything else is ignored.
            if (next() == ",") return err(201, "Only single GROUP BY columns currently supported");
        }
        return {};
    }

private:
    // Caps the number of comparisons per Parser, and with it the recursion depth of condition().
    static constexpr int kMaxComparisons = 1000;
    SqlTokenizer tokens_;
    int comparisons_ = 0;
};

}  // namespace

// out is reset first, so nothing from a previous statement survives. CREATE without TABLE returns
// no error with kind None, just like an unknown first word. COMMIT and ROLLBACK read nothing
// further.
SqlError parseStatement(const std::string& text, Statement& out) {
    out = Statement();
    Parser p(text);
    std::string first = p.next();
    if (keywordIs(first, "commit")) out.kind = Statement::Commit;
    else if (keywordIs(first, "rollback")) out.kind = Statement::Rollback;
    else if (keywordIs(first, "create")) {
        if (keywordIs(p.next(), "table")) return p.createTable(out);
    } else if (keywordIs(first, "alter")) return p.alterTable(out);
    else if (keywordIs(first, "update")) return p.update(out);
    else if (keywordIs(first, "delete")) return p.remove(out);
    else if (keywordIs(first, "insert")) return p.insert(out);
    return {};
}

// Resets out and parses one SELECT. Text that does not start with SELECT is an error.
SqlError parseSelect(const std::string& text, SelectQuery& out) {
    out = SelectQuery();
    Parser p(text);
    return p.select(out);
}

}  // namespace rt::db
