/*
 * Registers each built-in control class name with the factory that creates its pane, then connects
 * tab-panel refreshing, the event loop's timer hooks and data binding. ScrollBar and Slider share
 * one factory. registerNativeControls is the only entry point; the tab-panel refresh hook is
 * installed only when the window-instantiation header is available.
 */
#include "ui/native_control_factories.h"

#include "runtime/event_loop.h"
#include "ui/canvas_pane.h"
#include "ui/check_box.h"
#include "ui/control_factory.h"
#include "ui/data_binding.h"
#include "ui/group_box.h"
#include "ui/line_pane.h"
#include "ui/list_pane.h"
#include "ui/popup_menu.h"
#include "ui/progress_bar.h"
#include "ui/push_button.h"
#include "ui/radio_button.h"
#include "ui/scroller.h"
#include "ui/shape_panes.h"
#include "ui/static_text_pane.h"
#include "ui/tab_panel.h"
#include "ui/timer.h"
#include "ui/window_pane.h"
#include "ui/control_panes.h"
#if __has_include("ui/window_instantiation.h")
#include "ui/window_instantiation.h"
#define HAVE_WINDOW_INSTANTIATION 1
#endif

namespace rt {
namespace {

struct FactoryRow {
    const char* className;
    ControlFactory factory;
};

const FactoryRow kFactories[] = {
    {"PushButton", &PushButtonPane::Create},
    {"CheckBox", &CheckBoxPane::Create},
    {"RadioButton", &RadioButtonPane::Create},
    {"GroupBox", &GroupBoxPane::Create},
    {"PopupMenu", &PopupMenuPane::Create},
    {"Listbox", &ListPane::Create},
    {"ScrollBar", &ScrollerPane::Create},
    {"Slider", &ScrollerPane::Create},
    {"TabPanel", &TabPanelPane::Create},
    {"ProgressBar", &ProgressBarPane::Create},
    {"StaticText", &StaticTextPane::Create},
    {"Rectangle", &RectanglePane::Create},
    {"Oval", &OvalPane::Create},
    {"RoundRectangle", &RoundRectanglePane::Create},
    {"Line", &LinePane::Create},
    {"Canvas", &CanvasPane::Create},
};

// Depth-first over every descendant, so tab panels nested inside other panes or other tab panels
// are also reached.
void refreshTabPanelsBelow(Pane* container) {
    for (Pane* p = container->firstChild; p; p = p->nextSibling) {
        if (auto* panel = dynamic_cast<TabPanelPane*>(p)) panel->ApplyTabVisibility();
        refreshTabPanelsBelow(p);
    }
}

// A window object with no pane is skipped.
void refreshTabPanels(ObjectInstance* window) {
    if (!window) return;
    if (Pane* pane = windowPaneField(window)) refreshTabPanelsBelow(pane);
}


}  // namespace

void registerNativeControls() {
    for (const FactoryRow& row : kFactories) registerControlFactory(row.className, row.factory);
#ifdef HAVE_WINDOW_INSTANTIATION
    setTabPanelRefresh(&refreshTabPanels);
#else
    (void)&refreshTabPanels;
#endif
    // The event loop asks anyTimerRunning whether timers are pending and calls fireDueTimers to
    // run the ones that are due.
    eventLoopHooks().timerRunning = &anyTimerRunning;
    eventLoopHooks().fireTimers = &fireDueTimers;
    installDataBinding();
}

}  // namespace rt
