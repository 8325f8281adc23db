// What RuntimeInit builds and the rest of the runtime reads: the project
// object table and the application object and class.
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
ClassRecord* projectApplicationClass();  // the project's application class, or null
void setProjectApplicationClass(ClassRecord* cls);

}  // namespace rt
