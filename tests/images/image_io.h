/* Small output helpers for test images: they write what they observed to a
 * file through kernel32, so a test can check it from outside. */
#ifndef TEST_IMAGE_IO_H
#define TEST_IMAGE_IO_H

#include "image.h"

typedef void* HANDLE_;
HANDLE_ __stdcall CreateFileA_(const char* name, unsigned access, unsigned share, void* security, unsigned disposition,
                               unsigned flags, void* tmpl) IMAGE_DLL("kernel32.dll", "CreateFileA");
int __stdcall WriteFile_(HANDLE_ file, const void* bytes, unsigned length, unsigned* written, void* overlapped)
    IMAGE_DLL("kernel32.dll", "WriteFile");
int __stdcall CloseHandle_(HANDLE_ file) IMAGE_DLL("kernel32.dll", "CloseHandle");

/* CREATE_ALWAYS replaces any existing file, so each open starts empty. Share mode 0 keeps other
   openers out while the handle is open. */
static inline HANDLE_ out_open(const char* name) {
    return CreateFileA_(name, 0x40000000 /* GENERIC_WRITE */, 0, 0, 2 /* CREATE_ALWAYS */, 0x80, 0);
}

/* Writes the bytes before the terminating zero, not the zero itself. The written count and the
   result are not checked. */
static inline void out_text(HANDLE_ f, const char* text) {
    unsigned n = 0, written;
    while (text[n]) ++n;
    WriteFile_(f, text, n, &written, 0);
}

/* Builds digits backwards from the end of the buffer. The magnitude is taken as 0 minus the
   unsigned value, which stays correct for the most negative long long, and 24 bytes hold its 19
   digits, the sign and the zero. Example: -305 stores 5, 0, 3, then '-', and prints "-305". */
static inline void out_int(HANDLE_ f, long long value) {
    char digits[24];
    int i = sizeof digits - 1;
    int negative = value < 0;
    unsigned long long v = negative ? 0ull - (unsigned long long)value : (unsigned long long)value;
    digits[i] = 0;
    do {
        digits[--i] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative) digits[--i] = '-';
    out_text(f, digits + i);
}

static inline void out_line(HANDLE_ f, const char* label, const char* text) {
    out_text(f, label);
    out_text(f, ": ");
    out_text(f, text);
    out_text(f, "\n");
}

#endif
