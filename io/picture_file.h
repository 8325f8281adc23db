// Opening picture files. BMP files (a path ending in ".bmp" in any letter
// case) are read by the runtime itself into a device-dependent bitmap; other
// formats would need the movie library's importers, which this runtime does
// not use, so they open as nil.
#pragma once

#include <string>

#include "object/object.h"

namespace rt {

// A new Picture (one reference), or nil for a missing file, a BMP file
// without the "BM" signature or with impossible sizes, or a format other than BMP.
ObjectInstance* openPictureFile(const std::string& path);

}  // namespace rt
