#include "database/executor_group.h"

namespace rt::db {

GroupCursor::GroupCursor(std::unique_ptr<RowCursor> input, std::vector<SelectItem> visibleItems, int groupColumn)
    : input_(std::move(input)), items_(std::move(visibleItems)), outputs_(items_.size()), groupColumn_(groupColumn) {
    for (size_t i = 0; i < items_.size(); ++i) outputs_[i].aggregate = items_[i].aggregate;
}

bool GroupCursor::next() {
    if (!started_) {
        started_ = true;
        inputOnRow_ = input_->next();
    }
    if (!inputOnRow_) return onRow_ = false;
    Value& group = groupValue_;
    Bytes& groupBytes = groupBytes_;
    group = Value();
    if (groupColumn_ >= 0) input_->columnValue(groupColumn_, group);
    groupBytes.clear();
    encodeValue(group, groupBytes);
    for (size_t i = 0; i < outputs_.size(); ++i) {
        Output& o = outputs_[i];
        o.count = o.numbers = 0;
        o.value = 0;
        o.seen = false;
        if (o.aggregate == kAggNone) input_->columnValue(int(i), o.plain);
    }
    while (inputOnRow_) {
        if (groupColumn_ >= 0) {
            // The buffers are kept from row to row: no allocation per row.
            Value& v = rowValue_;
            Bytes& bytes = rowBytes_;
            input_->columnValue(groupColumn_, v);
            bytes.clear();
            encodeValue(v, bytes);
            if (v.type != group.type || bytes != groupBytes) break;
        }
        for (size_t i = 0; i < outputs_.size(); ++i) {
            Output& o = outputs_[i];
            if (o.aggregate == kAggNone) continue;
            ++o.count;
            if (o.aggregate == kAggCount) continue;
            Value v;
            input_->columnValue(int(i), v);
            double x;
            if (v.type == kTypeSmallInt || v.type == kTypeInteger) x = v.integer;
            else if (v.type == kTypeFloat || v.type == kTypeDouble) x = v.real;
            else continue;
            switch (o.aggregate) {
            case kAggSum: o.value += x; break;
            case kAggAvg:
                ++o.numbers;
                o.value = ((o.numbers - 1) * o.value + x) / o.numbers;
                break;
            case kAggMin: o.value = o.seen ? (x < o.value ? x : o.value) : x; break;
            case kAggMax: o.value = o.seen ? (x > o.value ? x : o.value) : x; break;
            }
            o.seen = true;
        }
        inputOnRow_ = input_->next();
    }
    return onRow_ = true;
}

bool GroupCursor::columnValue(int column, Value& out) {
    out = Value();
    if (!onRow_ || column < 0 || column >= columnCount()) return false;
    const Output& o = outputs_[column];
    if (o.aggregate == kAggNone) out = o.plain;
    else if (o.aggregate == kAggCount) out = Value::ofInteger(o.count);
    else out = Value::ofReal(o.value);
    return true;
}

}  // namespace rt::db
