#pragma once
#include <string>

#include "image_linker.h"

namespace imagetool {

// One line per defined global symbol, "code|data OFFSET NAME" (8 hex digits, the
// COFF name), then one line per import, "import SITES NAME" (decimal site count).
std::string formatLinkMap(const LinkedImage& image);

}  // namespace imagetool
