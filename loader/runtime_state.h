// What RuntimeInit builds and the rest of the runtime reads: the project
// object table, the application object and class, and whether OLE was started.
#pragma once

#include <vector>

#include "object/object.h"

namespace rt {

// Project objects by index from 1; index 0 and empty slots are nil.
void resetProjectObjects(int itemCount);
void setProjectObject(int index, ObjectInstance* object);  // takes a reference
ObjectInstance* projectObject(int index);                   // borrowed; nil when none
int projectObjectCount();

// The application object and the class it was made from.
ObjectInstance* applicationObject();  // borrowed; nil before RuntimeInit
void setApplicationObject(ObjectInstance* object);  // takes a reference
ClassRecord* applicationClass();  // the project's application class, or null
void setApplicationClass(ClassRecord* cls);

bool oleStarted();
void setOleStarted(bool started);

}  // namespace rt
