// ObjectCursor: a cursor over objects that the application supplies. An
// application subclasses ObjectCursor and writes its "NextObject" event, which
// answers the next object or nil at the end; the cursor's methods read
// through that event:
//   NextObject   the next object (nil at the end);
//   GetItem(i)   the i-th object, counting from 1 as Collection.Item does;
//                nil outside the cursor;
//   Count        how many objects the cursor has in all.
// Objects read once are kept (one reference each), so GetItem and Count can
// look ahead without NextObject losing its place. The kept objects go with
// the cursor.
#pragma once

#include "object/object.h"

extern "C" {
int32_t objectCursorCountGetter(ObjectInstance* cursor, int32_t parameter);
ObjectInstance* ObjectCursorNextObject(ObjectInstance* cursor);
ObjectInstance* ObjectCursorGetItem(ObjectInstance* cursor, int32_t index);
void objectCursorDestructor(ObjectInstance* cursor, ClassRecord* cls);
}
