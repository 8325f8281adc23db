// The resource block: numbered resources (pictures, cursors, sounds, movies) in
// the runtime's executable, or at the start of "data3.dat" in development.
// Big-endian: a count C, then C offsets; resource n starts at
// block + 4 + 4*C + offset[n]. The file is opened at first use and kept open.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace rt {

// Called by the loader: where the block is (file path and offset; an empty path
// means there is no block).
void setResourceBlock(const std::string& path, uint32_t offset);

// Returns false when there is no resource n (n <= 0, n > C, no block,
// unreadable), and when the count or offset put it outside the file.
bool locateResource(int n, HANDLE* file, uint32_t* position);

// Closes the file (tests switch blocks).
void resetResourceBlock();

}  // namespace rt
