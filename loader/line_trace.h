// The line trace: "trace.log" in the current directory, one line per call,
// each ended by a carriage return alone. The first line of a run creates the
// file afresh; the writer stays open until the exit cleanup closes it.
#pragma once

#include <string_view>

#include "object/string_value.h"

namespace rt {
void writeTraceLine(std::string_view text);
// Closes the writer; the next line starts a new file (a new run).
void closeLineTrace();
// The full path of the file this run writes; empty before the first line.
const char* lineTracePath();
}  // namespace rt

extern "C" void lineTrace(StringValue* text);
