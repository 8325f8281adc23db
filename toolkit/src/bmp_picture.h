// Compiled picture data from BMP files.
//
// Compiled picture data is how an application image stores a picture: four
// little-endian 32-bit words (bits per pixel, width, height, byte count), then
// the pixel rows top-down, each padded to the depth's stride. The runtime
// gives depth 1 a white/black palette, so only such BMPs stay at 1 bit; 16-bit
// BMPs (5-5-5) stay at 16 bits, keeping white see-through when the picture is
// drawn transparent; everything else becomes 32-bit (blue, green, red, 0).
#pragma once

#include <cstdint>
#include <string>

#include "byte_io.h"

namespace imagetool {

struct CompiledPicture {
    int depth = 0;
    int width = 0;
    int height = 0;
    Bytes pixels;  // top-down rows with compiledRowStride bytes each
};

int compiledRowStride(int depth, int width);

// depth 0 chooses as described above; 16 or 32 forces that depth.
// Throws Error for anything that is not an uncompressed 1/4/8/16/24/32-bit BMP.
CompiledPicture pictureFromBmp(ByteView bmp, int depth = 0);

// The four header words and the rows.
Bytes compiledPictureData(const CompiledPicture& picture);

// A C source defining the project item of a picture:
//   unsigned int SYMBOL[] = {1, VALUE, depth, width, height, byte count, rows...};
std::string pictureItemAsCSource(const std::string& symbol, uint32_t value, const CompiledPicture& picture);

}  // namespace imagetool
