/* Reports how its own memory is protected, before and after RuntimeInit
 * (which binds the deferred symbols), and whether its cursor resource (item 2,
 * from resource 1) was found. When "write_code.txt" exists in the current
 * directory it then writes one byte of its own code (the byte it already
 * holds) and reports that it survived. Everything goes to "protection.txt". */
#include "startup_project.h"

typedef struct {
    void* base;
    void* allocationBase;
    unsigned allocationProtect;
    unsigned long regionSize;
    unsigned state;
    unsigned protect;
    unsigned type;
} MemoryInfo_;
unsigned long __stdcall VirtualQuery_(const void* address, MemoryInfo_* info, unsigned long length)
    IMAGE_DLL("kernel32.dll", "VirtualQuery");
unsigned __stdcall GetFileAttributesA_(const char* name) IMAGE_DLL("kernel32.dll", "GetFileAttributesA");

static void code_probe(void) {}
/* Addresses of code may only be stored in initialised data. */
static void (*volatile probes[])(void) = {code_probe};
static int data_probe = 5;

static void out_protect(HANDLE_ out, const char* label, const void* address) {
    MemoryInfo_ info;
    out_text(out, label);
    out_text(out, ": ");
    if (VirtualQuery_(address, &info, sizeof info) != sizeof info) out_text(out, "unknown");
    else out_int(out, info.protect);
    out_text(out, "\n");
}

IMAGE_SETTINGS_ITEM(settings, STARTUP_SETTINGS);
IMAGE_ITEM_VALUE(cursor_item, 9, 1); /* cursor from resource 1 */
IMAGE_CLASS(app_ref, IMAGE_REFERENCE(IMAGE_STR("Application")));
IMAGE_PROJECT(project, IMAGE_CLASSES(app_ref), IMAGE_ITEMS(&settings, cursor_item));

void ImageMain(void) {
    HANDLE_ out = out_open("protection.txt");
    out_protect(out, "code before init", (const void*)probes[0]);
    out_protect(out, "data before init", &data_probe);
    RuntimeInit(project);
    out_protect(out, "code after init", (const void*)probes[0]);
    out_protect(out, "data after init", &data_probe);
    void* cursor = RuntimeProjectObject(2);
    out_line(out, "cursor item", cursor && ((void**)cursor)[6] ? "found" : "none");
    RuntimeUnlockObject(cursor);
    if (GetFileAttributesA_("write_code.txt") != 0xFFFFFFFFu) {
        volatile unsigned char* code = (volatile unsigned char*)probes[0];
        code[0] = code[0];
        out_line(out, "code write", "survived");
    }
    CloseHandle_(out);
}
