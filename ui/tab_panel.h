// TabPanel: a "SysTabControl32" whose tabs come from TabDefinition (split at
// carriage returns). Changing the tab shows only the controls inside the
// panel whose TabPanelIndex is the new tab's number (from 1), then raises
// "Change".
#pragma once

#include "ui/native_control_pane.h"

namespace rt {

class WindowPane;

class TabPanelPane : public NativeControlPane {
public:
    using NativeControlPane::NativeControlPane;
    static Pane* Create(ObjectInstance* control, WindowPane* window);

    LRESULT Notify(NMHDR* header) override;
    int32_t CurrentTab();
    void SetCurrentTab(int32_t tab);  // then the change notification
    void ChangeNotification();
    // Every other control of the window inside the panel's bounds is shown
    // only when its tab panel index is the current tab + 1.
    void ApplyTabVisibility();
};

}  // namespace rt

extern "C" {
int32_t tabPanelValueGetter(ObjectInstance* panel, int32_t parameter);
void tabPanelValueSetter(ObjectInstance* panel, int32_t parameter, int32_t tab);
}
