/*
 * Maps the seven interface colour indexes either to a Windows system colour, read on every call,
 * or to a fixed table. Channels are widened from 8 to 16 bits for drawing, and colours are packed
 * as integers with red in the high byte.
 */
#include "io/interface_colours.h"

#include <windows.h>

namespace rt {
namespace {

constexpr Colour16 kTable[] = {
    {0x0000, 0x0000, 0x0000}, {0xDDDD, 0xDDDD, 0xDDDD}, {0x0000, 0x0000, 0x0000}, {0xFFFF, 0xFFFF, 0xFFFF},
    {0xAAAA, 0xAAAA, 0xAAAA}, {0xFFFF, 0xFFFF, 0xFFFF}, {0xAAAA, 0xAAAA, 0xAAAA},
};
constexpr int kEntries = sizeof kTable / sizeof kTable[0];

// Which entries Windows supplies instead of the table; -1: the table.
constexpr int kSystemIndex[kEntries] = {-1, COLOR_BTNFACE, COLOR_BTNTEXT, -1, -1, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};

Colour16 colour16FromRef(COLORREF c) {
    // Multiplying by 257 spreads 0 to 255 evenly over 0 to 65535: 255 becomes 65535 and 128
    // becomes 32896.
    return Colour16{uint16_t(GetRValue(c) * 257), uint16_t(GetGValue(c) * 257), uint16_t(GetBValue(c) * 257)};
}

}  // namespace

Colour16 interfaceColour16(int index) {
    if (index < 0 || index >= kEntries) return Colour16{};
    // Entries with a system index follow the current Windows colour scheme, so they change when
    // the user changes colours.
    if (kSystemIndex[index] >= 0) return colour16FromRef(GetSysColor(kSystemIndex[index]));
    return kTable[index];
}

int32_t interfaceColour(int index) { return static_cast<int32_t>(colour24From16(interfaceColour16(index))); }

int32_t systemColour(int windowsIndex) {
    COLORREF c = GetSysColor(windowsIndex);
    // COLORREF keeps red in the low byte; this moves it to bits 16 to 23, so pure red 0x0000FF
    // becomes 0xFF0000.
    return (int32_t(GetRValue(c)) << 16) | (int32_t(GetGValue(c)) << 8) | int32_t(GetBValue(c));
}

}  // namespace rt

extern "C" {

int32_t getFrameColor(void) { return rt::interfaceColour(rt::kFrameColour); }
int32_t getFillColor(void) { return rt::interfaceColour(rt::kFillColour); }
int32_t getTextColor(void) { return rt::interfaceColour(rt::kTextColour); }
int32_t getLightTingeColor(void) { return rt::interfaceColour(rt::kLightTingeColour); }
int32_t getDarkTingeColor(void) { return rt::interfaceColour(rt::kDarkTingeColour); }
int32_t getLightBevelColor(void) { return rt::interfaceColour(rt::kLightBevelColour); }
int32_t getDarkBevelColor(void) { return rt::interfaceColour(rt::kDarkBevelColour); }
// The highlight colour bypasses the table and comes straight from COLOR_HIGHLIGHT.
int32_t getHilightColor(void) { return rt::systemColour(COLOR_HIGHLIGHT); }

}  // extern "C"
