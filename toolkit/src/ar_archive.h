#pragma once
#include <string>
#include <vector>

#include "byte_io.h"

namespace imagetool {

struct ArchiveMember {
    std::string name;
    Bytes bytes;
};

bool isArchive(ByteView bytes);

// Reads a Unix ar archive (GNU "//" long names and BSD "#1/N" names); the
// symbol-index members are left out.
std::vector<ArchiveMember> parseArchive(const std::string& archiveName, ByteView bytes);

}  // namespace imagetool
