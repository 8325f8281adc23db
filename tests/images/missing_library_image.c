/* Imports from a library that does not exist. */
#include "image_io.h"

void __stdcall Missing_(void) IMAGE_DLL("nosuchlibrary.dll", "Missing");

void ImageMain(void) {
    CloseHandle_(out_open("ran.txt"));
    Missing_();
}
