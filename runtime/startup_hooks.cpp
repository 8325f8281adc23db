/*
 * Keeps the one hook table the window layer fills and start-up calls through.
 */
#include "runtime/startup_hooks.h"

namespace rt {

StartupHooks& startupHooks() {
    static StartupHooks hooks;
    return hooks;
}

}  // namespace rt
