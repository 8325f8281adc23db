/*
 * Wraps a printer device context as a drawing port measured in points. startPrintJob starts the
 * document and the first page, then hands the context to a PrinterPort, which owns it from then
 * on. The constructor sizes the port to the physical page in points, and nextPage ends one page
 * and starts the next. The destructor ends the last page and the document and deletes the context.
 */
#include "io/printer_port.h"

#include "ui/graphics_state.h"

namespace rt {

PageInPoints physicalPageInPoints(HDC printer) {
    return PageInPoints{pointsFromDevice(GetDeviceCaps(printer, PHYSICALWIDTH), GetDeviceCaps(printer, LOGPIXELSX)),
                        pointsFromDevice(GetDeviceCaps(printer, PHYSICALHEIGHT), GetDeviceCaps(printer, LOGPIXELSY))};
}

PrinterPort::PrinterPort(HDC printer) : printer_(printer) {
    PageInPoints page = physicalPageInPoints(printer);
    // The page's sizes in points are narrowed to int16_t for the port's bounds.
    setBounds(PortRect{0, 0, static_cast<int16_t>(page.height), static_cast<int16_t>(page.width)});
    applyPointMapping();
}

PrinterPort::~PrinterPort() {
    // Graphics states are detached before the context they draw on is ended and deleted.
    detachGraphicsStates(this);
    EndPage(printer_);
    EndDoc(printer_);
    DeleteDC(printer_);
}

// One logical unit is one point; the device origin is the printable area's
// corner, so the viewport moves back by the physical offset.
void PrinterPort::applyPointMapping() {
    PageInPoints page = physicalPageInPoints(printer_);
    SetMapMode(printer_, MM_ANISOTROPIC);
    SetWindowExtEx(printer_, page.width, page.height, nullptr);
    SetViewportExtEx(printer_, GetDeviceCaps(printer_, PHYSICALWIDTH), GetDeviceCaps(printer_, PHYSICALHEIGHT), nullptr);
    SetViewportOrgEx(printer_, -GetDeviceCaps(printer_, PHYSICALOFFSETX), -GetDeviceCaps(printer_, PHYSICALOFFSETY),
                     nullptr);
}

// Counts only the pages after the first, which startPrintJob began.
void PrinterPort::nextPage() {
    GdiFlush();
    EndPage(printer_);
    StartPage(printer_);
    ++pagesStarted_;
    // Some drivers reset the context's attributes with each page.
    applyPointMapping();
}

// A failed start deletes the context here, so the caller gives up the context on every path; a
// null context gives null.
PrinterPort* startPrintJob(HDC printer) {
    if (!printer) return nullptr;
    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = "Document";
    if (StartDocA(printer, &doc) <= 0) {
        DeleteDC(printer);
        return nullptr;
    }
    if (StartPage(printer) <= 0) {
        AbortDoc(printer);
        DeleteDC(printer);
        return nullptr;
    }
    return new PrinterPort(printer);
}

}  // namespace rt
