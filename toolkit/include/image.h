/* image.h: for authors of application images written in C.
 *
 * Compile with i686-w64-mingw32-gcc -O1 -fno-ident -fno-asynchronous-unwind-tables
 * -fno-omit-frame-pointer -c, then link the objects with imagetool.
 *
 *  - Runtime entry points are called by their plain names; prototypes come from
 *    runtime_entry_points.h, generated from the runtime's entry-point list.
 *  - String values that live in the image's data are declared with IMAGE_STRING.
 *  - Routines of other DLLs are declared with IMAGE_DLL, e.g.
 *        unsigned __stdcall GetTickCount_(void) IMAGE_DLL("kernel32.dll", "GetTickCount");
 *    Deferred plug-in symbols with IMAGE_DEFERRED("M", "Class", "Member").
 *  - The entry routine is `void ImageMain(void)` unless imagetool is told otherwise.
 *  - A routine's address may be stored in initialised data, not assigned in code:
 *    the image format cannot relocate an absolute code address inside code.
 */
#ifndef IMAGE_H
#define IMAGE_H

#ifdef __cplusplus
extern "C" {
#endif

/* The runtime's string value record (16 bytes). nil (0) is the empty string. */
typedef struct StringValue {
    int refCount;
    unsigned char* buffer; /* Pascal length byte, text, terminating 0 */
    int capacity;          /* length + 2 */
    int length;
} StringValue;

/* Static string values never reach a count of zero: the image holds them for ever. */
#define IMAGE_STATIC_REFCOUNT 0x3FFFFFFF

/* IMAGE_STRING(name, "text") defines `StringValue name` holding "text" (not empty). */
#define IMAGE_STRING(name, literal)                                                              \
    static struct {                                                                              \
        unsigned char pascalLength;                                                              \
        char text[sizeof(literal)];                                                              \
    } name##_buffer = {(sizeof(literal) - 1) > 255 ? 255 : (sizeof(literal) - 1), literal};     \
    static StringValue name = {IMAGE_STATIC_REFCOUNT, (unsigned char*)&name##_buffer, sizeof(literal) + 1, \
                               sizeof(literal) - 1}

/* The symbol spellings imagetool turns into "!Xlibrary!routine" and "!Kclass!member":
 * GNU as does not accept "!" in a symbol name. */
#define IMAGE_DLL(library, routine) __asm__("X$" library "$" routine)
#define IMAGE_DEFERRED(kind, cls, member) __asm__(kind "$" cls "$" member)

#include "runtime_entry_points.h"

#ifdef __cplusplus
}
#endif

#endif
