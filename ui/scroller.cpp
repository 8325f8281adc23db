/*
 * Drives a native scroll bar for a scroller or slider object. The setters write the object field,
 * then the pane. Every position change ends in ValueCheck, which copies the control's position
 * into Value. ValueCheck raises ValueChanged once per new position unless listenerBusy_ is set.
 */
#include "ui/scroller.h"

#include <algorithm>

#include "object/class_registry.h"
#include "ui/control_events.h"
#include "ui/control_panes.h"
#include "ui/window_pane.h"

namespace rt {
namespace L = controlLayout::scroller;
namespace {
// Steps left at 0 in the object mean the initial step of 1.
int32_t stepOr1(int32_t step) { return step != 0 ? step : 1; }

SCROLLINFO readInfo(HWND h) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // SIF_TRACKPOS is needed by Scroll for the thumb codes.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
    GetScrollInfo(h, SB_CTL, &info);
    return info;
}
}  // namespace

Pane* ScrollerPane::Create(ObjectInstance* control, WindowPane* window) {
    PaneBounds b = controlBounds(control);
    auto* pane = new ScrollerPane(window, b, control);
    // A square bar is vertical. One 20 wide and 100 tall is vertical, and one 100 wide and 20 tall
    // is horizontal.
    DWORD orientation = b.height() >= b.width() ? SBS_VERT : SBS_HORZ;
    // WS_TABSTOP: a click gives the scroll bar the focus, and its arrow keys.
    if (!pane->CreateControl("", "SCROLLBAR", orientation | WS_TABSTOP)) {
        pane->Close();
        return nullptr;
    }
    pane->TakesNativeFocus();
    pane->lineStep = stepOr1(intField(control, L::LineStep));
    pane->pageStep = stepOr1(intField(control, L::PageStep));
    pane->liveScroll = boolField(control, L::LiveScroll);
    // Read all three first: each step stores the control's position back
    // into the object's value.
    int32_t minimum = intField(control, L::Minimum), maximum = intField(control, L::Maximum);
    int32_t value = intField(control, L::Value);
    // Loading raises no ValueChanged, yet lastReported_ still records the loaded position.
    pane->listenerBusy_ = true;
    pane->SetMinimum(minimum);
    pane->SetMaximum(maximum);
    pane->SetValue(value);
    pane->listenerBusy_ = false;
    return pane;
}

int32_t ScrollerPane::Position() { return readInfo(hwnd).nPos; }

void ScrollerPane::UpdateEnabled() {
    SCROLLINFO info = readInfo(hwnd);
    // An empty range disables the bar even when the control is enabled: a minimum of 5 with a
    // maximum of 5 disables it.
    EnableWindow(hwnd, enabled && info.nMin < info.nMax);
}

void ScrollerPane::SetEnabled(bool on, bool redraw) {
    NativeControlPane::SetEnabled(on, redraw);
    UpdateEnabled();
}

void ScrollerPane::SetMinimum(int32_t minimum) {
    SCROLLINFO info = readInfo(hwnd);
    // Keeps the current maximum.
    SetScrollRange(hwnd, SB_CTL, minimum, info.nMax, TRUE);
    UpdateEnabled();
    ValueCheck();
}

void ScrollerPane::SetMaximum(int32_t maximum) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // Only the range is written, so page and position stay as they are.
    info.fMask = SIF_RANGE;
    info.nMin = readInfo(hwnd).nMin;
    info.nMax = maximum;
    SetScrollInfo(hwnd, SB_CTL, &info, TRUE);
    UpdateEnabled();
    ValueCheck();
}

void ScrollerPane::SetValue(int32_t value) {
    SetScrollPos(hwnd, SB_CTL, value, TRUE);
    // The position is read back, so Value holds what the control accepted.
    ValueCheck();
}

void ScrollerPane::Scroll(int scrollCode, int) {
    SCROLLINFO info = readInfo(hwnd);
    int32_t target = info.nPos;
    switch (scrollCode) {
        case SB_LINEUP: target -= lineStep; break;
        case SB_LINEDOWN: target += lineStep; break;
        case SB_PAGEUP: target -= pageStep; break;
        case SB_PAGEDOWN: target += pageStep; break;
        case SB_THUMBPOSITION: target = info.nTrackPos; break;
        case SB_THUMBTRACK:
            // Thumb drags move the value live only with liveScroll; the final SB_THUMBPOSITION is
            // taken either way.
            if (!liveScroll) return;
            target = info.nTrackPos;
            break;
        case SB_TOP: target = info.nMin; break;
        case SB_BOTTOM: target = info.nMax; break;
        default: return;
    }
    // max keeps the clamp valid when the maximum is below the minimum. With a range of 0..10 and
    // the position at 9, a line step of 3 gives 12, which is clamped to 10.
    target = std::clamp(target, info.nMin, std::max(info.nMin, info.nMax));
    if (target == info.nPos) return;
    SetScrollPos(hwnd, SB_CTL, target, TRUE);
    ValueCheck();
}

void ScrollerPane::ValueCheck() {
    int32_t now = Position();
    intField(control_, L::Value) = now;
    if (now == lastReported_) return;
    lastReported_ = now;
    // A change made inside a ValueChanged handler updates Value and lastReported_ but raises no
    // nested event.
    if (listenerBusy_) return;
    PaneGuard guard(this);
    ScopedFlag busy(listenerBusy_);
    // One pane class serves both kinds, and the object's class picks the event's class name.
    bool slider = objectIsa(control_, builtInClass("Slider"));
    raiseControlEvent(control_, slider ? "Slider" : "ScrollBar", "ValueChanged");
}

}  // namespace rt

extern "C" {
using namespace rt;

int32_t scrollerPropGetter(ObjectInstance* scroller, int32_t selector) {
    if (!scroller) return 0;
    auto* pane = controlPaneAs<ScrollerPane>(scroller);
    switch (selector) {
        case kScrollerMinimum: return intField(scroller, L::Minimum);
        // With a pane, Value is read live from the control, and the steps come from the pane.
        case kScrollerValue: return pane ? pane->Position() : intField(scroller, L::Value);
        case kScrollerMaximum: return intField(scroller, L::Maximum);
        case kScrollerLineStep: return pane ? pane->lineStep : stepOr1(intField(scroller, L::LineStep));
        case kScrollerPageStep: return pane ? pane->pageStep : stepOr1(intField(scroller, L::PageStep));
        case kScrollerLiveScroll: return boolField(scroller, L::LiveScroll);
        default: return 0;
    }
}

void scrollerPropSetter(ObjectInstance* scroller, int32_t selector, int32_t value) {
    if (!scroller) return;
    auto* pane = controlPaneAs<ScrollerPane>(scroller);
    switch (selector) {
        case kScrollerMinimum:
            intField(scroller, L::Minimum) = value;
            if (pane) pane->SetMinimum(value);
            break;
        case kScrollerValue:
            intField(scroller, L::Value) = value;
            if (pane) pane->SetValue(value);
            break;
        case kScrollerMaximum:
            intField(scroller, L::Maximum) = value;
            if (pane) pane->SetMaximum(value);
            break;
        case kScrollerLineStep:
            intField(scroller, L::LineStep) = value;
            // The new step applies from the next Scroll call; nothing moves now.
            if (pane) pane->lineStep = value;
            break;
        case kScrollerPageStep:
            intField(scroller, L::PageStep) = value;
            if (pane) pane->pageStep = value;
            break;
        case kScrollerLiveScroll:
            setBoolField(scroller, L::LiveScroll, value != 0);
            if (pane) pane->liveScroll = value != 0;
            break;
        default: break;
    }
}
}
