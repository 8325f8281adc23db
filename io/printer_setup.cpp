/*
 * Keeps a PrinterSetup object's DEVMODE and DEVNAMES handles at fixed offsets in the object, and
 * turns them into printer contexts, page measures and print jobs. The handles come from the
 * object, from the print dialog, or from the default printer. ensurePrinterBlocks fetches the
 * default printer's handles the first time they are needed and stores them on the object.
 * storePrinterBlocks and the destructor free what the object held, so the object owns its blocks.
 * The open functions run the print dialog or skip it, start a job through startPrintJob, and wrap
 * the port in a Graphics that carries the copies and page range.
 */
#include "io/printer_setup.h"

#include <commdlg.h>

#include "io/dialog_diversion.h"
#include "io/printer_port.h"
#include "runtime/message_box.h"
#include "runtime/runtime_instance.h"
#include "ui/graphics_object.h"
#include "ui/graphics_state.h"

namespace rt {
namespace {

namespace P = layout::printerSetup;

static_assert(sizeof(PRINTDLGA) == 66, "the print dialog record is packed to 66 bytes");

// Reads or writes a T at a byte offset into the object, which is how every layout field here is
// reached; the offset must lie inside the object.
template <typename T>
T& field(ObjectInstance* o, int32_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(o) + offset);
}

// Seeds the dialog with the object's current blocks so it opens on the previous choice; nCopies
// starts at 1 and the runtime's message owner becomes the dialog's owner window.
PRINTDLGA dialogRecord(const PrinterBlocks& seed, DWORD flags) {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = static_cast<HWND>(messageOwner());
    pd.hDevMode = seed.deviceMode;
    pd.hDevNames = seed.deviceNames;
    pd.Flags = flags;
    pd.nCopies = 1;
    pd.hInstance = instanceHandle();
    return pd;
}

// The print dialog's answer becomes the object's choice; without an object
// the blocks are not kept.
void keepDialogBlocks(ObjectInstance* setup, PRINTDLGA& pd) {
    // Without a setup object the chosen blocks have no owner, so they are freed here and only
    // pd.hDC goes on to the job.
    PrinterBlocks chosen{pd.hDevMode, pd.hDevNames};
    if (setup) {
        // The dialog may have replaced the blocks it was given (freeing the
        // old ones itself): record what it answered without freeing.
        field<HGLOBAL>(setup, P::DeviceMode) = chosen.deviceMode;
        field<HGLOBAL>(setup, P::DeviceNames) = chosen.deviceNames;
    } else {
        freePrinterBlocks(chosen);
    }
}

// A null port, from a job that failed to start, gives null. The three values go into the Graphics
// object's layout fields, where graphicsCopiesGetter and the page getters read them.
ObjectInstance* printingGraphics(PrinterPort* port, int32_t copies, int32_t firstPage, int32_t lastPage) {
    if (!port) return nullptr;
    ObjectInstance* graphics = newGraphicsObject(new GraphicsState(port, true));
    if (!graphics) return nullptr;
    field<int32_t>(graphics, layout::graphics::Copies) = copies;
    field<int32_t>(graphics, layout::graphics::FirstPage) = firstPage;
    field<int32_t>(graphics, layout::graphics::LastPage) = lastPage;
    return graphics;
}

}  // namespace

// The const_cast is only there because field() takes a mutable pointer; nothing is written. A null
// object answers two null handles, which ensurePrinterBlocks treats as no choice yet.
PrinterBlocks printerBlocksOf(const ObjectInstance* setup) {
    if (!setup) return {};
    auto* o = const_cast<ObjectInstance*>(setup);
    return PrinterBlocks{field<HGLOBAL>(o, P::DeviceMode), field<HGLOBAL>(o, P::DeviceNames)};
}

// Comparing before freeing lets a caller store handles the object already holds. For example,
// storing {A, B} over {A, C} frees only C.
void storePrinterBlocks(ObjectInstance* setup, const PrinterBlocks& blocks) {
    if (!setup) return;
    HGLOBAL& mode = field<HGLOBAL>(setup, P::DeviceMode);
    HGLOBAL& names = field<HGLOBAL>(setup, P::DeviceNames);
    if (mode && mode != blocks.deviceMode) GlobalFree(mode);
    if (names && names != blocks.deviceNames) GlobalFree(names);
    mode = blocks.deviceMode;
    names = blocks.deviceNames;
}

