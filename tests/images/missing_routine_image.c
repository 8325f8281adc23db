/* Imports a routine that kernel32 does not export. */
#include "image_io.h"

void __stdcall Missing_(void) IMAGE_DLL("kernel32.dll", "NoSuchRoutine");

void ImageMain(void) {
    CloseHandle_(out_open("ran.txt"));
    Missing_();
}
