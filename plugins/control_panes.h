// What plug-in controls need from the window layer, and the hooks the runtime
// gives every plug-in control class: its "CreatePane" routine and the
// constructor and destructor that call the behaviour table.
#pragma once

#include "object/object.h"
#include "plugins/plugin_registry.h"

namespace rt::plugins {

struct ControlPaneHooks {
    // Makes the plug-in pane of a control instance (the pane class whose
    // overrides call the control's behaviour table).
    void (*createPane)(ObjectInstance* control, const PluginClassEntry& entry) = nullptr;
};
ControlPaneHooks& controlPaneHooks();

}  // namespace rt::plugins

extern "C" {
// The named routine "CreatePane" of every plug-in control: makes the plug-in
// pane, or nothing for a control without a pane.
void pluginControlCreatePane(ObjectInstance* control);
}