// Resetting to nulls after freeing makes a second call on the same blocks do nothing.
void freePrinterBlocks(PrinterBlocks& blocks) {
    if (blocks.deviceMode) GlobalFree(blocks.deviceMode);
    if (blocks.deviceNames) GlobalFree(blocks.deviceNames);
    blocks = {};
}

// PD_RETURNDEFAULT fills the handles for the default printer without showing the dialog. When the
// call fails or returns only one handle, whatever came back is freed and *blocks is left
// untouched.
bool defaultPrinterBlocks(PrinterBlocks* blocks) {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDEFAULT;
    if (!PrintDlgA(&pd) || !pd.hDevMode || !pd.hDevNames) {
        PrinterBlocks partial{pd.hDevMode, pd.hDevNames};
        freePrinterBlocks(partial);
        return false;
    }
    *blocks = PrinterBlocks{pd.hDevMode, pd.hDevNames};
    return true;
}

// *blocks always gets the object's handles first, and only when either is missing is the default
// fetched and stored. Storing frees a lone handle the object held. With a null setup nothing is
// stored, so the caller owns the returned blocks and must free them.
bool ensurePrinterBlocks(ObjectInstance* setup, PrinterBlocks* blocks) {
    *blocks = printerBlocksOf(setup);
    if (blocks->deviceMode && blocks->deviceNames) return true;
    if (!defaultPrinterBlocks(blocks)) return false;
    storePrinterBlocks(setup, *blocks);
    return true;
}

// DEVNAMES keeps its three strings after the header at offsets from the block start, so they are
// read only while the block is locked. A missing DEVMODE passes null to the create call. Both
// blocks are unlocked before returning, and the caller deletes the context.
HDC createPrinterContext(const PrinterBlocks& blocks, bool informationOnly) {
    auto* names = static_cast<DEVNAMES*>(GlobalLock(blocks.deviceNames));
    if (!names) return nullptr;
    auto* mode = static_cast<DEVMODEA*>(GlobalLock(blocks.deviceMode));
    const char* base = reinterpret_cast<const char*>(names);
    const char* driver = base + names->wDriverOffset;
    const char* device = base + names->wDeviceOffset;
    const char* output = base + names->wOutputOffset;
    HDC dc = informationOnly ? CreateICA(driver, device, output, mode) : CreateDCA(driver, device, output, mode);
    if (mode) GlobalUnlock(blocks.deviceMode);
    GlobalUnlock(blocks.deviceNames);
    return dc;
}

// 0 and 1 are dots per inch; 2 and 3 the unprintable offset in points; 4 and 5 the page minus that
// offset; 8 and 9 the whole page. For example, at 600 dpi with width 5100 and offset 100: case 2
// gives 100*72/600 = 12, case 4 gives 600, and case 8 gives 612.
int32_t pageMeasure(HDC printer, int32_t index) {
    int dpiX = GetDeviceCaps(printer, LOGPIXELSX);
    int dpiY = GetDeviceCaps(printer, LOGPIXELSY);
    int offsetX = GetDeviceCaps(printer, PHYSICALOFFSETX);
    int offsetY = GetDeviceCaps(printer, PHYSICALOFFSETY);
    int width = GetDeviceCaps(printer, PHYSICALWIDTH);
    int height = GetDeviceCaps(printer, PHYSICALHEIGHT);
    switch (index) {
    case 0: return dpiY;
    case 1: return dpiX;
    case 2: return pointsFromDevice(offsetX, dpiX);
    case 3: return pointsFromDevice(offsetY, dpiY);
    case 4: return pointsFromDevice(width - offsetX, dpiX);
    case 5: return pointsFromDevice(height - offsetY, dpiY);
    case 6:
    case 7: return 0;
    case 8: return pointsFromDevice(width, dpiX);
    case 9: return pointsFromDevice(height, dpiY);
    default: return 0;
    }
}

