// Checks on memory a plug-in hands over. Definition records come from outside
// the runtime, so before reading an array or a name the runtime makes sure the
// bytes are there: a bad count or pointer drops the record instead of faulting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <windows.h>

namespace rt::plugins {

// Counts above this are taken as damage, not as definitions.
constexpr int32_t kMostDefinitions = 4096;
// Names and declarations longer than this are taken as damage.
constexpr size_t kLongestPluginText = 4096;

// True when all `length` bytes from `address` are committed and readable.
bool isReadable(const void* address, size_t length);
// True when `address` holds a writable 32-bit word.
bool isWritableWord(const void* address);
// The zero-terminated text at `text`, or false when it is null, unreadable or
// longer than kLongestPluginText.
bool readPluginText(const char* text, std::string_view& out);
// True when `address` may be a routine that a plug-in hands over: committed
// executable memory of the plug-in's own module or of the runtime's (entry
// points it obtained through the resolver). Record bytes, heap and stack
// addresses are not code, nor is code of other DLLs, where damaged records
// tend to point. A null module (a plug-in record that no DLL made) accepts
// the code of any module.
bool isPluginCode(HMODULE plugin, const void* address);
// True when all `length` bytes from `address` are writable memory of the
// module's own image. The runtime writes into a plug-in's records (event
// slots, the data offset of a control) only there: a record count that runs
// past its array must not let the runtime write into heap blocks, stacks or
// data of other modules, its own included.
bool isModuleData(HMODULE module, const void* address, size_t length);
// True when `count` records of `size` bytes can be read at `array` (a count of
// 0 is always fine; a negative or huge count is not).
bool isReadableArray(const void* array, int32_t count, size_t size);

}  // namespace rt::plugins
