// Printing a styled (RichEdit) field's text with its fonts, sizes, styles and
// colours: the runs of one character format are read from the control, laid
// out in lines of whole words across runs (a word wider than a line is cut),
// and drawn page by page, within half-inch margins, on the printer's context.
// The layout is the runtime's own: the system's EM_FORMATRANGE is missing
// under Wine.
#pragma once

#include <windows.h>

#include "object/object.h"

namespace rt {

class PrinterPort;

// printer is the print job's Graphics, port its printer port.
void printStyledText(HWND edit, ObjectInstance* printer, PrinterPort* port);

}  // namespace rt
