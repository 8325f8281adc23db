// Names of the runtime's own routines, for crash reports: read from the COFF
// symbol table that the linker leaves in the executable (an appended
// application is a copy of the runtime and carries the same table). Nothing is
// loaded before a name is asked for: the table is streamed from the file
// through a fixed buffer, so a process that has faulted can still use it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rt {

constexpr int kRoutineNameLength = 160;
struct RoutineName {
    char text[kRoutineNameLength];  // empty when no routine precedes the address
};

// For each relative address (from the executable's load address) the nearest
// routine at or below it, demangled to "ns::name" where that is simple
// ("rt::(anonymous)::unwind"), the linker's name otherwise. One pass over the
// table for all addresses. False when the executable has no symbol table.
bool findRuntimeRoutines(const char* exePath, const uint32_t* relativeAddresses, RoutineName* names, int count);

// The readable form of one linker name ("__ZN2rt6unwindEv" -> "rt::unwind",
// "_RuntimeMsgBox" -> "RuntimeMsgBox"). Writes at most size - 1 characters.
void demangleRoutineName(const char* linkerName, char* out, size_t size);

}  // namespace rt
