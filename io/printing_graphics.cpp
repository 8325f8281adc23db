/*
 * Reads the copies and page range that printer setup stored in a printing Graphics, and moves such
 * a Graphics on to its next page. printerPortOf reaches the port through the object's
 * GraphicsState.
 */
#include "io/printing_graphics.h"

#include "io/printer_port.h"
#include "ui/graphics_object.h"
#include "ui/graphics_state.h"

namespace rt {
namespace {

int32_t readField(const ObjectInstance* graphics, int32_t offset) {
    if (!graphics) return 0;
    return *reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(graphics) + offset);
}

}  // namespace

PrinterPort* printerPortOf(const ObjectInstance* graphics) {
    GraphicsState* state = graphicsStateOf(graphics);
    // The dynamic_cast gives null for any port that is not a PrinterPort, so
    // RuntimeGraphicsNextPage does nothing for screen graphics.
    return state ? dynamic_cast<PrinterPort*>(state->port) : nullptr;
}

}  // namespace rt

extern "C" {

int32_t graphicsCopiesGetter(ObjectInstance* g, int32_t) { return rt::readField(g, rt::layout::graphics::Copies); }
int32_t graphicsFirstPageGetter(ObjectInstance* g, int32_t) { return rt::readField(g, rt::layout::graphics::FirstPage); }
int32_t graphicsLastPageGetter(ObjectInstance* g, int32_t) { return rt::readField(g, rt::layout::graphics::LastPage); }

void RuntimeGraphicsNextPage(ObjectInstance* graphics) {
    if (rt::PrinterPort* port = rt::printerPortOf(graphics)) port->nextPage();
}

}  // extern "C"
