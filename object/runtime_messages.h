// The runtime message table: up to 12 texts from the application's settings.
// Entry 4 (counting from 0) is the unhandled-exception template, in which
// every "%1" stands for the exception's class name.
#pragma once

#include <string>

#include "object/string_value.h"

namespace rt {

constexpr int kRuntimeMessageCount = 12;
constexpr int kUnhandledExceptionMessage = 4;

// Takes a new reference; an index outside 0..11 is ignored.
void setRuntimeMessage(int index, StringValue* text);
// Borrowed; nil when unset or out of range.
StringValue* runtimeMessage(int index);
// Drops every entry.
void clearRuntimeMessages();

// Entry 4 with every "%1" replaced by className.
std::string unhandledExceptionText(std::string_view className);

}  // namespace rt
