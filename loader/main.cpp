// The runtime executable's main function. The executable carries no program
// logic of its own: it prepares the process and hands over to the image loader.
#include <windows.h>
#include <commctrl.h>

#include "loader/image_loader.h"
#include "loader/layer_assembly.h"
#include "runtime/runtime_instance.h"
#include "object/memory.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    rt::setInstanceHandle(instance);
    InitCommonControls();
    rt::initGlobalLock();
    rt::assembleRuntimeLayers();
    return rt::loadAndRunImage() ? 1 : 0;
}
