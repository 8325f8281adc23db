// Collections: an ordered list of entries {key, value}, kept in insertion
// order. Keys may repeat and may be empty; key lookups ignore ASCII case and
// take the first match. Each entry holds its own references to key and value.
#pragma once

#include <cstdint>
#include <string_view>

#include "object/object.h"
#include "object/string_value.h"

namespace rt {

int32_t collectionSize(const ObjectInstance* c);
void collectionAppend(ObjectInstance* c, ObjectInstance* value, StringValue* key);
// index counts from 1; false outside 1..count. Items come with one more reference.
bool collectionItemAt(const ObjectInstance* c, int32_t index, ObjectInstance** out);
ObjectInstance* collectionItemByKey(const ObjectInstance* c, std::string_view key);
bool collectionRemoveAt(ObjectInstance* c, int32_t index);
void collectionRemoveByKey(ObjectInstance* c, std::string_view key);

// The class's destructor (named "collectionDestructor" in the class table).
void collectionDestructor(ObjectInstance* c, ClassRecord* cls);

}  // namespace rt
