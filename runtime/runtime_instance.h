// Process-wide facts the main function establishes before anything else runs.
#pragma once

#include <windows.h>

namespace rt {
HINSTANCE instanceHandle();
void setInstanceHandle(HINSTANCE instance);
}  // namespace rt
