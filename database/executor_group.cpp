/*
 * Collapses each run of consecutive input rows with equal group-column values into one output row,
 * or all input rows into one when groupColumn is negative. The first next reads the first input
 * row. Each next then resets the outputs, copies plain items from the run's first row and lets
 * groupSortedRows or groupRows consume the run. Both stop with the input already on the next run's
 * first row, where the following call starts. Output i always reads input column i.
 */
#include "database/executor_group.h"

#include <cstring>

#include "database/executor_sort.h"

namespace rt::db {

// sorted_ is set only when the input is a SortCursor, so that grouping can compare and read its
// rows' stored bytes without building a Value per column.
GroupCursor::GroupCursor(std::unique_ptr<RowCursor> input, std::vector<SelectItem> visibleItems, int groupColumn)
    : input_(std::move(input)), sorted_(dynamic_cast<SortCursor*>(input_.get())), items_(std::move(visibleItems)),
      outputs_(items_.size()), groupColumn_(groupColumn) {
    for (size_t i = 0; i < items_.size(); ++i) outputs_[i].aggregate = items_[i].aggregate;
}

bool GroupCursor::next() {
    if (!started_) {
        started_ = true;
        inputOnRow_ = input_->next();
    }
    // With no input row left, no row is produced; this includes an empty input with no group
    // column.
    if (!inputOnRow_) return onRow_ = false;
    for (size_t i = 0; i < outputs_.size(); ++i) {
        Output& o = outputs_[i];
        o.count = o.numbers = 0;
        o.value = 0;
        o.seen = false;
        // Plain items are read before the run is consumed, so they take the run's first row.
        if (o.aggregate == kAggNone) input_->columnValue(int(i), o.plain);
    }
    if (sorted_) groupSortedRows();
    else groupRows();
    return onRow_ = true;
}

void GroupCursor::addNumber(size_t output, double x) {
    Output& o = outputs_[output];
    switch (o.aggregate) {
    case kAggSum: o.value += x; break;
    case kAggAvg:
        ++o.numbers;
        // A running mean: for 2 then 4 the value goes (0*0+2)/1 = 2, then (1*2+4)/2 = 3.
        o.value = ((o.numbers - 1) * o.value + x) / o.numbers;
        break;
    // The first number replaces the starting 0, so a minimum of positive values does not stay at
    // 0.
    case kAggMin: o.value = o.seen ? (x < o.value ? x : o.value) : x; break;
    case kAggMax: o.value = o.seen ? (x > o.value ? x : o.value) : x; break;
    }
    o.seen = true;
}

void GroupCursor::groupRows() {
    // The group's value as stored, to compare rows with by type and bytes.
    groupValue_ = Value();
    if (groupColumn_ >= 0) input_->columnValue(groupColumn_, groupValue_);
    groupBytes_.clear();
    encodeValue(groupValue_, groupBytes_);
    while (inputOnRow_) {
        if (groupColumn_ >= 0) {
            // The buffers are kept from row to row: no allocation per row.
            input_->columnValue(groupColumn_, rowValue_);
            rowBytes_.clear();
            encodeValue(rowValue_, rowBytes_);
            // Stops on the next run's first row; the input stays there for the next call.
            if (rowValue_.type != groupValue_.type || rowBytes_ != groupBytes_) break;
        }
        for (size_t i = 0; i < outputs_.size(); ++i) {
            Output& o = outputs_[i];
            if (o.aggregate == kAggNone) continue;
            // count rises for every row of the run, NULL or text included, so COUNT gives the row
            // count; only the four number types reach addNumber.
            ++o.count;
            if (o.aggregate == kAggCount) continue;
            input_->columnValue(int(i), rowValue_);
            if (rowValue_.type == kTypeSmallInt || rowValue_.type == kTypeInteger) addNumber(i, rowValue_.integer);
            else if (rowValue_.type == kTypeFloat || rowValue_.type == kTypeDouble) addNumber(i, rowValue_.real);
        }
        inputOnRow_ = input_->next();
    }
}

void GroupCursor::groupSortedRows() {
    // The sort holds each value as its type and bytes, one form per value, so
    // equal bytes mean equal values just as the stored form does.
    // A group column the rows lack reads as NULL in every row: one group.
    const bool grouped = groupColumn_ >= 0 && groupColumn_ < sorted_->rowColumns();
    SortValue v;
    if (grouped) {
        v = sortColumn(sorted_->currentRow(), groupColumn_);
        groupType_ = v.type;
        groupBytes_.assign(v.bytes, v.length);
    }
    while (inputOnRow_) {
        const char* row = sorted_->currentRow();
        if (grouped) {
            v = sortColumn(row, groupColumn_);
            // A zero length skips memcmp, so two empty values compare equal without reading their
            // bytes.
            if (v.type != groupType_ || v.length != groupBytes_.size() ||
                (v.length && std::memcmp(v.bytes, groupBytes_.data(), v.length) != 0))
                break;
        }
        for (size_t i = 0; i < outputs_.size(); ++i) {
            Output& o = outputs_[i];
            if (o.aggregate == kAggNone) continue;
            ++o.count;
            // Columns past the sorted row's width still count for COUNT but give no number.
            if (o.aggregate == kAggCount || int(i) >= sorted_->rowColumns()) continue;
            double x;
            if (sortValueNumber(sortColumn(row, int(i)), x)) addNumber(i, x);
        }
        inputOnRow_ = input_->next();
    }
}

bool GroupCursor::columnValue(int column, Value& out) {
    out = Value();
    if (!onRow_ || column < 0 || column >= columnCount()) return false;
    const Output& o = outputs_[column];
    // An aggregate that took no number reads as 0.
    if (o.aggregate == kAggNone) out = o.plain;
    else if (o.aggregate == kAggCount) out = Value::ofInteger(o.count);
    else out = Value::ofReal(o.value);
    return true;
}

}  // namespace rt::db
