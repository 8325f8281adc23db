#pragma once
#include <string>
#include <vector>

#include "coff_object.h"

namespace imagetool {

struct Library {
    std::string name;
    std::vector<CoffObject> members;  // the i386 COFF members, in archive order
};

Library loadLibrary(const std::string& path);

// Appends, in the order they are pulled, the library members that define symbols
// still undefined, repeating over all libraries until nothing more resolves.
std::vector<CoffObject> withLibraryMembers(std::vector<CoffObject> objects, const std::vector<Library>& libraries);

}  // namespace imagetool
