/* Proves binding, data references from code and relocation by what it writes
 * to "result.txt". */
#include "image_io.h"

/* An import name in other letter case still binds to RuntimeAddString. */
StringValue* addStringAnyCase(StringValue* a, StringValue* b) __asm__("_runtimeADDSTRING");

IMAGE_STRING(hello, "Hello, ");
IMAGE_STRING(world, "image");
IMAGE_STRING(lower, "abc");
IMAGE_STRING(upper, "ABC");
IMAGE_STRING(osType, "TEXT");
IMAGE_STRING(notice, "The image ran.");

static int counter = 41;                          /* read and written from code: kind-2 records */
static const char* textPointer = "text in data";  /* a data address in data: relocated by the data base */
static int handlerCalls;
static void handler(void) { handlerCalls += 1; }
static void (*handlers[])(void) = {handler, handler}; /* code addresses in data: relocated by the code base */

static long long divide(long long a, long long b) { return a / b; } /* calls libgcc's __divdi3 */

void ImageMain(void) {
    HANDLE_ f = out_open("result.txt");
    StringValue* joined = RuntimeAddString(&hello, &world);
    out_line(f, "concat", StringToCString(joined));
    out_text(f, "concat refcount: ");
    out_int(f, joined->refCount);
    out_text(f, "\n");
    RuntimeUnlockString(joined);
    joined = addStringAnyCase(&world, &hello);
    out_line(f, "any case", StringToCString(joined));
    RuntimeUnlockString(joined);

    out_text(f, "compare: ");
    out_int(f, RuntimeStringCompare(&lower, &upper));
    out_text(f, "\nostype: ");
    out_int(f, (long long)StringToOSType(&osType));
    out_text(f, "\ncounter: ");
    counter += 1;
    out_int(f, counter);
    out_text(f, "\n");
    out_line(f, "data pointer", textPointer);
    handlers[0]();
    handlers[1]();
    out_text(f, "handler calls: ");
    out_int(f, handlerCalls);
    out_text(f, "\ndivision: ");
    out_int(f, divide(10000000000000ll, 3ll));
    out_text(f, "\nfp: ");
    out_int(f, FPToInt(-2.75));
    out_text(f, "\n");
    CloseHandle_(f);
    RuntimeMsgBox(&notice);
}
