/*
 * Shows the message, runs the exit cleanup only after showRuntimeMessage returns, then ends the
 * process with exit code 0.
 */
#include "loader/fatal_image_error.h"

#include <windows.h>

#include "loader/exit_cleanup.h"
#include "loader/image_loader.h"
#include "loader/message_box.h"

namespace rt {

void endWithMessage(const std::string& text) {
    showRuntimeMessage(text.c_str());
    runExitCleanup();
    ExitProcess(0);
}

void failDamagedImage(const std::string& what) { endWithMessage(damagedImageMessage(what)); }

}  // namespace rt
