/*
 * Fetches result rows a block at a time, with every column bound to a column-wise array. bind
 * sizes the arrays, then points the statement's row-array size, fetched-row count and row status
 * at this object and binds each column. If any step fails, the statement is restored to
 * single-row, unbound fetching and bind returns null, so the cursor can fall back. next() steps
 * through the fetched rows and calls fetchBlock for each new block. fetchBlock also rereads texts
 * too long for their slot into overlong_. value() reads from the arrays, overlong_ or scratch_.
 */
#include "row_block.h"

#include <algorithm>
#include <cstring>

#include "length_indicator.h"
#include "result_cursor.h"

namespace odbcsource {
namespace {

// A block holds at most 256 rows.
constexpr SQLULEN kMostRows = 256;
constexpr size_t kBlockBytes = 256 * 1024;  // rows per block shrink for wide rows
constexpr SQLULEN kWidestText = 4000;        // declared characters; wider columns are not bound
constexpr SQLLEN kTextBytesCap = 1024;       // longer texts are rare and read whole

// The C type a column is bound as, its bytes per row, or false.
bool bindingOf(const RowBlock::Shape& shape, bool textsReadable, SQLSMALLINT& cType, SQLLEN& width) {
    switch (runtimeType(shape.sqlType)) {
    case kSmallInt: cType = SQL_C_SSHORT, width = 2; return true;
    case kInteger:
        if (shape.sqlType == SQL_BIGINT) cType = SQL_C_SBIGINT, width = 8;
        else cType = SQL_C_SLONG, width = 4;
        return true;
    case kFloat: cType = SQL_C_FLOAT, width = 4; return true;
    case kDouble: cType = SQL_C_DOUBLE, width = 8; return true;
    case kDate: cType = SQL_C_TYPE_DATE, width = sizeof(SQL_DATE_STRUCT); return true;
    case kTime: cType = SQL_C_TYPE_TIME, width = sizeof(SQL_TIME_STRUCT); return true;
    case kBoolean: cType = SQL_C_BIT, width = 1; return true;
    case kVarChar:
        // Texts of unknown size or wider than kWidestText are refused, and so is any text when
        // over-long values could not be reread. Either refusal makes the whole result fall back to
        // row-by-row reading.
        if (!textsReadable || shape.size == 0 || shape.size > kWidestText) return false;
        // Up to four bytes a character in a multi-byte encoding; the terminator.
        cType = SQL_C_CHAR, width = std::min(SQLLEN(shape.size) * 4, kTextBytesCap) + 1;
        return true;
    default: return false;  // long texts and binaries go through SQLGetData
    }
}

// Reverses bind's settings: it removes the bindings, sets the row array size back to 1 and clears
// the pointers into the RowBlock that is about to be discarded.
void unbind(SQLHSTMT stmt) {
    SQLFreeStmt(stmt, SQL_UNBIND);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
}

}  // namespace

static std::string invalidIndicatorMessage(SQLLEN indicator) {
    return "Reading a value failed: the driver gave the length indicator " + std::to_string(indicator);
}

bool readWholeValue(Connection& connection, SQLHSTMT stmt, SQLUSMALLINT position, SQLSMALLINT cType, std::string& out,
                    bool* isNull) {
    // *isNull is only ever set to true here, so callers must start it false.
    out.clear();
    char buffer[4096];
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN r = SQLGetData(stmt, position, cType, buffer, sizeof buffer, &indicator);
        if (r == SQL_NO_DATA) return true;
        if (!SQL_SUCCEEDED(r)) return connection.fail(SQL_HANDLE_STMT, stmt, "Reading a value");
        // For characters, the driver spends one byte of each piece on a terminator.
        size_t room = cType == SQL_C_CHAR ? sizeof buffer - 1 : sizeof buffer;
        size_t got = 0;
        switch (readIndicator(indicator, room, r == SQL_SUCCESS_WITH_INFO, &got)) {
        case IndicatorMeaning::null:
            *isNull = true;
            return true;
        case IndicatorMeaning::invalid:
            connection.failWith(-1, invalidIndicatorMessage(indicator));
            return false;
        case IndicatorMeaning::length:
        case IndicatorMeaning::needsWhole:
            break;
        }
        out.append(buffer, got);
        // SQL_SUCCESS marks the last piece. SQL_NO_DATA on a later call also ends the value with
        // what has been gathered.
        if (r == SQL_SUCCESS) return true;  // SQL_SUCCESS_WITH_INFO: more to come
    }
}

