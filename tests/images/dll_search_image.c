/* Imports a routine of "rt_dll_mark.dll" by its bare name and writes what it
 * returned to "dll_search.txt" in the current directory. */
#include "image_io.h"

int __cdecl MarkNumber_(void) IMAGE_DLL("rt_dll_mark.dll", "MarkNumber");

void ImageMain(void) {
    HANDLE_ out = out_open("dll_search.txt");
    out_text(out, "mark number: ");
    out_int(out, MarkNumber_());
    out_text(out, "\n");
    CloseHandle_(out);
}
