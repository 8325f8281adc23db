// ScrollBar and Slider: a "SCROLLBAR" control (SB_CTL), vertical when at least
// as high as wide. Scroll codes move the position by the line or page step
// (thumb tracking only with LiveScroll) within [Minimum, Maximum]; every
// change of position raises "ValueChanged" once, except while the pane is
// being made.
#pragma once

#include "ui/native_control_pane.h"

namespace rt {

class WindowPane;

enum ScrollerSelector : int32_t {
    kScrollerMinimum = 0,
    kScrollerValue = 1,
    kScrollerMaximum = 2,
    kScrollerLineStep = 3,
    kScrollerPageStep = 4,
    kScrollerLiveScroll = 5,
};

class ScrollerPane : public NativeControlPane {
public:
    using NativeControlPane::NativeControlPane;
    static Pane* Create(ObjectInstance* control, WindowPane* window);

    void Scroll(int scrollCode, int position) override;
    void SetEnabled(bool enabled, bool redraw) override;

    void SetMinimum(int32_t minimum);
    void SetMaximum(int32_t maximum);
    void SetValue(int32_t value);
    int32_t Position();

    int32_t lineStep = 1;
    int32_t pageStep = 1;
    bool liveScroll = false;

private:
    void ValueCheck();
    void UpdateEnabled();

    int32_t lastReported_ = 0;
    bool listenerBusy_ = false;
};

}  // namespace rt

extern "C" {
int32_t scrollerPropGetter(ObjectInstance* scroller, int32_t selector);
void scrollerPropSetter(ObjectInstance* scroller, int32_t selector, int32_t value);
}
