// The colour picker: the Windows colour dialog seeded with a colour integer.
#pragma once

#include <cstdint>

#include "object/string_value.h"

namespace rt {

// Colour integers keep red in bits 16 to 23, Windows keeps it in the low byte.
constexpr uint32_t colourRefFromColour(uint32_t colour) {
    return ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16);
}
constexpr uint32_t colourFromColourRef(uint32_t ref) { return colourRefFromColour(ref); }

// Shows the dialog; true and *colour replaced when the user confirms. An
// unattended run answers as cancelled.
bool pickColour(uint32_t* colour);

}  // namespace rt

extern "C" {
// colour: the variable to seed from and store into; prompt is not shown by
// the Windows dialog.
int32_t selectColor(int32_t* colour, StringValue* prompt);
}
