// StaticText: its Text drawn with the control's font, size, styles and
// TextColor, wrapped to the width and aligned by TextAlign (0 left, 1 centre,
// 2 right).
#pragma once

#include "ui/drawn_pane.h"

namespace rt {

class StaticTextPane : public DrawnPane {
public:
    using DrawnPane::DrawnPane;
    static Pane* Create(ObjectInstance* control, WindowPane* window);

protected:
    void Draw(HDC dc) override;
};

}  // namespace rt

extern "C" {
void staticCaptionSetter(ObjectInstance* text, int32_t offset, StringValue* caption);
void staticTextAlignSetter(ObjectInstance* text, int32_t offset, int32_t align);
void staticTextFontSetter(ObjectInstance* text, int32_t offset, StringValue* font);
void staticTextColorSetter(ObjectInstance* text, int32_t offset, int32_t colour);
void staticTextSizeSetter(ObjectInstance* text, int32_t offset, int32_t size);
void staticAttributeSetter(ObjectInstance* text, int32_t offset, int32_t on);
}
