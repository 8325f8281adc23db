// The built-in class registry: the static class records of the runtime's own
// classes, filled once at start-up from the class tables, and the dictionary
// through which class descriptors and plug-ins find classes by name.
#pragma once

#include <string_view>

#include "object/class_dictionary.h"
#include "object/class_record.h"

namespace rt {

// Runs the builders in order (core, database, data binding, controls and
// devices); each fills its classes and enters the named ones in the
// dictionary. Later calls do nothing. RuntimeInit calls it before plug-ins load.
void buildBuiltInClasses();
bool builtInClassesBuilt();

// Enters cls in the dictionary under its name (plug-ins register theirs here).
void registerClass(ClassRecord* cls);
// The class of that name (name equality), or null. Internal classes are not
// in the dictionary.
ClassRecord* findClassByName(std::string_view name);
NameDictionary& classDictionary();

// Any built-in class by its table name, in the dictionary or not; null for an
// unknown name. The record exists (empty) before the classes are built.
ClassRecord* builtInClass(std::string_view name);
// Every built-in class record, named or not, in build order.
int builtInClassCount();
ClassRecord* builtInClassAt(int index);
// The unnamed classes of project items of kinds 6, 7 and 8; null otherwise.
ClassRecord* projectItemClass(int kind);

// Classes other code instantiates directly.
ClassRecord* applicationClass();
ClassRecord* windowClass();
ClassRecord* timerClass();
ClassRecord* pictureClass();
ClassRecord* mouseCursorClass();
ClassRecord* movieClass();
ClassRecord* databaseClass();
ClassRecord* folderItemClass();
ClassRecord* dateClass();
ClassRecord* graphicsClass();

// The event definition node made for a built-in class's event table entry
// (null before the build, or for an event the class does not declare itself).
EventDefinition* builtInEvent(std::string_view className, std::string_view eventName);
EventDefinition* applicationOpenEvent();
EventDefinition* applicationCloseEvent();

}  // namespace rt
