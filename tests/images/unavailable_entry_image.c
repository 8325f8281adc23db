/* Calls an entry point whose routine this runtime does not have yet: the
 * fallback names it and ends the process. */
#include "image_io.h"

void ImageMain(void) {
    HANDLE_ f = out_open("ran.txt");
    out_text(f, "before\n");
    CloseHandle_(f);
    systemGestalt();
    f = out_open("after.txt");
    CloseHandle_(f);
}
