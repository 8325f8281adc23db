/*
 * Wraps the common tab control and keeps the control object's Value in step with the selected tab.
 * Create inserts one tab per row of TabDefinition and selects the stored Value. A change made by
 * the user (TCN_SELCHANGE) or through SetCurrentTab runs ChangeNotification. It stores the new
 * index, walks every pane of the top window to show or hide the controls inside the panel by their
 * tab panel index, and then raises "Change".
 */
#include "ui/tab_panel.h"

#include <commctrl.h>

#include <string>

#include "ui/control_events.h"
#include "ui/control_panes.h"
#include "ui/popup_menu.h"
#include "ui/window_pane.h"

namespace rt {
namespace L = controlLayout::tabPanel;
namespace {

// Edges that lie on the panel's boundary count as inside.
bool insideInclusive(const PaneBounds& inner, const PaneBounds& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Control panes are those with an owner; the inner panes of two-pane
// controls have none and follow their outer pane.
void applyBelow(Pane* container, TabPanelPane* panel, int32_t shownIndex) {
    // Recursion reaches only into control panes and window panes. Owner-less inner panes are
    // neither shown, hidden nor descended into.
    for (Pane* p = container->firstChild; p; p = p->nextSibling) {
        if (p != panel && p->owner && insideInclusive(p->bounds, panel->bounds))
            p->SetParentVisible(p->tabPanelIndex == shownIndex);
        if (p->owner || p->IsWindowPane()) applyBelow(p, panel, shownIndex);
    }
}

}  // namespace

Pane* TabPanelPane::Create(ObjectInstance* control, WindowPane* window) {
    // The panel is placed directly in the window pane.
    auto* pane = new TabPanelPane(window, controlBounds(control), control);
    if (!pane->CreateControl("", WC_TABCONTROLA, 0)) {
        pane->Close();
        return nullptr;
    }
    pane->TakesNativeFocus();
    pane->ApplyFont(ControlTextStyle::read(control, L::Text));
    int at = 0;
    // Tabs are inserted at 0, 1, 2 and so on in row order. Each row is copied into a std::string
    // because the item needs a writable, null-terminated buffer.
    for (std::string_view tab : splitRows(strView(stringField(control, L::TabDefinition)))) {
        std::string text(tab);
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text.data();
        SendMessageA(pane->hwnd, TCM_INSERTITEMA, at++, reinterpret_cast<LPARAM>(&item));
    }
    // Selecting by message sends no TCN_SELCHANGE, so creation applies neither the tab visibility
    // nor "Change".
    SendMessageA(pane->hwnd, TCM_SETCURSEL, intField(control, L::Value), 0);
    return pane;
}

LRESULT TabPanelPane::Notify(NMHDR* header) {
    if (header && header->code == static_cast<UINT>(TCN_SELCHANGE)) ChangeNotification();
    return 0;
}

int32_t TabPanelPane::CurrentTab() { return int32_t(SendMessageA(hwnd, TCM_GETCURSEL, 0, 0)); }

void TabPanelPane::SetCurrentTab(int32_t tab) {
    SendMessageA(hwnd, TCM_SETCURSEL, tab, 0);
    ChangeNotification();
}

void TabPanelPane::ChangeNotification() {
    intField(control_, L::Value) = CurrentTab();
    ApplyTabVisibility();
    raiseControlEvent(control_, "TabPanel", "Change");
}

void TabPanelPane::ApplyTabVisibility() {
    // The tab index counts from 0 and TabPanelIndex from 1: with tab 0 selected, controls with
    // index 1 are shown.
    if (Pane* window = TopWindow()) applyBelow(window, this, CurrentTab() + 1);
}

}  // namespace rt

extern "C" {
using namespace rt;

// Without a pane the stored Value is returned, and a null panel reads as 0.
int32_t tabPanelValueGetter(ObjectInstance* panel, int32_t) {
    if (auto* pane = controlPaneAs<TabPanelPane>(panel)) return pane->CurrentTab();
    return panel ? intField(panel, L::Value) : 0;
}
// The field is written first so it holds the value even without a pane. With a pane,
// ChangeNotification then overwrites it with the selection the control actually accepted.
void tabPanelValueSetter(ObjectInstance* panel, int32_t, int32_t tab) {
    if (!panel) return;
    intField(panel, L::Value) = tab;
    if (auto* pane = controlPaneAs<TabPanelPane>(panel)) pane->SetCurrentTab(tab);
}
}
