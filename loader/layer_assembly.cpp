/*
 * Fills the process hooks and finder callbacks that lower layers use to call upward. These cover
 * the message box, the exit clean-up, the loaded image's code span, the entry table, the built-in
 * routines of the library, database, I/O and UI layers, the plug-in entry finder and the
 * named-engine opener. Each value installed is a plain function, defined here or in another layer.
 */
#include "loader/layer_assembly.h"

#include "database/database_builtin_routines.h"
#include "database/database_objects.h"
#include "io/io_builtin_routines.h"
#include "library/library_builtin_routines.h"
#include "loader/entry_table.h"
#include "loader/image_loader.h"
#include "object/builtin_routines.h"
#include "object/process_hooks.h"
#include "plugins/plugin_registry.h"
#include "runtime/exit_cleanup.h"
#include "runtime/message_box.h"
#include "ui/ui_builtin_routines.h"

namespace rt {
namespace {

void showMessage(const char* caption, const char* text) {
    if (caption)
        showMessageWithCaption(caption, text);
    else
        showRuntimeMessage(text);
}

// A null code block gives a zero-length span, so callers of the hook see no code before an image
// is loaded.
CodeSpan imageCode() {
    const ImageBlock& code = loadedImage().code;
    return {reinterpret_cast<uintptr_t>(code.bytes), code.bytes ? code.length : 0};
}

// findEntrySlot gives a negative slot for an unknown name, which becomes null here.
void* entryRoutine(const char* name) {
    int slot = findEntrySlot(name);
    return slot >= 0 ? kEntryTable[slot].routine : nullptr;
}

}  // namespace

void assembleRuntimeLayers() {
    ProcessHooks& hooks = processHooks();
    hooks.showMessage = &showMessage;
    hooks.runExitCleanup = &runExitCleanup;
    hooks.imageCode = &imageCode;

    setEntryPointFinder(&entryRoutine);
    addBuiltinRoutines(libraryBuiltinRoutines());
    addBuiltinRoutines(databaseBuiltinRoutines());
    addBuiltinRoutines(ioBuiltinRoutines());
    addBuiltinRoutines(uiBuiltinRoutines());

    plugins::setPluginEntryFinder(&entryPointForPlugin);
    // Databases of named engines open through the plug-ins' data sources,
    // including those shipped beside the runtime.
    db::setNamedEngineOpener(&plugins::openNamedDataSource);
}

}  // namespace rt
