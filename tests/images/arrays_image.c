/* Arrays, variants, collections and memory blocks seen from an image: the
 * image's own catch entries catch an OutOfBoundsException and a
 * typeMismatchException, and it writes what it saw to "result.txt". */
#include "image_exceptions.h"
#include "image_io.h"
#include "image_project.h"

/* ---- the project description: the two exception classes at class-table
 * indices 0 and 1, Collection at 2, and the settings (five runtime messages,
 * entry 4 the unhandled-exception template) ---- */
IMAGE_CLASS(outOfBoundsRef, IMAGE_REFERENCE(IMAGE_STR("OutOfBoundsException")));
IMAGE_CLASS(typeMismatchRef, IMAGE_REFERENCE(IMAGE_STR("typeMismatchException")));
IMAGE_CLASS(collectionRef, IMAGE_REFERENCE(IMAGE_STR("Collection")));
#define COLLECTION_CLASS 2
#define SETTINGS(X)                                                                                      \
    X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0)                                                      \
    X(INT, 5) X(STRING, "m0") X(STRING, "m1") X(STRING, "m2") X(STRING, "m3") X(STRING, "Uncaught %1") \
    X(BOOL, 0) X(STRING, "Arrays")
IMAGE_SETTINGS_ITEM(settings, SETTINGS);
IMAGE_PROJECT(project, IMAGE_CLASSES(outOfBoundsRef, typeMismatchRef, collectionRef), IMAGE_ITEMS(&settings));

/* ---- guarded calls with catch entries ----
 * int read_guarded(void* arr, int i, void** caught): RuntimeDirectReadIntArray
 * under a catch entry for class 0; the handler stores the exception and gives -1.
 * void* unbox_guarded(void* variant, void** caught): variantToObject under a
 * catch entry for class 1; the handler stores the exception and gives 0. */
#define GUARDED_PROLOGUE                                                   \
    "  push %ebp\n  mov %esp, %ebp\n  sub $16, %esp\n  movl $0, -4(%ebp)\n" \
    "  mov %ebx, -8(%ebp)\n  mov %esi, -12(%ebp)\n  mov %edi, -16(%ebp)\n"
#define GUARDED_HANDLER_ENTRY(caught_arg)                                                   \
    "  lea -16(%ebp), %esp\n"                                                                \
    "  mov -8(%ebp), %ebx\n  mov -12(%ebp), %esi\n  mov -16(%ebp), %edi\n"                  \
    "  mov " caught_arg "(%ebp), %ecx\n  mov -4(%ebp), %eax\n  mov %eax, (%ecx)\n"           \
    "  movl $0, -4(%ebp)\n"

__asm__(".text\n"
        ".globl _read_guarded\n"
        "_read_guarded:\n" GUARDED_PROLOGUE
        "  pushl 12(%ebp)\n  pushl 8(%ebp)\n"
        "  call _RuntimeDirectReadIntArray\n"
        IMAGE_CALL_SITE_BEGIN IMAGE_CALL_SITE_END
        "  add $8, %esp\n  mov 16(%ebp), %ecx\n  movl $0, (%ecx)\n  jmp read_guarded_done\n"
        "read_guarded_handler:\n" GUARDED_HANDLER_ENTRY("16") "  mov $-1, %eax\n"
        "read_guarded_done:\n"
        IMAGE_FUNCTION_TABLE_BEGIN IMAGE_CATCH(0, read_guarded_handler) IMAGE_FUNCTION_TABLE_END
        ".globl _unbox_guarded\n"
        "_unbox_guarded:\n" GUARDED_PROLOGUE
        "  pushl 8(%ebp)\n"
        "  call _variantToObject\n"
        IMAGE_CALL_SITE_BEGIN IMAGE_CALL_SITE_END
        "  add $4, %esp\n  mov 12(%ebp), %ecx\n  movl $0, (%ecx)\n  jmp unbox_guarded_done\n"
        "unbox_guarded_handler:\n" GUARDED_HANDLER_ENTRY("12") "  xor %eax, %eax\n"
        "unbox_guarded_done:\n"
        IMAGE_FUNCTION_TABLE_BEGIN IMAGE_CATCH(1, unbox_guarded_handler) IMAGE_FUNCTION_TABLE_END);

