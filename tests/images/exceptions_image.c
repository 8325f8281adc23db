/* Exceptions seen from an image: a NilObjectException raised by the runtime
 * unwinds into an assembler-written frame whose function table releases a
 * string slot and catches the exception by its superclass RuntimeException;
 * the call-site table releases the string argument of the raising call. Then,
 * when asked to, the image raises one that nobody catches. */
#include "image_exceptions.h"
#include "image_io.h"
#include "image_project.h"

/* Class-table index 0 refers to the built-in RuntimeException. */
IMAGE_CLASS(runtimeExceptionRef, IMAGE_REFERENCE(IMAGE_STR("RuntimeException")));
#define SETTINGS(X)                                                                                        \
    X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0)                                                        \
    X(INT, 5) X(STRING, "m0") X(STRING, "m1") X(STRING, "m2") X(STRING, "m3") X(STRING, "%1 was not handled (%1)") \
    X(BOOL, 0) X(STRING, "Exceptions")
IMAGE_SETTINGS_ITEM(settings, SETTINGS);
IMAGE_PROJECT(project, IMAGE_CLASSES(runtimeExceptionRef), IMAGE_ITEMS(&settings));

/* int guarded(StringValue* s, void** caught, StringValue** slotAfter)
 * Keeps a reference to s in frame slot -20 and passes another as the argument
 * of RuntimeNilObject, which raises. The handler reports the exception and what
 * is left in the slot, and returns 1; without a raise it would return 0. */
__asm__(".text\n"
        ".globl _guarded\n"
        "_guarded:\n"
        "  push %ebp\n  mov %esp, %ebp\n  sub $20, %esp\n  movl $0, -4(%ebp)\n"
        "  mov %ebx, -8(%ebp)\n  mov %esi, -12(%ebp)\n  mov %edi, -16(%ebp)\n"
        "  mov 8(%ebp), %eax\n  mov %eax, -20(%ebp)\n  push %eax\n  call _RuntimeLockString\n  add $4, %esp\n"
        "  mov 8(%ebp), %eax\n  push %eax\n  call _RuntimeLockString\n"
        "  call _RuntimeNilObject\n"
        IMAGE_CALL_SITE_BEGIN IMAGE_RELEASE_STRING_ARG(0) IMAGE_CALL_SITE_END
        "  add $4, %esp\n  xor %eax, %eax\n  jmp guarded_done\n"
        "guarded_handler:\n"
        "  lea -16(%ebp), %esp\n"
        "  mov -8(%ebp), %ebx\n  mov -12(%ebp), %esi\n  mov -16(%ebp), %edi\n"
        "  mov 12(%ebp), %ecx\n  mov -4(%ebp), %eax\n  mov %eax, (%ecx)\n  movl $0, -4(%ebp)\n"
        "  mov 16(%ebp), %ecx\n  mov -20(%ebp), %eax\n  mov %eax, (%ecx)\n"
        "  mov $1, %eax\n"
        "guarded_done:\n"
        IMAGE_FUNCTION_TABLE_BEGIN IMAGE_RELEASE_STRING_SLOT(-20) IMAGE_CATCH(0, guarded_handler)
        IMAGE_FUNCTION_TABLE_END);

int guarded(StringValue* s, void** caught, StringValue** slotAfter);

unsigned __stdcall GetFileAttributesA_(const char* name) IMAGE_DLL("kernel32.dll", "GetFileAttributesA");

IMAGE_STRING(left, "held ");
IMAGE_STRING(right, "by the frame");
IMAGE_STRING(traced, "before the uncaught exception");

static const char* class_name_of(void* object) {
    void** cls = ((void***)object)[1];
    return StringToCString((StringValue*)cls[5]);
}

void ImageMain(void) {
    RuntimeInit(project);
    HANDLE_ f = out_open("result.txt");
    StringValue* s = RuntimeAddString(&left, &right);
    void* caught = 0;
    StringValue* slotAfter = s;
    out_text(f, "guarded returned: ");
    out_int(f, guarded(s, &caught, &slotAfter));
    out_line(f, "\ncaught", caught ? class_name_of(caught) : "nothing");
    out_line(f, "slot after", slotAfter ? "still set" : "cleared");
    out_text(f, "string references: ");
    out_int(f, s->refCount);
    out_text(f, "\n");
    RuntimeUnlockObject(caught);
    RuntimeUnlockString(s);
    CloseHandle_(f);

    /* With "uncaught.flag" present the image lets one escape: the runtime
     * reports it, cleans up (the trace file is closed) and ends the process. */
    if (GetFileAttributesA_("uncaught.flag") != 0xFFFFFFFFu) {
        lineTrace(&traced);
        RuntimeNilObject();
        lineTrace(&left); /* never reached */
    }
}
