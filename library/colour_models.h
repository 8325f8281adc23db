// Colour integers (red in bits 16-23, green 8-15, blue 0-7) and the HSV and
// CMY models, whose components are doubles from 0.0 to 1.0.
#pragma once

#include <cstdint>

namespace rt {

int32_t colourFromRGB(int32_t red, int32_t green, int32_t blue);  // each clamped to 0..255
// Each component times 255, truncated toward zero and clamped to 0..255.
int32_t colourFromComponents(double red, double green, double blue);
int32_t colourFromHSV(double hue, double saturation, double value);
int32_t colourFromCMY(double cyan, double magenta, double yellow);

struct HSV {
    double hue, saturation, value;
};
HSV hsvOfColour(int32_t colour);

}  // namespace rt
