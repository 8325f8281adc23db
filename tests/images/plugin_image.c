/* An application that carries the widgets plug-in inside its image and uses
 * what the plug-in registered: its class (by a class descriptor referring to
 * it by name), a method and its second routine, property accessors, a global
 * method and a control's property, all through deferred symbols. */
#include "startup_project.h"

/* The embedded plug-in file record, the DLL's bytes included by the assembler. */
__asm__(".data\n"
        ".p2align 2\n"
        ".globl _widgets_file\n"
        "_widgets_file:\n"
        ".long 0\n"
        ".long widgets_end - widgets_body\n"
        "widgets_body:\n"
        ".long 0\n"
        ".byte widgets_name_end - widgets_name\n"
        "widgets_name: .ascii \"" PLUGIN_FILE_NAME "\"\n"
        "widgets_name_end:\n"
        ".incbin \"" PLUGIN_PATH "\"\n"
        "widgets_end:\n"
        ".text\n");
/* The record the asm above builds: a zero word, the body length, another zero word, the
   length-prefixed file name, then the DLL bytes. The label carries a leading underscore because C
   symbols get one on this 32-bit target. */
extern char widgets_file[];

/* RuntimeInit binds each deferred symbol from its kind letter, class name and member name. The "M"
   forms are called as methods, and "G" and "S" as property get and set with a parameter argument. */
int Counter_Add(void* self, int n) IMAGE_DEFERRED("M", "Counter", "Add");
/* Spelled in lower case, "counter" and "add", unlike the lookup above. Kind "W" reaches Add's
   second routine. */
int Counter_AddPreview(void* self, int n) IMAGE_DEFERRED("W", "counter", "add");
int Counter_CountGet(void* self, int parameter) IMAGE_DEFERRED("G", "Counter", "Count");
void Counter_CountSet(void* self, int parameter, int value) IMAGE_DEFERRED("S", "Counter", "Count");
StringValue* Counter_LabelGet(void* self, int parameter) IMAGE_DEFERRED("G", "Counter", "Label");
void Counter_LabelSet(void* self, int parameter, StringValue* value) IMAGE_DEFERRED("S", "Counter", "Label");
StringValue* Counter_Describe(void* self) IMAGE_DEFERRED("M", "Counter", "Describe");
/* An empty class name reaches the plug-in's global method. */
int Twice(int x) IMAGE_DEFERRED("M", "", "Twice");
int TwiceSecond(int x) IMAGE_DEFERRED("W", "", "Twice");
StringValue* Shout(StringValue* s) IMAGE_DEFERRED("M", "", "Shout");
int Gauge_LevelGet(void* self, int parameter) IMAGE_DEFERRED("G", "Gauge", "Level");
void Gauge_LevelSet(void* self, int parameter, int value) IMAGE_DEFERRED("S", "Gauge", "Level");

IMAGE_CLASS(counter_ref, IMAGE_REFERENCE(IMAGE_STR("Counter")));
IMAGE_CLASS(gauge_ref, IMAGE_REFERENCE(IMAGE_STR("GAUGE")));
/* Filled from counter_item, whose class 0 is the first entry of IMAGE_CLASSES, counter_ref. It is
   read only after RuntimeInit. */
static void* counter;
IMAGE_ITEM_OBJECT(counter_item, 0, counter);
IMAGE_SETTINGS_ITEM(settings, STARTUP_SETTINGS);
IMAGE_PROJECT(project, IMAGE_CLASSES(counter_ref, gauge_ref), IMAGE_ITEMS(&settings, &counter_item));
IMAGE_STRING(label_text, "hello label");
IMAGE_STRING(quiet_text, "quiet words");

static void out_number(HANDLE_ f, const char* label, int value) {
    out_text(f, label);
    out_text(f, ": ");
    out_int(f, value);
    out_text(f, "\n");
}

/* Plug-ins are installed first because RuntimeInit binds the deferred symbols and resolves the
   class references by name. */
void ImageMain(void) {
    Win32InstallPlugins(widgets_file);
    RuntimeInit((void*)project);
    HANDLE_ f = out_open("result.txt");
    out_line(f, "class", class_name_of(counter));
    /* Count is read right after construction, before Add changes it. */
    out_number(f, "constructed Count", Counter_CountGet(counter, 0));
    out_number(f, "Add 5", Counter_Add(counter, 5));
    out_number(f, "second routine of Add 2", Counter_AddPreview(counter, 2));
    /* Count is set to 7 and then read back through the getter. */
    Counter_CountSet(counter, 0, 7);
    out_number(f, "Count after set", Counter_CountGet(counter, 0));
    StringValue* described = Counter_Describe(counter);
    out_line(f, "Describe", StringToCString(described));
    RuntimeUnlockString(described);
    /* Label is set and read back with parameter 4. The returned string is released after writing. */
    Counter_LabelSet(counter, 4, &label_text);
    StringValue* label = Counter_LabelGet(counter, 4);
    out_line(f, "Label", StringToCString(label));
    RuntimeUnlockString(label);
    out_number(f, "Twice 21", Twice(21));
    out_number(f, "second routine of Twice 21", TwiceSecond(21));
    StringValue* loud = Shout(&quiet_text);
    out_line(f, "Shout", StringToCString(loud));
    RuntimeUnlockString(loud);
    /* Class index 1 of IMAGE_CLASSES is gauge_ref, which names the plug-in class as "GAUGE". */
    void* gauge = RuntimeNewObject(1);
    out_line(f, "control", class_name_of(gauge));
    Gauge_LevelSet(gauge, 4, 9);
    out_number(f, "Level", Gauge_LevelGet(gauge, 4));
    /* Reads the object's memory directly at byte 96, beside the getter's reading of the Level set
       to 9. */
    out_number(f, "Level word at byte 96", *(int*)((char*)gauge + 96));
    RuntimeUnlockObject(gauge);
    CloseHandle_(f);
}
