/*
 * Holds the instance handle; until one is set, instanceHandle returns the executable's own module
 * handle.
 */
#include "runtime/runtime_instance.h"

namespace rt {
namespace {
HINSTANCE theInstance = nullptr;
}
HINSTANCE instanceHandle() { return theInstance ? theInstance : GetModuleHandleA(nullptr); }
void setInstanceHandle(HINSTANCE instance) { theInstance = instance; }
}  // namespace rt
