// Opening picture files. BMP files (a path ending in ".bmp" in any letter
// case) are read by the runtime itself into a device-dependent bitmap; other
// formats would need the movie library's importers, which this runtime does
// not use, so they open as nil.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "object/object.h"

namespace rt {

// A new Picture (one reference), or nil for a missing file, a BMP file
// without the "BM" signature or with impossible sizes, an image larger than
// the process can hold, or a format other than BMP. Only the bytes the image
// needs are read, whatever size the file or its header claims.
ObjectInstance* openPictureFile(const std::string& path);

// A new Picture (one reference) from a packed DIB (information header, colour
// table, rows) of size bytes, as the clipboard holds one; nil when the header
// describes more than the block holds or an unsupported format. Only what the
// header describes is copied, however large the block.
ObjectInstance* pictureFromPackedDib(const uint8_t* data, size_t size);

}  // namespace rt