std::unique_ptr<RowBlock> RowBlock::bind(Connection& connection, SQLHSTMT stmt, const std::vector<Shape>& shapes) {
    if (shapes.empty()) return nullptr;
    // An over-long text is read again from its row: the driver must allow
    // SQLGetData on a bound column of a row in a block.
    SQLUINTEGER extensions = 0;
    SQLGetInfo(connection.handle(), SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr);
    // Rereading a text needs SQLGetData on a bound column of a row inside a block, which requires
    // both SQL_GD_BLOCK and SQL_GD_BOUND.
    const bool textsReadable = (extensions & SQL_GD_BLOCK) && (extensions & SQL_GD_BOUND);

    std::unique_ptr<RowBlock> block(new RowBlock(connection, stmt));
    size_t rowBytes = 0;
    for (const Shape& shape : shapes) {
        Column c;
        // This refusal comes before any statement attribute has changed, so there is nothing to
        // undo.
        if (!bindingOf(shape, textsReadable, c.cType, c.width)) return nullptr;
        c.type = runtimeType(shape.sqlType);
        c.bigint = shape.sqlType == SQL_BIGINT;
        rowBytes += size_t(c.width) + sizeof(SQLLEN);
        block->columns_.push_back(std::move(c));
    }
    // With an 8-byte SQLLEN, an INTEGER plus a VARCHAR(100) needs 4+8+401+8 = 421 bytes per row.
    // 262144/421 is 622, which is capped to 256. A row wider than the whole block still gets 1.
    SQLULEN rows = std::max<SQLULEN>(1, std::min<SQLULEN>(kMostRows, kBlockBytes / rowBytes));
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0))) {
        unbind(stmt);
        return nullptr;
    }
    // A driver may settle on fewer rows than asked (never more).
    SQLULEN granted = 0;
    if (SQL_SUCCEEDED(SQLGetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, &granted, 0, nullptr)) && granted >= 1 &&
        granted < rows)
        rows = granted;
    block->rows_ = rows;
    // The statement keeps the address of status_, so status_ must not be resized afterwards.
    block->status_.resize(rows);
    bool ok = SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)) &&
              SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &block->fetched_, 0)) &&
              SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, block->status_.data(), 0));
    for (size_t i = 0; ok && i < block->columns_.size(); ++i) {
        Column& c = block->columns_[i];
        // Row r of a column sits at offset r*width, which is how value() finds it.
        c.values.resize(size_t(c.width) * rows);
        c.indicators.resize(rows);
        ok = SQL_SUCCEEDED(SQLBindCol(stmt, SQLUSMALLINT(i + 1), c.cType, c.values.data(), c.width, c.indicators.data()));
    }
    if (!ok) {
        unbind(stmt);
        return nullptr;
    }
    return block;
}

RowBlock::~RowBlock() = default;

bool RowBlock::fetchBlock() {
    // fetched_ and overlong_ are cleared first, so nothing from the previous block carries over.
    fetched_ = 0;
    overlong_.clear();
    SQLRETURN r = SQLFetch(stmt_);
    // The end is reached either on SQL_NO_DATA or on a successful fetch that brought no rows.
    if (r == SQL_NO_DATA || (SQL_SUCCEEDED(r) && fetched_ == 0)) {
        ended_ = true;
        return true;
    }
    if (!SQL_SUCCEEDED(r)) return connection_.fail(SQL_HANDLE_STMT, stmt_, "Fetching a row");
    // One row in error fails the whole block.
    for (SQLULEN i = 0; i < fetched_; ++i)
        if (status_[i] == SQL_ROW_ERROR) return connection_.fail(SQL_HANDLE_STMT, stmt_, "Fetching a row");
    return readOverlongTexts();
}

