// Where the layers meet. The object runtime, the plug-in layer and the class
// registry reach what lies above them (the message box, the exit clean-up,
// the loaded image, the entry table, every layer's built-in class routines)
// only through hooks; this fills them in. The main function calls it first;
// anything else that runs the runtime's layers in-process (test programs,
// benchmarks) calls it before using them. Safe to call more than once.
#pragma once

namespace rt {

void assembleRuntimeLayers();

}  // namespace rt
