// ScrollableCursor and the DatabaseQuery control's routines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "object/object.h"
#include "object/string_value.h"

namespace rt::db {

// The compact signed integer of the row store: the first byte holds the low
// 6 bits of the magnitude and the sign (0x40), each following byte 7 more
// bits; bit 0x80 says another byte follows.
void putCompact(std::string& out, int32_t value);
bool getCompact(std::string_view in, size_t& pos, int32_t& value);

// A new ScrollableCursor holding every remaining row of cursor.
ObjectInstance* newScrollableCursor(ObjectInstance* cursor);

}  // namespace rt::db

extern "C" {
void scrollableCursorConstructor(ObjectInstance* self, ObjectInstance* cursor);
int32_t scrollableCursorGetCount(ObjectInstance* self);
ObjectInstance* scrollableCursorGetRow(ObjectInstance* self, int32_t n);
void scrollableCursorDestructor(ObjectInstance* self, ClassRecord*);

void databaseQueryRunQuery(ObjectInstance* query);
void databaseQuerySetParameter(ObjectInstance* query, StringValue* value);
int32_t databaseQueryGetCount(ObjectInstance* query);
ObjectInstance* databaseQueryGetRow(ObjectInstance* query, int32_t n);
void databaseQueryPerformAction(ObjectInstance* query);
void databaseQueryAddListDataNotificationReceiver(ObjectInstance* query, ObjectInstance* receiver);
void databaseQueryRemoveListDataNotificationReceiver(ObjectInstance* query, ObjectInstance* receiver);
void databaseQueryDestructor(ObjectInstance* query, ClassRecord*);
}
