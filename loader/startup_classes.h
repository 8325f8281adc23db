// The built-in classes start-up needs, reached through one place: building
// them, finding one by name, the Application class with its Open and Close
// events, and the classes of the project items.
#pragma once

#include <cstdint>
#include <string_view>

#include "object/class_record.h"

namespace rt {

// Builds the built-in classes (once).
void buildStartupClasses();
// A built-in class from the class dictionary, or null.
ClassRecord* findBuiltInClass(std::string_view name);
ClassRecord* builtInApplicationClass();
enum class ApplicationEvent { Open, Close };
const EventDefinition* applicationEvent(ApplicationEvent which);

// The three nameless classes of project items 6, 7 and 8 (24 bytes, no
// members); their instances hold the item's value word at byte 16.
ClassRecord* plainItemClass(uint32_t kind);

}  // namespace rt
