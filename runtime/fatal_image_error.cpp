/*
 * Builds the damaged-image message and ends the process after showing it and running the exit
 * cleanup.
 */
#include "runtime/fatal_image_error.h"

#include <windows.h>

#include "runtime/exit_cleanup.h"
#include "runtime/message_box.h"

namespace rt {

std::string damagedImageMessage(const std::string& what) {
    return "The application could not be loaded because its image is damaged: " + what + ".";
}

void endWithMessage(const std::string& text) {
    showRuntimeMessage(text.c_str());
    runExitCleanup();
    // Exit code 0 even though loading failed.
    ExitProcess(0);
}

void failDamagedImage(const std::string& what) { endWithMessage(damagedImageMessage(what)); }

}  // namespace rt
