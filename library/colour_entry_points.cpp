// Entry points of the colour-values family.
#include "library/colour_models.h"

extern "C" {

// Channels outside 0..255 are clamped, not wrapped, before being packed as red<<16 | green<<8 |
// blue.
int RuntimeRGB(int red, int green, int blue) { return rt::colourFromRGB(red, green, blue); }
int readColorRed(int colour) { return colour >> 16; }  // unmasked, as the bits above 23 are zero
int readColorGreen(int colour) { return (colour >> 8) & 0xFF; }
int readColorBlue(int colour) { return colour & 0xFF; }
// Each HSV reader recomputes the whole model from the colour and keeps one component.
double readColorHue(int colour) { return rt::hsvOfColour(colour).hue; }
double readColorSaturation(int colour) { return rt::hsvOfColour(colour).saturation; }
double readColorValue(int colour) { return rt::hsvOfColour(colour).value; }
// Each CMY component is the complement of its channel scaled to 0..1, e.g. a red channel of 255
// gives cyan 0.0 and 0 gives 1.0.
double readColorCyan(int colour) { return (255 - ((colour >> 16) & 0xFF)) / 255.0; }
double readColorMagenta(int colour) { return (255 - ((colour >> 8) & 0xFF)) / 255.0; }
double readColorYellow(int colour) { return (255 - (colour & 0xFF)) / 255.0; }
int RuntimeHSV(double hue, double saturation, double value) { return rt::colourFromHSV(hue, saturation, value); }
int RuntimeCMY(double cyan, double magenta, double yellow) { return rt::colourFromCMY(cyan, magenta, yellow); }

}  // extern "C"
