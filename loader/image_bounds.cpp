/*
 * Computes segment ranges from the loaded image on each call. A test override, once set, is
 * returned instead until it is cleared with null.
 */
#include "loader/image_bounds.h"

#include "loader/image_loader.h"

namespace rt {
namespace {
bool overridden = false;
SegmentBounds overrideBounds;
}  // namespace

SegmentBounds imageSegmentBounds() {
    if (overridden) return overrideBounds;
    const Image& image = loadedImage();
    SegmentBounds b;
    b.dataBegin = reinterpret_cast<uintptr_t>(image.data.bytes);
    // A null block gives an empty range whatever its recorded length, so a missing segment holds
    // nothing.
    b.dataEnd = b.dataBegin + (image.data.bytes ? image.data.length : 0);
    b.codeBegin = reinterpret_cast<uintptr_t>(image.code.bytes);
    b.codeEnd = b.codeBegin + (image.code.bytes ? image.code.length : 0);
    return b;
}

void setSegmentBoundsOverride(const SegmentBounds* bounds) {
    overridden = bounds != nullptr;
    if (bounds) overrideBounds = *bounds;
}

}  // namespace rt
