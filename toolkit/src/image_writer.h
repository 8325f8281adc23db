#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "byte_io.h"
#include "file_io.h"
#include "image_linker.h"

namespace imagetool {

struct ImageBlocks {
    Bytes code;             // code1.dat
    Bytes importRecords;    // code2.dat
    Bytes data;             // data1.dat
    Bytes relocationWords;  // data2.dat
    Bytes resourceBlock;    // data3.dat
};

ImageBlocks buildImageBlocks(const LinkedImage& image, const std::map<std::uint32_t, Bytes>& resources);

// Kind 1 (u32 chain head, u8 length, name) per import, then kind 2 (u32 code
// offset) per code word that needs the data base.
Bytes encodeImportRecords(const LinkedImage& image);

std::vector<PendingFile> developmentFiles(const std::string& directory, const ImageBlocks& blocks);

// The runtime executable with the blocks appended and its PICKLE resource
// pointing at them.
Bytes appendedExecutable(ByteView runtimeExe, const ImageBlocks& blocks);

}  // namespace imagetool
