#pragma once
// Moving an existing application onto this runtime: its image and resource
// block behind a copy of the runtime, with the old executable's icon group
// and version information carried over into the copy's resources.
#include <string>
#include <vector>

#include "application_source.h"
#include "byte_io.h"

namespace imagetool {

struct RehostResult {
    Bytes executable;
    std::vector<std::string> kept;  // "icon group", "version information"
};

// `oldExecutable` is empty when the application came from development files.
RehostResult rehostedExecutable(ByteView runtime, const ApplicationSource& app, ByteView oldExecutable);

// The runtime with `resources` in place of its own, in a section appended for them.
Bytes withResources(ByteView runtime, const std::vector<struct Resource>& resources);

}  // namespace imagetool
