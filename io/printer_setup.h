// PrinterSetup objects and the printer dialogs: the chosen printer's DEVMODE
// and DEVNAMES blocks (global memory handles the object owns), the default
// printer, page measures in points, and opening a printing Graphics with or
// without the print dialog.
#pragma once

#include <windows.h>

#include <cstdint>

#include "object/object.h"
#include "object/string_value.h"

namespace rt::layout::printerSetup {
constexpr int32_t DeviceMode = 24, DeviceNames = 28;  // HGLOBAL, zero while no printer was chosen
}  // namespace rt::layout::printerSetup

namespace rt {

struct PrinterBlocks {
    HGLOBAL deviceMode = nullptr;
    HGLOBAL deviceNames = nullptr;
};

PrinterBlocks printerBlocksOf(const ObjectInstance* setup);
// Stores the blocks in the object, freeing blocks it held that differ.
void storePrinterBlocks(ObjectInstance* setup, const PrinterBlocks& blocks);
void freePrinterBlocks(PrinterBlocks& blocks);

// The default printer's blocks, without showing anything; false when there is none.
bool defaultPrinterBlocks(PrinterBlocks* blocks);
// The blocks of setup, fetching and storing the default printer's first when
// it holds none. False when there is no printer.
bool ensurePrinterBlocks(ObjectInstance* setup, PrinterBlocks* blocks);

// A device context (CreateDCA) or information context (CreateICA) from the
// blocks; null on failure.
HDC createPrinterContext(const PrinterBlocks& blocks, bool informationOnly);

// Measure 0..9 of a printer context (the PrinterSetup properties); 0 outside.
int32_t pageMeasure(HDC printer, int32_t index);

// The print job entry points' work: a printing Graphics (one reference) or nil.
ObjectInstance* openPrinterWithDialog(ObjectInstance* setup);
ObjectInstance* openPrinterWithoutDialog(ObjectInstance* setup);
// The page setup dialog; true when confirmed (the object then holds the choice).
bool runPageSetup(ObjectInstance* setup);

// Class destructor of "PrinterSetup": frees the blocks.
void printerSetupDestructor(ObjectInstance* setup, ClassRecord* cls);

}  // namespace rt

extern "C" {
ObjectInstance* RuntimeOpenPrinterDialog(ObjectInstance* setup);
ObjectInstance* RuntimeOpenPrinter(ObjectInstance* setup);
int32_t printerSetupPageSetup(ObjectInstance* setup);
int32_t printerSetupInfoGetter(ObjectInstance* setup, int32_t index);
StringValue* printerSetupStringGetter(ObjectInstance* setup, int32_t param);
void printerSetupStringSetter(ObjectInstance* setup, int32_t param, StringValue* value);
}
