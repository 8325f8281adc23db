/*
 * Pairs each routine name that the input and output classes use in their tables with the address
 * of the function of that name, in one fixed array that ioBuiltinRoutines hands out as a read-only
 * span. The entries are plain data: nothing here calls them, checks their signatures or orders
 * them. Adding a routine takes one line in the array and the include of the header that declares
 * it. The text of each entry must match the name a class table uses, letter for letter, or that
 * routine cannot be found by its name.
 */
#include "io/io_builtin_routines.h"

#include "io/clipboard_entry_points.h"
#include "io/edit_field_printing.h"
#include "io/folder_item.h"
#include "io/folder_item_entry_points.h"
#include "io/movie_object.h"
#include "io/note_player.h"
#include "io/printer_setup.h"
#include "io/serial_entry_points.h"
#include "io/socket_entry_points.h"
#include "io/stream_instances.h"
#include "io/thread_objects.h"

namespace rt {
namespace {

// The casts to void* drop each function's signature, so whoever takes an address from this table
// must call it through the exact signature of the named function. For example, movieDestructor
// takes an object and a class record, while moviePlayerActionPerformAction takes only the object.
// The array holds 25 entries, and the text of every entry equals the name of the function whose
// address it carries.
const NamedRoutine kRoutines[] = {
    {"FolderItemOpenResourceFork", reinterpret_cast<void*>(&FolderItemOpenResourceFork)},
    {"FolderItemCreateResourceFork", reinterpret_cast<void*>(&FolderItemCreateResourceFork)},
    {"editStyledTextPrinter", reinterpret_cast<void*>(&editStyledTextPrinter)},
    {"folderItemDestructor", reinterpret_cast<void*>(&folderItemDestructor)},
    {"textInputStreamDestructor", reinterpret_cast<void*>(&textInputStreamDestructor)},
    {"textOutputStreamDestructor", reinterpret_cast<void*>(&textOutputStreamDestructor)},
    {"binaryStreamDestructor", reinterpret_cast<void*>(&binaryStreamDestructor)},
    {"socketConstructor", reinterpret_cast<void*>(&socketConstructor)},
    {"socketDestructor", reinterpret_cast<void*>(&socketDestructor)},
    {"serialConstructor", reinterpret_cast<void*>(&serialConstructor)},
    {"serialDestructor", reinterpret_cast<void*>(&serialDestructor)},
    {"serialPortDestructor", reinterpret_cast<void*>(&serialPortDestructor)},
    {"serialLookaheadGetter", reinterpret_cast<void*>(&serialLookaheadGetter)},
    {"clipboardDestructor", reinterpret_cast<void*>(&clipboardDestructor)},
    {"semaphoreConstructor", reinterpret_cast<void*>(&semaphoreConstructor)},
    {"semaphoreDestructor", reinterpret_cast<void*>(&semaphoreDestructor)},
    {"criticalSectionConstructor", reinterpret_cast<void*>(&criticalSectionConstructor)},
    {"criticalSectionDestructor", reinterpret_cast<void*>(&criticalSectionDestructor)},
    {"notePlayerConstructor", reinterpret_cast<void*>(&notePlayerConstructor)},
    {"notePlayerDestructor", reinterpret_cast<void*>(&notePlayerDestructor)},
    {"printerSetupDestructor", reinterpret_cast<void*>(&printerSetupDestructor)},
    {"movieDestructor", reinterpret_cast<void*>(&movieDestructor)},
    {"moviePlayerDestructor", reinterpret_cast<void*>(&moviePlayerDestructor)},
    {"moviePlayerActionDestructor", reinterpret_cast<void*>(&moviePlayerActionDestructor)},
    {"moviePlayerActionPerformAction", reinterpret_cast<void*>(&moviePlayerActionPerformAction)},
};

}  // namespace

// The span views the static array directly, so it stays valid for the whole run and copies
// nothing.
std::span<const NamedRoutine> ioBuiltinRoutines() { return kRoutines; }

}  // namespace rt