int read_guarded(void* arr, int i, void** caught);
void* unbox_guarded(void* variant, void** caught);

/* Word 1 of an instance is its class record, whose word 5 is the class name. */
static const char* class_name_of(void* object) {
    void** cls = ((void***)object)[1];
    return StringToCString((StringValue*)cls[5]);
}

IMAGE_STRING(pear, "pear");
IMAGE_STRING(apple, "apple");
IMAGE_STRING(key, "Key");
IMAGE_STRING(keyLower, "key");
IMAGE_STRING(abc, "abc");

static void write_number(HANDLE_ f, const char* label, long long n) {
    out_text(f, label);
    out_text(f, ": ");
    out_int(f, n);
    out_text(f, "\n");
}

void ImageMain(void) {
    RuntimeInit(project);
    HANDLE_ f = out_open("result.txt");

    /* An array of bound 2: reading index 5 raises, our catch entry catches. */
    void* arr = RuntimeCreateArray();
    RuntimeArrayCreateAddIndex(arr, 0, 2);
    RuntimeDirectWriteIntArray(arr, 1, 42);
    void* caught = 0;
    write_number(f, "read 1", read_guarded(arr, 1, &caught));
    out_line(f, "read 1 raised", caught ? class_name_of(caught) : "nothing");
    int value = read_guarded(arr, 5, &caught);
    write_number(f, "read 5", value);
    out_line(f, "read 5 raised", caught ? class_name_of(caught) : "nothing");
    RuntimeUnlockObject(caught);
    RuntimeDisposeIntArray(arr);

    /* An integer variant does not unbox as an object. */
    void* number = intToVariant(7);
    out_text(f, "unbox: ");
    out_text(f, unbox_guarded(number, &caught) ? "object" : "nil");
    out_text(f, "\n");
    out_line(f, "unbox raised", caught ? class_name_of(caught) : "nothing");
    RuntimeUnlockObject(caught);
    StringValue* text = variantToString(number);
    out_line(f, "variant text", StringToCString(text));
    RuntimeUnlockString(text);
    RuntimeUnlockObject(number);

    /* Sorting strings; a memory block's byte order, also through a variant; a collection by key. */
    void* words = RuntimeCreateArray();
    RuntimeArrayCreateAddIndex(words, 0, -1);
    RuntimeStringArrayAppend(words, &pear);
    RuntimeStringArrayAppend(words, &apple);
    RuntimeStringArraySort(words);
    text = RuntimeDirectReadStringArray(words, 0);
    out_line(f, "first word", StringToCString(text));
    RuntimeUnlockString(text);
    RuntimeDisposeStringArray(words);

    void* block = newMemoryBlock(8);
    memorySetLong(block, 0, 258);
    write_number(f, "byte 0", memoryGetByte(block, 0));
    write_number(f, "byte 1", memoryGetByte(block, 1));
    memorySetPString(block, 4, &abc);
    text = memoryGetPString(block, 4);
    out_line(f, "pstring", StringToCString(text));
    RuntimeUnlockString(text);
    void* boxed = objectToVariant(block);
    RuntimeUnlockObject(block);
    void* back = variantToObject(boxed);
    write_number(f, "through variant", memoryGetByte(back, 0));
    RuntimeUnlockObject(boxed);

    void* collection = RuntimeNewObject(COLLECTION_CLASS);
    void* second = newMemoryBlock(1);
    collectionAdd(collection, second, &key);
    collectionAdd(collection, back, &keyLower);
    void* found = collectionItem(collection, &keyLower);
    out_line(f, "found by key", found == second ? "first entry" : "another");
    RuntimeUnlockObject(found);
    write_number(f, "count", collectionCount(collection));
    collectionKeyRemove(collection, &key);
    found = collectionIdxItem(collection, 1);
    out_line(f, "left", found == back ? "the block" : "another");
    RuntimeUnlockObject(found);
    RuntimeUnlockObject(second);
    RuntimeUnlockObject(collection);
    RuntimeUnlockObject(back);
    out_text(f, "done\n");
    CloseHandle_(f);
}
