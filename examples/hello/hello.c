/* A first application image: joins string values through the runtime, asks
 * Windows for the time through a DLL import, writes what it did to
 * "hello.txt" and says hello in a message box. */
#include "image.h"

typedef void* HANDLE_;
HANDLE_ __stdcall CreateFileA_(const char*, unsigned, unsigned, void*, unsigned, unsigned, void*)
    IMAGE_DLL("kernel32.dll", "CreateFileA");
int __stdcall WriteFile_(HANDLE_, const void*, unsigned, unsigned*, void*) IMAGE_DLL("kernel32.dll", "WriteFile");
int __stdcall CloseHandle_(HANDLE_) IMAGE_DLL("kernel32.dll", "CloseHandle");
unsigned __stdcall GetTickCount_(void) IMAGE_DLL("kernel32.dll", "GetTickCount");

IMAGE_STRING(greeting, "Hello from an application image");
IMAGE_STRING(separator, ", run by the runtime");

static void write_text(HANDLE_ f, const char* text) {
    unsigned n = 0, written;
    while (text[n]) ++n;
    WriteFile_(f, text, n, &written, 0);
}

void ImageMain(void) {
    StringValue* message = RuntimeAddString(&greeting, &separator);
    HANDLE_ f = CreateFileA_("hello.txt", 0x40000000, 0, 0, 2, 0x80, 0);
    write_text(f, StringToCString(message));
    write_text(f, GetTickCount_() ? "\nthe clock is running\n" : "\nno clock\n");
    CloseHandle_(f);
    RuntimeMsgBox(message);
    RuntimeUnlockString(message);
}
