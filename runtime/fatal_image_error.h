// Ending the program over an image that cannot run: the message is shown,
// the exit cleanup runs and the process ends with exit code 0.
#pragma once

#include <string>

namespace rt {
// "The application could not be loaded because its image is damaged: WHAT."
std::string damagedImageMessage(const std::string& what);
[[noreturn]] void endWithMessage(const std::string& text);
// endWithMessage(damagedImageMessage(what)).
[[noreturn]] void failDamagedImage(const std::string& what);
}  // namespace rt
