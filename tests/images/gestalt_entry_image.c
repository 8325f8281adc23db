/* Calls an entry point that once ended the process as unavailable and is now
 * built from its name: System.Gestalt answers no selector on Windows, so the
 * call returns false with a zero result and the image carries on. */
#include "image_io.h"

IMAGE_STRING(selector, "sysv");

void ImageMain(void) {
    HANDLE_ f = out_open("ran.txt");
    out_text(f, "before\n");
    CloseHandle_(f);
    int result = 1234;
    int answered = systemGestalt(0, &selector, &result);
    f = out_open("after.txt");
    out_text(f, "answered ");
    out_int(f, answered);
    out_text(f, " result ");
    out_int(f, result);
    out_text(f, "\n");
    CloseHandle_(f);
}