ObjectInstance* openPrinterWithDialog(ObjectInstance* setup) {
    // A diverted dialog answers without showing anything: Cancelled gives no Graphics, and
    // Confirmed opens the printer as if the dialog were skipped.
    switch (divertedAnswer("Print dialog")) {
    case DivertedAnswer::Cancelled: return nullptr;
    case DivertedAnswer::Confirmed: return openPrinterWithoutDialog(setup);
    case DivertedAnswer::NotDiverted: break;
    }
    // PD_RETURNDC makes the dialog create the chosen printer's context in pd.hDC, which
    // startPrintJob then takes over.
    PRINTDLGA pd = dialogRecord(printerBlocksOf(setup), PD_RETURNDC | PD_NOSELECTION);
    if (!PrintDlgA(&pd)) return nullptr;
    keepDialogBlocks(setup, pd);
    int32_t copies = pd.nCopies;
    // Without PD_PAGENUMS the range reported is nMinPage..nMaxPage, which dialogRecord leaves at
    // 0.
    bool range = (pd.Flags & PD_PAGENUMS) != 0;
    int32_t first = range ? pd.nFromPage : pd.nMinPage;
    int32_t last = range ? pd.nToPage : pd.nMaxPage;
    return printingGraphics(startPrintJob(pd.hDC), copies, first, last);
}

ObjectInstance* openPrinterWithoutDialog(ObjectInstance* setup) {
    PrinterBlocks blocks;
    if (!ensurePrinterBlocks(setup, &blocks)) return nullptr;
    HDC printer = createPrinterContext(blocks, false);
    // With no object to own them, the blocks fetched for this job are freed once the context has
    // been created from them.
    if (!setup) freePrinterBlocks(blocks);
    // No dialog asked for copies or pages, so all three values are stored as 0.
    return printingGraphics(startPrintJob(printer), 0, 0, 0);
}

// Shows the same print dialog as a setup step: the printer choice is kept, and the returned
// context is deleted because no job starts. A null object or a diverted dialog answers false.
bool runPageSetup(ObjectInstance* setup) {
    if (!setup || dialogDiverted("Page setup dialog")) return false;
    PRINTDLGA pd = dialogRecord(printerBlocksOf(setup), PD_RETURNDC | PD_NOSELECTION);
    pd.nMinPage = 1;
    pd.nMaxPage = 65535;
    if (!PrintDlgA(&pd)) return false;
    keepDialogBlocks(setup, pd);
    if (pd.hDC) DeleteDC(pd.hDC);
    return true;
}

void printerSetupDestructor(ObjectInstance* setup, ClassRecord*) {
    PrinterBlocks blocks = printerBlocksOf(setup);
    freePrinterBlocks(blocks);
    // Nulling the fields after freeing leaves the object reading as having no printer.
    field<HGLOBAL>(setup, P::DeviceMode) = nullptr;
    field<HGLOBAL>(setup, P::DeviceNames) = nullptr;
}

}  // namespace rt

extern "C" {

ObjectInstance* RuntimeOpenPrinterDialog(ObjectInstance* setup) { return rt::openPrinterWithDialog(setup); }

ObjectInstance* RuntimeOpenPrinter(ObjectInstance* setup) { return rt::openPrinterWithoutDialog(setup); }

int32_t printerSetupPageSetup(ObjectInstance* setup) { return rt::runPageSetup(setup) ? 1 : 0; }

// An information context is enough for GetDeviceCaps and is deleted after the one measure is read.
// No printer at all, or a failed context, answers 0. Reading a measure can store the default
// printer on the object.
int32_t printerSetupInfoGetter(ObjectInstance* setup, int32_t index) {
    if (!setup) return 0;
    rt::PrinterBlocks blocks;
    if (!rt::ensurePrinterBlocks(setup, &blocks)) return 0;
    HDC information = rt::createPrinterContext(blocks, true);
    if (!information) return 0;
    int32_t value = rt::pageMeasure(information, index);
    DeleteDC(information);
    return value;
}

StringValue* printerSetupStringGetter(ObjectInstance*, int32_t) { return nullptr; }

void printerSetupStringSetter(ObjectInstance*, int32_t, StringValue*) {}

}  // extern "C"
