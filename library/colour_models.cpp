// Colour arithmetic; no state.
#include "library/colour_models.h"

#include <algorithm>
#include <cmath>

namespace rt {
namespace {

constexpr double kChannelScale = 0.00392156862745098;  // 1/255

int32_t clampChannel(int32_t c) { return c < 0 ? 0 : (c > 255 ? 255 : c); }

int32_t channelOf(double component) {
    double scaled = component * 255.0;
    // NaN and values beyond the integer range clamp like any other out-of-range value.
    if (!(scaled > 0)) return 0;
    if (scaled >= 256) return 255;
    return clampChannel(static_cast<int32_t>(scaled));
}

}  // namespace

int32_t colourFromRGB(int32_t red, int32_t green, int32_t blue) {
    return clampChannel(red) << 16 | clampChannel(green) << 8 | clampChannel(blue);
}

int32_t colourFromComponents(double red, double green, double blue) {
    return channelOf(red) << 16 | channelOf(green) << 8 | channelOf(blue);
}

int32_t colourFromHSV(double h, double s, double v) {
    if (s == 0.0) return colourFromComponents(v, v, v);
    // Hues outside [0, 1), and NaN, fall back to 0 (red) instead of wrapping.
    if (!(h >= 0.0 && h < 1.0)) h = 0.0;
    double h6 = 6 * h;
    // Six times the hue picks one of six sectors and f is the position within it; e.g. h=0.25
    // gives h6=1.5, sector 1 and f=0.5, so red is q=v*(1-s/2), green v and blue p.
    int sector = static_cast<int>(std::floor(h6));
    double f = h6 - sector;
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0: return colourFromComponents(v, t, p);
        case 1: return colourFromComponents(q, v, p);
        case 2: return colourFromComponents(p, v, t);
        case 3: return colourFromComponents(p, q, v);
        case 4: return colourFromComponents(t, p, v);
        case 5: return colourFromComponents(v, p, q);
        // Not reached for hues kept in [0, 1), since floor(6h) is then 0..5.
        default: return 0;
    }
}

int32_t colourFromCMY(double c, double m, double y) { return colourFromComponents(1 - c, 1 - m, 1 - y); }

// Pure red 0xFF0000 scales to r=1, g=b=0, so max 1, min 0, saturation 1 and hue (0-0)/1 = 0.
HSV hsvOfColour(int32_t colour) {
    double r = ((colour >> 16) & 0xFF) * kChannelScale;
    double g = ((colour >> 8) & 0xFF) * kChannelScale;
    double b = (colour & 0xFF) * kChannelScale;
    double max = std::max({r, g, b}), min = std::min({r, g, b});
    HSV hsv{0.0, 0.0, max};
    if (max != 0) hsv.saturation = (max - min) / max;
    // Grey and black keep hue 0, which also avoids dividing by a zero delta.
    if (hsv.saturation == 0) return hsv;
    double delta = max - min, h;
    if (r == max) h = (g - b) / delta;
    else if (g == max) h = 2 + (b - r) / delta;
    else h = 4 + (r - g) / delta;
    h *= 1.0 / 6;
    // Negative results from the red sector (blue above green) wrap into [0, 1), e.g. -1/6 becomes
    // 5/6.
    if (h < 0) h += 1.0;
    hsv.hue = h;
    return hsv;
}

}  // namespace rt
