// Interface colours: the seven colours controls are drawn with, by index
// (frame, fill, text, light tinge, dark tinge, light bevel, dark bevel). Fill,
// text and the bevels come from the Windows system colours; the others from a
// fixed table of 16-bit channels.
#pragma once

#include <cstdint>

#include "ui/draw_port.h"

namespace rt {

enum InterfaceColour : int {
    kFrameColour = 0,
    kFillColour = 1,
    kTextColour = 2,
    kLightTingeColour = 3,
    kDarkTingeColour = 4,
    kLightBevelColour = 5,
    kDarkBevelColour = 6,
};

// The colour as 16-bit channels (for drawing); black for an unknown index.
Colour16 interfaceColour16(int index);
// The colour integer, red in bits 16 to 23.
int32_t interfaceColour(int index);
// A Windows system colour (red in the low byte) as a colour integer.
int32_t systemColour(int windowsIndex);

}  // namespace rt

extern "C" {
int32_t getFrameColor(void);
int32_t getFillColor(void);
int32_t getTextColor(void);
int32_t getLightTingeColor(void);
int32_t getDarkTingeColor(void);
int32_t getLightBevelColor(void);
int32_t getDarkBevelColor(void);
int32_t getHilightColor(void);
}
