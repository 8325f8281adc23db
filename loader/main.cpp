// The runtime executable's main function. The executable carries no program
// logic of its own: it prepares the process and hands over to the image loader.
#include <windows.h>
#include <commctrl.h>

#include "loader/fault_handler.h"
#include "loader/image_loader.h"
#include "loader/layer_assembly.h"
#include "runtime/library_loading.h"
#include "runtime/runtime_instance.h"
#include "object/memory.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // First of all: a fault anywhere from here on ends the process with a
    // message and a crash report, never in a debugger or a system dialog.
    rt::installFaultHandler();
    // Before anything can load a DLL: no DLL is found through the current
    // directory, and a damaged system heap ends the process instead of
    // letting it run on.
    rt::restrictDllSearch();
    HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
    rt::setInstanceHandle(instance);
    InitCommonControls();
    rt::initGlobalLock();
    rt::assembleRuntimeLayers();
    return rt::loadAndRunImage() ? 1 : 0;
}
