/*
 * Stores a GraphicsState pointer inside a Graphics object's bytes at a fixed offset and decides
 * who disposes of it. A state is either owned, so the destructor deletes it, or borrowed, in which
 * case the state records its borrower. That record lets deleting the state empty the object's slot
 * first. takeGraphicsState is the shared step that empties the slot in both directions.
 */
#include "ui/graphics_object.h"

#include <cstring>

#include "object/class_registry.h"

namespace rt {
namespace {

GraphicsState** stateSlot(const ObjectInstance* graphics) {
    auto* bytes = reinterpret_cast<uint8_t*>(const_cast<ObjectInstance*>(graphics));
    return reinterpret_cast<GraphicsState**>(bytes + layout::graphics::State);
}

}  // namespace

ObjectInstance* newGraphicsObject(GraphicsState* state) {
    ClassRecord* cls = graphicsClass();
    // Without a class the state is deleted here, so the caller never keeps a state it has passed
    // in.
    if (!state || !cls) {
        delete state;
        return nullptr;
    }
    ObjectInstance* object = newObject(cls);
    *stateSlot(object) = state;
    return object;
}

GraphicsState* graphicsStateOf(const ObjectInstance* graphics) {
    return graphics ? *stateSlot(graphics) : nullptr;
}

GraphicsState* takeGraphicsState(ObjectInstance* graphics) {
    if (!graphics) return nullptr;
    GraphicsState* state = *stateSlot(graphics);
    *stateSlot(graphics) = nullptr;
    return state;
}

ObjectInstance* cachedGraphicsObject(ObjectInstance** slot, DrawPort* port) {
    if (!port) return nullptr;
    if (!*slot) *slot = newGraphicsObject(new GraphicsState(port));
    // On first use the object holds its creation reference, kept by the slot, plus this one for
    // the caller.
    lockObject(*slot);
    return *slot;
}

void markGraphicsBorrowed(ObjectInstance* graphics) {
    GraphicsState* state = graphicsStateOf(graphics);
    if (!state) return;
    *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(graphics) + layout::graphics::Borrowed) = 1;
    // The back-pointer lets ~GraphicsState empty this object's slot if the lender disposes of the
    // state first.
    state->borrower = graphics;
}

void graphicsDestructor(ObjectInstance* graphics, ClassRecord*) {
    // Borrowed is read before the slot is emptied. Clearing the state's borrower link stops a
    // later deletion of the state from reaching back into this destroyed object.
    bool borrowed = *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(graphics) + layout::graphics::Borrowed) != 0;
    GraphicsState* state = takeGraphicsState(graphics);
    if (!state) return;
    if (borrowed) state->borrower = nullptr;
    else delete state;
}

}  // namespace rt
