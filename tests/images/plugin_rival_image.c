/* A second application that carries a different plug-in under the same file
 * name as plugin_image's ("plugtest_e2e_widgets.dll": here the DLL without an
 * entry routine, which stays loaded). It keeps running, its plug-in mapped,
 * until "stop.txt" appears in its folder (at most 30 seconds), so that the
 * other application starts while it runs. */
#include "startup_project.h"

__asm__(".data\n"
        ".p2align 2\n"
        ".globl _rival_file\n"
        "_rival_file:\n"
        ".long 0\n"
        ".long rival_end - rival_body\n"
        "rival_body:\n"
        ".long 0\n"
        ".byte rival_name_end - rival_name\n"
        "rival_name: .ascii \"" PLUGIN_FILE_NAME "\"\n"
        "rival_name_end:\n"
        ".incbin \"" PLUGIN_PATH "\"\n"
        "rival_end:\n"
        ".text\n");
extern char rival_file[];

void __stdcall Sleep_(unsigned milliseconds) IMAGE_DLL("kernel32.dll", "Sleep");
unsigned __stdcall GetFileAttributesA_(const char* path) IMAGE_DLL("kernel32.dll", "GetFileAttributesA");
void* __stdcall GetModuleHandleA_(const char* name) IMAGE_DLL("kernel32.dll", "GetModuleHandleA");

IMAGE_SETTINGS_ITEM(settings, STARTUP_SETTINGS);
IMAGE_PROJECT(project, IMAGE_CLASSES(), IMAGE_ITEMS(&settings));

void ImageMain(void) {
    Win32InstallPlugins(rival_file);
    RuntimeInit(project);
    HANDLE_ out = out_open("ready.txt");
    out_line(out, "plug-in loaded", GetModuleHandleA_(PLUGIN_FILE_NAME) ? "yes" : "no");
    CloseHandle_(out);
    for (int i = 0; i < 600 && GetFileAttributesA_("stop.txt") == 0xFFFFFFFFu; ++i) Sleep_(50);
    out = out_open("result.txt");
    out_line(out, "plug-in still loaded", GetModuleHandleA_(PLUGIN_FILE_NAME) ? "yes" : "no");
    CloseHandle_(out);
}
