/* Pieces the start-up test images share: output helpers, the settings
 * stream, and reading an object's class name through its header. */
#ifndef STARTUP_PROJECT_H
#define STARTUP_PROJECT_H

#include "image_io.h"
#include "image_project.h"

/* Six runtime messages; entry 4 is the unhandled-exception template. */
#define STARTUP_SETTINGS(X)                                                                             \
    X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0)                                                     \
    X(INT, 6) X(STRING, "m0") X(STRING, "m1") X(STRING, "m2") X(STRING, "m3") X(STRING, "Uncaught %1") \
    X(STRING, "m5") X(BOOL, 0) X(STRING, "Startup Test")

/* Word 1 of an instance is its class record, whose word 5 is the class name. */
static inline const char* class_name_of(void* object) {
    void** cls = ((void***)object)[1];
    return StringToCString((StringValue*)cls[5]);
}

#endif
