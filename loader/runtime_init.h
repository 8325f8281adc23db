// RuntimeInit: builds the runtime from the project description, then creates
// the application object and raises its Open event.
//
//  1 register the window classes            7 find the application class
//  2 OLE, built-in classes, plug-in files    8 project items (incl. settings)
//  3 bind the image's deferred symbols       9 the MDI frame in MDI mode
//  4 the classes of the class descriptors   10 the application object
//  5 their superclasses                     11 its Open event
//  6 interface method tables
//
// A damaged description ends the program with a message before anything of
// it is used.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "loader/project_description.h"
#include "runtime/startup_hooks.h"
#include "object/class_record.h"

namespace rt {


// Steps 4 to 6 on descriptors already read: fills the class table. Returns
// empty on success, else what is wrong with the classes.
std::string buildProjectClasses(const std::vector<ClassDescriptor>& classes);
// Step 7: the last defined class (table order) that inherits from the
// built-in Application class, or null.
ClassRecord* findApplicationClass(const std::vector<ClassDescriptor>& classes);

// The whole of RuntimeInit; a second call does nothing.
void runtimeInit(const uint32_t* description);
// Tests: allow another runtimeInit in the same process.
void resetRuntimeInitForTesting();

}  // namespace rt

extern "C" void RuntimeInit(const uint32_t* description);
