/* A print job as an application runs one: a PrinterSetup for the default
 * printer, a printing Graphics without a dialog, text and a rectangle on the
 * first page, text on the second, and the job ends when the Graphics goes.
 * Writes the page measures it saw to "result.txt". */
#include "image_io.h"
#include "image_project.h"

IMAGE_CLASS(printer_setup_ref, IMAGE_REFERENCE(IMAGE_STR("PrinterSetup")));
#define PRINTER_SETUP_CLASS 0
#define SETTINGS(X)                                                                                      \
    X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0)                                                      \
    X(INT, 5) X(STRING, "m0") X(STRING, "m1") X(STRING, "m2") X(STRING, "m3") X(STRING, "Uncaught %1") \
    X(BOOL, 0) X(STRING, "Printing")
IMAGE_SETTINGS_ITEM(settings, SETTINGS);
IMAGE_PROJECT(project, IMAGE_CLASSES(printer_setup_ref), IMAGE_ITEMS(&settings));

static void out_number(HANDLE_ out, const char* label, int value) {
    out_text(out, label);
    out_text(out, ": ");
    out_int(out, value);
    out_text(out, "\n");
}

void ImageMain(void) {
    HANDLE_ out = out_open("result.txt");
    RuntimeInit(project);

    void* setup = RuntimeNewObject(PRINTER_SETUP_CLASS);
    out_number(out, "resolution", printerSetupInfoGetter(setup, 1));
    out_number(out, "page width", printerSetupInfoGetter(setup, 8));
    out_number(out, "page height", printerSetupInfoGetter(setup, 9));

    void* g = RuntimeOpenPrinter(setup);
    if (!g) {
        out_line(out, "graphics", "nil");
    } else {
        out_number(out, "graphics width", graphicsWidthGetter(g, 0));
        out_number(out, "graphics height", graphicsHeightGetter(g, 0));
        graphicsTextSizeSetter(g, 0, 18);
        RuntimeGraphicsDrawString(g, IMAGE_TEXT("Runtime print check"), 72, 100, 0);
        graphicsPenWidthSetter(g, 0, 3);
        graphicsPenHeightSetter(g, 0, 3);
        RuntimeGraphicsDrawRect(g, 72, 144, 216, 144);
        RuntimeGraphicsNextPage(g);
        RuntimeGraphicsDrawString(g, IMAGE_TEXT("Second page here"), 72, 100, 0);
        RuntimeUnlockObject(g);
        out_line(out, "job", "ended");
    }
    RuntimeUnlockObject(setup);
    CloseHandle_(out);
}
