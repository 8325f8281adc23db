/*
 * Finds a resource whose type is a name and whose name is an integer id by reading the whole
 * resource directory, and returns the file offset and size of the first matching entry.
 */
#include "pe_resources.h"

#include "pe_file.h"
#include "pe_resource_tree.h"

namespace imagetool {

ResourceLocation findNamedTypeResource(ByteView exe, const std::string& typeName, std::uint32_t id,
                                       const std::string& what) {
    const PeFile pe(exe, what);
    const std::string missing = what + " has no " + typeName + " resource " + std::to_string(id);
    // An image without any resource directory gets a more specific message than one whose
    // directory lacks the entry.
    if (pe.resourceRva() == 0) throw Error(missing + " (it has no resources at all)");
    const ResourceKey type = ResourceKey::text(typeName), name = ResourceKey::number(id);
    for (const Resource& r : readResources(pe))
        if (r.type.matches(type) && r.name.matches(name))
            return {static_cast<std::uint32_t>(r.fileOffset), static_cast<std::uint32_t>(r.bytes.size())};
    throw Error(missing);
}

}  // namespace imagetool
