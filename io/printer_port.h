// The printer port: a drawing port on a printer's device context while one
// print job runs. The port is made with the job's first page started; drawing
// units are points (72 per inch) with the origin at the corner of the physical
// page. Destroying the port ends the page and the job and deletes the context,
// so a job ends when its Graphics object goes away.
#pragma once

#include <windows.h>

#include "ui/draw_port.h"

namespace rt {

// Device units to points on one axis (integer division).
constexpr int pointsFromDevice(int units, int pixelsPerInch) { return pixelsPerInch ? units * 72 / pixelsPerInch : 0; }

// The page of a printer context, in points.
struct PageInPoints {
    int width = 0;
    int height = 0;
};
PageInPoints physicalPageInPoints(HDC printer);

class PrinterPort : public DrawPort {
public:
    // Takes the context, on which StartDoc and StartPage have succeeded.
    explicit PrinterPort(HDC printer);
    ~PrinterPort() override;

    HDC BeginDrawing() override { return printer_; }
    void EndDrawing() override {}

    // Ends the current page (pending drawing first) and starts the next.
    void nextPage();
    HDC context() const { return printer_; }
    int pagesStarted() const { return pagesStarted_; }

private:
    void applyPointMapping();

    HDC printer_;
    int pagesStarted_ = 1;
};

// Starts the document "Document" and its first page on the context and wraps
// it in a port; on failure deletes the context and answers null.
PrinterPort* startPrintJob(HDC printer);

}  // namespace rt
