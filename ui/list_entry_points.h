// Listbox routines that the class tables bind by name beyond the entry
// points: the list-interface methods and the destructor.
#pragma once

#include "object/object.h"

extern "C" {
void listBindList(ObjectInstance* list, ObjectInstance* provider);
void listListDataReload(ObjectInstance* list);
void listListDataInsertedRow(ObjectInstance* list, int32_t row);
void listListDataRemovedRow(ObjectInstance* list, int32_t row);
void listboxDestructor(ObjectInstance* list, ClassRecord* cls);
}
