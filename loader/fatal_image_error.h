// Ending the program over an image that cannot run: the message is shown,
// the exit cleanup runs and the process ends with exit code 0.
#pragma once

#include <string>

namespace rt {
[[noreturn]] void endWithMessage(const std::string& text);
// endWithMessage(damagedImageMessage(what)).
[[noreturn]] void failDamagedImage(const std::string& what);
}  // namespace rt
