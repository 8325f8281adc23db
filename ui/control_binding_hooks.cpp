/*
 * One process-wide hook table, created on first use, filled by the binding layer.
 */
#include "ui/control_binding_hooks.h"

namespace rt {
ControlBindingHooks& controlBindingHooks() {
    static ControlBindingHooks hooks;
    return hooks;
}
}  // namespace rt
