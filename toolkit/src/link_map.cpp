/*
 * Writes the text link map: a line per defined symbol in image.symbols order, then a line per
 * import chain with its call-site count.
 */
#include "link_map.h"

#include <cstdio>

namespace imagetool {

std::string formatLinkMap(const LinkedImage& image) {
    std::string map;
    char offset[16];
    for (const DefinedSymbol& sym : image.symbols) {
        std::snprintf(offset, sizeof offset, "%08x", sym.offset);
        map += sym.segment == Segment::Code ? "code " : "data ";
        map += offset;
        map += ' ' + sym.name + '\n';
    }
    for (const ImportChain& chain : image.imports)
        map += "import " + std::to_string(chain.sites.size()) + ' ' + chain.name + '\n';
    return map;
}

}  // namespace imagetool
