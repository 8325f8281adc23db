/* An application with bugs of every kind. It carries the faulting plug-in,
 * starts the runtime, writes "started" to "fault.txt" and then commits the
 * fault that a file in the current directory names:
 *   read.flag      reads address 0 in image code
 *   divide.flag    divides by zero in image code
 *   illegal.flag   executes an undefined instruction in image code
 *   overflow.flag  recurses without end in image code
 *   runtime.flag   hands the runtime an object reference that points nowhere
 *   plugin.flag    asks the plug-in to read address 0
 *   thread.flag    reads address 0 in image code on a thread of its own
 * Before the fault it leaves what a crash report lists: a database file
 * ("faults.db" in the current folder), a window ("Fault image window"), a line in trace.log and a
 * few entry-point calls with numbers, strings and a double result (a wrong
 * square root is noted in "fault.txt").
 * Without a flag it returns normally. The faulting instructions of image
 * code carry global labels (NAME_at), so the link map tells a test their
 * code offsets. */
#include "startup_project.h"

__asm__(".data\n"
        ".p2align 2\n"
        ".globl _faulting_file\n"
        "_faulting_file:\n"
        ".long 0\n"
        ".long faulting_end - faulting_body\n"
        "faulting_body:\n"
        ".long 0\n"
        ".byte faulting_name_end - faulting_name\n"
        "faulting_name: .ascii \"" PLUGIN_FILE_NAME "\"\n"
        "faulting_name_end:\n"
        ".incbin \"" PLUGIN_PATH "\"\n"
        "faulting_end:\n"
        ".text\n");
extern char faulting_file[];

int Peek(int address) IMAGE_DEFERRED("M", "", "Peek");

void fault_read(void);
void fault_divide(void);
void fault_illegal(void);
void fault_recurse(void);
__asm__(".text\n"
        ".globl _fault_read\n"
        "_fault_read:\n"
        "  pushl %ebp\n"
        "  movl %esp, %ebp\n"
        "  xorl %eax, %eax\n"
        ".globl _fault_read_at\n"
        "_fault_read_at:\n"
        "  movl (%eax), %eax\n"
        "  popl %ebp\n"
        "  ret\n"
        ".globl _fault_divide\n"
        "_fault_divide:\n"
        "  pushl %ebp\n"
        "  movl %esp, %ebp\n"
        "  movl $7, %eax\n"
        "  xorl %edx, %edx\n"
        "  xorl %ecx, %ecx\n"
        ".globl _fault_divide_at\n"
        "_fault_divide_at:\n"
        "  divl %ecx\n"
        "  popl %ebp\n"
        "  ret\n"
        ".globl _fault_illegal\n"
        "_fault_illegal:\n"
        "  pushl %ebp\n"
        "  movl %esp, %ebp\n"
        ".globl _fault_illegal_at\n"
        "_fault_illegal_at:\n"
        "  ud2\n"
        "  popl %ebp\n"
        "  ret\n"
        ".globl _fault_recurse\n"
        "_fault_recurse:\n"
        "  pushl %ebp\n"
        "  movl %esp, %ebp\n"
        "  subl $256, %esp\n"
        "  call _fault_recurse\n"
        "  leave\n"
        "  ret\n"
        ".globl _fault_recurse_end\n"
        "_fault_recurse_end:\n");

unsigned __stdcall GetFileAttributesA_(const char* name) IMAGE_DLL("kernel32.dll", "GetFileAttributesA");
void* __stdcall CreateThread_(void* security, unsigned stack, unsigned(__stdcall* start)(void*), void* parameter,
                              unsigned flags, unsigned* id) IMAGE_DLL("kernel32.dll", "CreateThread");
unsigned __stdcall WaitForSingleObject_(void* handle, unsigned ms) IMAGE_DLL("kernel32.dll", "WaitForSingleObject");

static unsigned __stdcall thread_main(void* parameter) {
    (void)parameter;
    fault_read();
    return 0;
}
/* Addresses of code may only be stored in initialised data. */
static unsigned(__stdcall* volatile thread_routines[])(void*) = {thread_main};

void* __stdcall CreateWindowExA_(unsigned exStyle, const char* className, const char* title, unsigned style, int x,
                                 int y, int width, int height, void* parent, void* menu, void* instance, void* extra)
    IMAGE_DLL("user32.dll", "CreateWindowExA");

unsigned __stdcall GetCurrentDirectoryA_(unsigned size, char* buffer) IMAGE_DLL("kernel32.dll", "GetCurrentDirectoryA");

/* "faults.db" in the current folder: a plain name would lie beside the
 * executable, which for development files is the build's runtime. */
static char database_path[600];
static void* current_folder_database(void) {
    static const char name[] = "\\faults.db";
    unsigned n = GetCurrentDirectoryA_(500, database_path), i;
    for (i = 0; name[i]; ++i) database_path[n + i] = name[i];
    return newMORXDatabase(RuntimeGetFolderItem(memoryGetCString(PtrToMemoryBlock(database_path), 0)));
}

static int flagged(const char* name) { return GetFileAttributesA_(name) != 0xFFFFFFFFu; }

IMAGE_SETTINGS_ITEM(settings, STARTUP_SETTINGS);
IMAGE_PROJECT(project, IMAGE_CLASSES(), IMAGE_ITEMS(&settings));

void ImageMain(void) {
    Win32InstallPlugins(faulting_file);
    RuntimeInit(project);
    HANDLE_ out = out_open("fault.txt");
    out_text(out, "started\n");
    void* database = current_folder_database();
    CreateWindowExA_(0, "STATIC", "Fault image window", 0, 0, 0, 100, 20, 0, 0, 0, 0);
    lineTrace(IMAGE_TEXT("before the fault: a line longer than forty characters"));
    if (RuntimeSqrt(2.25) != 1.5) out_text(out, "wrong square root\n");
    CloseHandle_(out);
    (void)database;
    if (flagged("read.flag")) fault_read();
    if (flagged("divide.flag")) fault_divide();
    if (flagged("illegal.flag")) fault_illegal();
    if (flagged("overflow.flag")) fault_recurse();
    if (flagged("runtime.flag")) RuntimeLockObject((void*)0x10);
    if (flagged("plugin.flag")) Peek(0);
    if (flagged("thread.flag")) WaitForSingleObject_(CreateThread_(0, 0, thread_routines[0], 0, 0, 0), 0xFFFFFFFFu);
}
