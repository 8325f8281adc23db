// Shared set-up for drawing tests: a 32-bit offscreen picture with its
// Graphics, and pixel reads straight from the picture's DIB section.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "object/class_registry.h"
#include "object/memory.h"
#include "object/object.h"
#include "ui/graphics_object.h"
#include "ui/picture_object.h"

extern "C" {
ObjectInstance* newPicture(int32_t width, int32_t height, int32_t depth);
ObjectInstance* pictureGraphicsGetter(ObjectInstance* picture, int32_t);
}

namespace gfxtest {

inline void ensureClasses() {
    static bool ready = (rt::initGlobalLock(), rt::buildBuiltInClasses(), true);
    (void)ready;
}

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0;

// A white 32-bit picture and its Graphics.
struct Offscreen {
    rt::ObjRef picture;
    rt::ObjRef graphics;
    int width, height;

    Offscreen(int w, int h, uint32_t background = kWhite) : width(w), height(h) {
        ensureClasses();
        picture = rt::ObjRef::adopt(newPicture(w, h, 32));
        graphics = rt::ObjRef::adopt(pictureGraphicsGetter(picture.get(), 0));
        state()->setForeColour(background);
        state()->fillRect(0, 0, w, h);
        state()->setForeColour(kBlack);
    }
    rt::GraphicsState* state() const { return rt::graphicsStateOf(graphics.get()); }
    ObjectInstance* g() const { return graphics.get(); }
    uint32_t at(int x, int y) const {
        uint8_t* pixels = nullptr;
        int stride = 0;
        if (!rt::pictureImageOf(picture.get())->pixelBuffer(&pixels, &stride)) return 0xDEAD;
        return *reinterpret_cast<uint32_t*>(pixels + y * stride + x * 4) & 0xFFFFFF;
    }
    // Whether any pixel in the rectangle differs from the colour.
    bool anyNot(uint32_t colour, int x0, int y0, int x1, int y1) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (at(x, y) != colour) return true;
        return false;
    }
};

inline std::string hex(uint32_t v) {
    char buf[16];
    snprintf(buf, sizeof buf, "%06X", v);
    return buf;
}

}  // namespace gfxtest
