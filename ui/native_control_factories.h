// Registers the panes of the built-in controls with the control-factory
// registry, the tab-panel refresh with window instantiation, and the timers
// with the event loop. Runs once, at static initialisation of the runtime
// (and again harmlessly when called).
#pragma once

namespace rt {
void registerNativeControls();
}
