#pragma once
#include <string>
#include <vector>

#include "byte_io.h"

namespace imagetool {

Bytes readWholeFile(const std::string& path);

// Files are written to a temporary name first and renamed only once all of them
// are complete, so a failure never leaves a half-written image behind.
struct PendingFile {
    std::string path;
    Bytes content;
};
void writeFilesAtomically(const std::vector<PendingFile>& files);

}  // namespace imagetool
