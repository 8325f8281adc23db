#pragma once
#include <cstdint>
#include <string>

#include "byte_io.h"

namespace imagetool {

struct ResourceLocation {
    std::uint32_t fileOffset;
    std::uint32_t size;
};

// Walks the PE resource directory (type named `typeName`, integer id `id`, first
// language) and returns where the resource's bytes lie in the file. Throws Error
// when the file is no PE image or holds no such resource; `what` names the file.
ResourceLocation findNamedTypeResource(ByteView exe, const std::string& typeName, std::uint32_t id,
                                       const std::string& what = "the runtime executable");

}  // namespace imagetool
