/*
 * Owns the shared pane-hook object and the "CreatePane" routine. That routine finds the plug-in
 * entry above the control's class and calls createPane unless the control has no pane or no hook
 * is set.
 */
#include "plugins/control_panes.h"

namespace rt::plugins {

ControlPaneHooks& controlPaneHooks() {
    static ControlPaneHooks hooks;
    return hooks;
}

}  // namespace rt::plugins

extern "C" void pluginControlCreatePane(ObjectInstance* control) {
    using namespace rt::plugins;
    if (!control) return;
    const PluginClassEntry* entry = controlEntryAbove(control->cls);
    if (!entry || (entry->flags & kControlHasNoPane)) return;
    if (controlPaneHooks().createPane) controlPaneHooks().createPane(control, *entry);
}
