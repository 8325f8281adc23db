#pragma once
// Reading an existing application: the image and resource block appended to
// a runtime executable (located through its "PICKLE" resource 101, whatever
// runtime that is), or the development files of a folder. Every length and
// offset is checked before use; anything wrong is one Error line.
#include <cstdint>
#include <string>

#include "image_writer.h"

namespace imagetool {

struct ApplicationSource {
    std::string path;
    bool developmentFolder = false;
    std::uint64_t fileSize = 0;  // executable only
    std::uint32_t imageOffset = 0, resourceBlockOffset = 0;
    // Where the resource block came from: "appended", "data3.dat" or "none".
    std::string resourceBlockOrigin;
    ImageBlocks blocks;  // resourceBlock empty when there is none
};

constexpr std::uint32_t kNoResourceBlock = 0xFFFFFFFFu;

ApplicationSource readApplication(const std::string& path);

// Checks the resource block's count and offsets against its length; returns
// the resource count. Throws Error naming what is wrong.
std::uint32_t checkResourceBlock(ByteView block);

}  // namespace imagetool
