/*
 * Ties plug-in controls to the window layer. installPluginPanes points the plug-in layer's pane
 * and invalidation hooks here, so createPluginPane builds a PluginPane for a control whose window
 * is set and then calls Opened. The pane forwards drawing, mouse, focus, key and command events to
 * the matching entry of the control's behaviour table, skipping each entry that is null. The idle
 * entry runs as a periodic task from Opened until Close or Teardown removes it.
 */
#include "ui/plugin_pane.h"

#include "runtime/periodic_tasks.h"
#include "plugins/automatic_accessors.h"
#include "plugins/control_panes.h"
#include "plugins/plugin_registry.h"
#include "ui/drawn_pane.h"
#include "ui/pane_graphics.h"
#include "ui/ui_objects.h"
#include "ui/window_pane.h"

namespace rt {
namespace {

using Instance = void (*)(ObjectInstance*);
using InstanceGraphics = void (*)(ObjectInstance*, ObjectInstance*);
using InstancePoint = void (*)(ObjectInstance*, int32_t, int32_t);
using InstanceMouseDown = int32_t (*)(ObjectInstance*, int32_t, int32_t, int32_t);
using InstanceKey = int32_t (*)(ObjectInstance*, uint8_t, uint8_t, uint16_t);

// 10 units of 16 ms, so the idle entry runs about every 160 milliseconds.
constexpr uint32_t kIdlePeriod = 10;  // 16-millisecond units

void callInstance(void* routine, ObjectInstance* control) {
    if (routine) reinterpret_cast<Instance>(routine)(control);
}

// The plug-in layer's "CreatePane": the control's window was set by
// instantiation before its panes are made.
void createPluginPane(ObjectInstance* control, const plugins::PluginClassEntry& entry) {
    WindowPane* window = controlWindowPaneField(control);
    // A missing window or an existing pane returns early, so a repeated call builds no second
    // pane.
    if (!window || controlPaneField(control)) return;
    auto* pane = new PluginPane(parentPaneFor(control, window), control, entry.behaviour, entry.flags);
    // The pane is stored on the control before Opened, so entry points that look up the control's
    // pane, such as invalidation, already find it during paneOpened.
    controlPaneField(control) = pane;
    pane->Opened();
}

void invalidateControl(void* control) {
    auto* c = static_cast<ObjectInstance*>(control);
    if (isPanedControlObject(c))
        if (Pane* p = controlPaneField(c)) p->Invalidate();
}

}  // namespace

PluginPane::PluginPane(Pane* parent, ObjectInstance* control, const PluginControlBehaviour* behaviour,
                       uint32_t flags)
    : Pane(parent, controlBounds(control)), control_(control), behaviour_(behaviour), flags_(flags) {
    CreateNativeChild("KX_Pane", "", 0);
}

void PluginPane::Teardown() {
    if (ticking_) removePeriodicTask(&PluginPane::Tick, this);
    ticking_ = false;
    Pane::Teardown();
}

void PluginPane::Opened() {
    if (!behaviour_) return;
    if (behaviour_->idle) {
        // ticking_ records that the task was added, so Close and Teardown remove it only when it
        // exists.
        addPeriodicTask(&PluginPane::Tick, this, kIdlePeriod);
        ticking_ = true;
    }
    PaneGuard guard(this);
    callInstance(behaviour_->paneOpened, control_);
}

void PluginPane::Tick(void* pane) {
    auto* self = static_cast<PluginPane*>(pane);
    if (!self->closing) callInstance(self->behaviour_->idle, self->control_);
}

void PluginPane::DrawContent(void* graphicsState) {
    if (!behaviour_ || !behaviour_->draw || !Shown() || closing || !graphicsState) return;
    // The plug-in gets a Graphics object over the caller's state, and the reference from
    // newBorrowedGraphics is dropped as soon as the draw entry returns.
    ObjectInstance* g = newBorrowedGraphics(static_cast<GraphicsState*>(graphicsState));
    if (!g) return;
    reinterpret_cast<InstanceGraphics>(behaviour_->draw)(control_, g);
    unlockObject(g);
}

// Mouse positions reach the plug-in relative to the control's top-left, the
// coordinates its Graphics draws in.
bool PluginPane::MouseDown(int x, int y, int modifiers) {
    if (!behaviour_ || !behaviour_->mouseDown || !enabled) return false;
    PaneGuard guard(this);
    // Only the low byte of the plug-in's result counts: 0x100 reads as not claimed, 0x101 as
    // claimed. A click at x 120 on a pane with bounds.left 100 reaches the plug-in as x 20.
    bool claimed =
        reinterpret_cast<InstanceMouseDown>(behaviour_->mouseDown)(control_, x - bounds.left, y - bounds.top, modifiers) &
        0xFF;
    // Capture is set only when the guard still tests true after the plug-in's call.
    if (claimed && guard) setMouseCapturePane(this);
    return claimed;
}

void PluginPane::MouseDrag(int x, int y) {
    if (behaviour_ && behaviour_->mouseDrag)
        reinterpret_cast<InstancePoint>(behaviour_->mouseDrag)(control_, x - bounds.left, y - bounds.top);
}

void PluginPane::MouseUp(int x, int y) {
    if (behaviour_ && behaviour_->mouseUp)
        reinterpret_cast<InstancePoint>(behaviour_->mouseUp)(control_, x - bounds.left, y - bounds.top);
}

void PluginPane::TakeFocus() {
    if (behaviour_) callInstance(behaviour_->gotFocus, control_);
}
void PluginPane::LoseFocus() {
    if (behaviour_) callInstance(behaviour_->lostFocus, control_);
}
bool PluginPane::CanTakeFocus() { return (flags_ & kControlTakesFocus) && enabled && Shown() && !closing; }

bool PluginPane::KeyDown(int key, int unused, int modifiers) {
    if (!behaviour_ || !behaviour_->keyDown) return false;
    // key and the second argument are cut to 8 bits and modifiers to 16, so key 0x141 reaches the
    // plug-in as 0x41. As with MouseDown, only the low byte of the result counts.
    return reinterpret_cast<InstanceKey>(behaviour_->keyDown)(control_, uint8_t(key), uint8_t(unused),
                                                              uint16_t(modifiers)) &
           0xFF;
}

// Every notification code goes to the same notification entry, and 0 is always returned.
LRESULT PluginPane::Command(int) {
    if (behaviour_) callInstance(behaviour_->notification, control_);
    return 0;
}

void PluginPane::Close() {
    if (closing) return;
    if (ticking_) {
        removePeriodicTask(&PluginPane::Tick, this);
        ticking_ = false;
    }
    // No reference taken: the control may be in its destructor already.
    if (behaviour_) callInstance(behaviour_->paneClosed, control_);
    Pane::Close();
}

// Assigning the same two function pointers again changes nothing, so repeated calls have no
// further effect.
void installPluginPanes() {
    plugins::controlPaneHooks().createPane = &createPluginPane;
    plugins::controlInvalidation().invalidate = &invalidateControl;
}

}  // namespace rt
