// Graphics objects: instances of the built-in "Graphics" class that carry a
// graphics state. The object owns its state; the paint path and printing take
// the state back out before they dispose of it themselves.
#pragma once

#include "object/object.h"
#include "ui/graphics_state.h"

namespace rt::layout::graphics {
constexpr int32_t Borrowed = 16;                              // 32-bit flag: the state is not the object's
constexpr int32_t State = 24;                                 // GraphicsState*
constexpr int32_t Copies = 28, FirstPage = 32, LastPage = 36;  // printing values
}  // namespace rt::layout::graphics

namespace rt {

// A new Graphics object (one reference) owning the state; nil without one.
ObjectInstance* newGraphicsObject(GraphicsState* state);
// The state of a Graphics object, or null (nil object, state taken away).
GraphicsState* graphicsStateOf(const ObjectInstance* graphics);
// Takes the state out of the object without disposing of it; the object
// draws nothing from then on.
GraphicsState* takeGraphicsState(ObjectInstance* graphics);

// The state stays its lender's: disposing of the object leaves it alone, and
// disposing of the state first leaves the object drawing nothing.
void markGraphicsBorrowed(ObjectInstance* graphics);

// The object's cached Graphics on a new state of the port, made on first use
// and kept in *slot (one reference). Answers it with a new reference; nil
// without a port.
ObjectInstance* cachedGraphicsObject(ObjectInstance** slot, DrawPort* port);

// Destructor hook of the "Graphics" class: disposes of the state.
void graphicsDestructor(ObjectInstance* graphics, ClassRecord* cls);

}  // namespace rt