bool RowBlock::readOverlongTexts() {
    for (int32_t col = 0; col < int32_t(columns_.size()); ++col) {
        const Column& c = columns_[size_t(col)];
        if (c.cType != SQL_C_CHAR) continue;
        for (SQLULEN row = 0; row < fetched_; ++row) {
            SQLLEN n = c.indicators[row];
            // A text fills the buffer (less its zero) at most; SQL_NO_TOTAL
            // in a block means the same as a length past it: read it whole.
            size_t bytes = 0;
            IndicatorMeaning meaning = readIndicator(n, size_t(c.width) - 1, true, &bytes);
            if (meaning == IndicatorMeaning::invalid) {
                connection_.failWith(-1, invalidIndicatorMessage(n));
                return false;
            }
            if (meaning != IndicatorMeaning::needsWhole) continue;
            // SQLSetPos positions the cursor on the row, which is 1-based within the block, so
            // SQLGetData reads that row's value.
            if (!SQL_SUCCEEDED(SQLSetPos(stmt_, SQLSETPOSIROW(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
                return connection_.fail(SQL_HANDLE_STMT, stmt_, "Reading a value");
            bool isNull = false;
            // The whole text is stored under (row, column) for value() to find.
            std::string& whole = overlong_[{row, col}];
            if (!readWholeValue(connection_, stmt_, SQLUSMALLINT(col + 1), SQL_C_CHAR, whole, &isNull)) return false;
        }
    }
    return true;
}

int RowBlock::next() {
    if (ended_) return 0;
    // Rows left in the current block are served without a fetch.
    if (started_ && current_ + 1 < fetched_) {
        ++current_;
        return 1;
    }
    started_ = true;
    current_ = 0;
    if (!fetchBlock()) {
        // After an error, ended_ makes every later call return 0.
        ended_ = true;
        return -1;
    }
    return ended_ ? 0 : 1;
}

void RowBlock::value(int32_t column, const void** bytes, int32_t* type, int32_t* length) const {
    *bytes = nullptr;
    *type = kNull;
    *length = 0;
    if (ended_ || !started_ || column < 0 || column >= int32_t(columns_.size())) return;
    const Column& c = columns_[size_t(column)];
    const SQLLEN n = c.indicators[current_];
    // fetchBlock refused other negative indicators of texts; others' are not read.
    if (n == SQL_NULL_DATA) return;
    const char* b = c.values.data() + size_t(c.width) * current_;
    *type = c.type;
    *bytes = b;
    if (c.cType == SQL_C_CHAR) {
        // A text reported as longer than its slot, or of unknown length, is served from overlong_;
        // for a width of 201, a length of 250 goes there.
        if (n == SQL_NO_TOTAL || n >= c.width) {
            auto whole = overlong_.find({current_, column});
            static const std::string none;
            const std::string& text = whole != overlong_.end() ? whole->second : none;
            *bytes = text.data();
            *length = int32_t(text.size());
        } else {
            *length = int32_t(n);
        }
        return;
    }
    // A BIGINT gets the same narrowing as in ResultCursor; scratch_ holds the result until the
    // next BIGINT or boolean is read.
    if (c.bigint) {
        // A bigint that fits 32 bits is an integer, a larger one its decimal text.
        SQLBIGINT x;
        std::memcpy(&x, b, sizeof x);
        if (x >= INT32_MIN && x <= INT32_MAX) {
            int32_t small = int32_t(x);
            scratch_.assign(reinterpret_cast<const char*>(&small), 4);
        } else {
            *type = kVarChar;
            scratch_ = std::to_string(x);
        }
        *bytes = scratch_.data();
        *length = int32_t(scratch_.size());
        return;
    }
    *length = int32_t(c.width);
    if (c.type == kBoolean) {
        scratch_.assign(1, char(b[0] != 0));
        *bytes = scratch_.data();
    }
}

}  // namespace odbcsource
