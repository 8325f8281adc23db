/*
 * Builds the native group-box pane for a GroupBox control and serves its Caption property. The
 * getter copies the stored caption; the setter stores it first and then retitles the pane only
 * when the control has one.
 */
#include "ui/group_box.h"

#include "ui/control_panes.h"
#include "ui/window_pane.h"

namespace rt {
namespace L = controlLayout::groupBox;

Pane* GroupBoxPane::Create(ObjectInstance* control, WindowPane* window) {
    auto* pane = new GroupBoxPane(window, controlBounds(control), control);
    // If the native control cannot be made, the half-built pane is closed and the caller gets no
    // pane.
    if (!pane->CreateControl(strCView(stringField(control, L::Caption)), "BUTTON", BS_GROUPBOX)) {
        pane->Close();
        return nullptr;
    }
    pane->ApplyFont(ControlTextStyle::read(control, L::Text));
    return pane;
}

}  // namespace rt

extern "C" {
using namespace rt;

StringValue* groupCaptionGetter(ObjectInstance* group, int32_t) { return group ? copyStringField(group, L::Caption) : nullptr; }
void groupCaptionSetter(ObjectInstance* group, int32_t, StringValue* caption) {
    if (!group) return;
    setStringField(group, L::Caption, caption);
    if (auto* pane = controlPaneAs<GroupBoxPane>(group)) pane->SetTitle(caption);
}
}
