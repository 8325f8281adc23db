/*
 * Wraps a native progress bar for a control object. Create builds the window and loads the
 * object's stored maximum and value into it. The extern setters write the object's field first and
 * then forward to the pane when one exists, so a value set before the window opens is kept and
 * applied at creation.
 */
#include "ui/progress_bar.h"

#include <commctrl.h>

#include "ui/control_panes.h"
#include "ui/window_pane.h"

namespace rt {
namespace L = controlLayout::progressBar;

Pane* ProgressBarPane::Create(ObjectInstance* control, WindowPane* window) {
    auto* pane = new ProgressBarPane(window, controlBounds(control), control);
    if (!pane->CreateControl("", PROGRESS_CLASSA, 0)) {
        pane->Close();
        return nullptr;
    }
    // The range goes in before the position, so a stored value above the control's initial range
    // is not clamped to that range.
    pane->SetMaximum(intField(control, L::Maximum));
    pane->SetValue(intField(control, L::Value));
    return pane;
}

void ProgressBarPane::SetValue(int32_t value) { SendMessageA(hwnd, PBM_SETPOS, value, 0); }

void ProgressBarPane::SetMaximum(int32_t maximum) {
    SendMessageA(hwnd, PBM_SETRANGE, 0, MAKELPARAM(0, maximum));
}

}  // namespace rt

extern "C" {
using namespace rt;

// A null object reads as 0, and a null object makes the setters do nothing.
int32_t progressValueGetter(ObjectInstance* bar, int32_t) { return bar ? intField(bar, L::Value) : 0; }
void progressValueSetter(ObjectInstance* bar, int32_t, int32_t value) {
    if (!bar) return;
    intField(bar, L::Value) = value;
    if (auto* pane = controlPaneAs<ProgressBarPane>(bar)) pane->SetValue(value);
}
int32_t progressMaximumGetter(ObjectInstance* bar, int32_t) { return bar ? intField(bar, L::Maximum) : 0; }
void progressMaximumSetter(ObjectInstance* bar, int32_t, int32_t maximum) {
    if (!bar) return;
    intField(bar, L::Maximum) = maximum;
    if (auto* pane = controlPaneAs<ProgressBarPane>(bar)) pane->SetMaximum(maximum);
}
}
