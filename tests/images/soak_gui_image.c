/* The soak: a timer in the host window opens a window holding a control of
 * every kind (with a binding, and the menu bar) and closes it again, 500
 * times, while the test types and clicks into it. After the first close and
 * after the last the image reads the process's GDI and USER object counts
 * (GetGuiResources), its private bytes and its count of windows, and traces
 * them; then it closes the host and the run ends. */
#include "image.h"
#include "defined_class.h"
#include "image_project.h"

/* soak_host is the window holding the timer; soak_victim is the window created and closed on each
   cycle. */
extern unsigned char soak_host[];
extern unsigned char soak_victim[];

#define CYCLES 500

/* PROCESS_MEMORY_COUNTERS: the page-file usage is the process's private
 * (committed) bytes. */
typedef struct {
    /* Ten 32-bit fields, 40 bytes in all: the layout of PROCESS_MEMORY_COUNTERS when its size
       fields are 32 bits wide. */
    unsigned cb, page_faults, peak_working_set, working_set, peak_paged, paged, peak_nonpaged, nonpaged,
        private_bytes, peak_private_bytes;
} MemoryCounters;
void* __stdcall GetCurrentProcess_(void) IMAGE_DLL("kernel32.dll", "GetCurrentProcess");
unsigned __stdcall GetCurrentThreadId_(void) IMAGE_DLL("kernel32.dll", "GetCurrentThreadId");
int __stdcall K32GetProcessMemoryInfo_(void* process, MemoryCounters* counters, unsigned size)
    IMAGE_DLL("kernel32.dll", "K32GetProcessMemoryInfo");
/* which 0 counts GDI objects and 1 counts USER objects (GR_GDIOBJECTS and GR_USEROBJECTS). */
unsigned __stdcall GetGuiResources_(void* process, unsigned which) IMAGE_DLL("user32.dll", "GetGuiResources");
/* The user value carries a pointer to an int counter. Enumeration goes on while the visitor
   returns nonzero. */
typedef int(__stdcall* WindowVisitor)(void* window, long user);
int __stdcall EnumThreadWindows_(unsigned thread, WindowVisitor visitor, long user)
    IMAGE_DLL("user32.dll", "EnumThreadWindows");
int __stdcall EnumChildWindows_(void* parent, WindowVisitor visitor, long user)
    IMAGE_DLL("user32.dll", "EnumChildWindows");

static void* host_window;
static void* victim_window;
static int cycles;

/* Declared ahead so that visitors can be initialised before the bodies. */
static int __stdcall count_child(void* window, long user);
static int __stdcall count_top(void* window, long user);
/* Code addresses live in initialised data in an image. */
static WindowVisitor volatile visitors[2] = {count_top, count_child};
static int __stdcall count_child(void* window, long user) {
    ++*(int*)user;
    return 1;
}
/* Counts each top-level window of the thread, then every descendant through EnumChildWindows. A
   host with three controls therefore adds 4. */
static int __stdcall count_top(void* window, long user) {
    ++*(int*)user;
    EnumChildWindows_(window, visitors[1], user);
    return 1;
}

/* Formats the value through StringStr as a double and appends it to the label: "cycle " and 100
   give "cycle 100". Both strings are released after tracing. */
static void trace_number(StringValue* label, unsigned value) {
    StringValue* digits = StringStr((double)value);
    StringValue* line = RuntimeAddString(label, digits);
    lineTrace(line);
    RuntimeUnlockString(line);
    RuntimeUnlockString(digits);
}

/* The figures, labelled with when they were read. */
static void measure(StringValue* when) {
    /* cb holds the structure's size and the other fields start at zero. If the call fails, private
       bytes are forced to 0 and trace as 0. */
    MemoryCounters m = {sizeof m};
    if (!K32GetProcessMemoryInfo_(GetCurrentProcess_(), &m, sizeof m)) m.private_bytes = 0;
    int windows = 0;
    EnumThreadWindows_(GetCurrentThreadId_(), visitors[0], (long)&windows);
    lineTrace(when);
    trace_number(IMAGE_TEXT("gdi objects "), GetGuiResources_(GetCurrentProcess_(), 0));
    trace_number(IMAGE_TEXT("user objects "), GetGuiResources_(GetCurrentProcess_(), 1));
    /* Truncating division: 5,000,000 bytes trace as 4882. */
    trace_number(IMAGE_TEXT("private kilobytes "), m.private_bytes / 1024);
    trace_number(IMAGE_TEXT("windows "), (unsigned)windows);
}

/* Each timer Action does half a cycle. With no victim it creates one, adds rows alpha and beta to
   Names, sets Field to "soak" and returns. Otherwise it closes the victim and counts the close. */
static void on_cycle(void* timer) {
    if (!victim_window) {
        RuntimeUnlockObject(RuntimeCreateWindow(soak_victim, &victim_window));
        void* list = RuntimeControlFetch(victim_window, IMAGE_TEXT("Names"));
        RuntimeListAddRow(list, IMAGE_TEXT("alpha"));
        RuntimeListAddRow(list, IMAGE_TEXT("beta"));
        editTextSetter(RuntimeControlFetch(victim_window, IMAGE_TEXT("Field")), 0, IMAGE_TEXT("soak"));
        return;
    }
    RuntimeCloseWindow(victim_window);
    ++cycles;
    /* The first close gives the baseline to set against the final figures. */
    if (cycles == 1) measure(IMAGE_TEXT("after the first close"));
    /* One "cycle N" line every hundred closes, five in all. */
    if (cycles % 100 == 0) trace_number(IMAGE_TEXT("cycle "), cycles);
    if (cycles < CYCLES) return;
    /* On the 500th close the timer's mode is set to 0. The final figures are traced, and then the
       host is closed. */
    timerModeSetter(timer, 0, 0);
    measure(IMAGE_TEXT("after the last close"));
    lineTrace(IMAGE_TEXT("soak: done"));
    RuntimeCloseWindow(host_window);
}

/* Paint handler for SoakCanvas: sets the fore colour to 0x3366CC and fills a rectangle. */
static void on_paint(void* canvas, void* g) {
    graphicsForeColorSetter(g, 0, 0x3366CC);
    RuntimeGraphicsFillRect(g, 5, 5, 40, 40);
}

IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(push_ref, IMAGE_REFERENCE(IMAGE_STR("PushButton")));
IMAGE_CLASS(check_ref, IMAGE_REFERENCE(IMAGE_STR("CheckBox")));
IMAGE_CLASS(radio_ref, IMAGE_REFERENCE(IMAGE_STR("RadioButton")));
IMAGE_CLASS(list_ref, IMAGE_REFERENCE(IMAGE_STR("Listbox")));
IMAGE_CLASS(field_ref, IMAGE_REFERENCE(IMAGE_STR("EditField")));
IMAGE_CLASS(line_ref, IMAGE_REFERENCE(IMAGE_STR("Line")));
IMAGE_CLASS(scroll_ref, IMAGE_REFERENCE(IMAGE_STR("ScrollBar")));
IMAGE_CLASS(slider_ref, IMAGE_REFERENCE(IMAGE_STR("Slider")));
IMAGE_CLASS(text_ref, IMAGE_REFERENCE(IMAGE_STR("StaticText")));
IMAGE_CLASS(group_ref, IMAGE_REFERENCE(IMAGE_STR("GroupBox")));
IMAGE_CLASS(rect_ref, IMAGE_REFERENCE(IMAGE_STR("Rectangle")));
IMAGE_CLASS(oval_ref, IMAGE_REFERENCE(IMAGE_STR("Oval")));
IMAGE_CLASS(round_ref, IMAGE_REFERENCE(IMAGE_STR("RoundRectangle")));
IMAGE_CLASS(canvas_ref, IMAGE_REFERENCE(IMAGE_STR("Canvas")));
IMAGE_CLASS(popup_ref, IMAGE_REFERENCE(IMAGE_STR("PopupMenu")));
IMAGE_CLASS(progress_ref, IMAGE_REFERENCE(IMAGE_STR("ProgressBar")));
IMAGE_CLASS(tabs_ref, IMAGE_REFERENCE(IMAGE_STR("TabPanel")));
IMAGE_CLASS(timer_ref, IMAGE_REFERENCE(IMAGE_STR("Timer")));
IMAGE_CLASS(binder_ref, IMAGE_REFERENCE(IMAGE_STR("enablingBinder")));
DEFINED(soak_host_class, 112, "SoakHost", 0);
/* The timer's Action runs on_cycle and the canvas's Paint runs on_paint. */
DEFINED(soak_timer, 40, "SoakTimer", 18, IMAGE_HANDLER(IMAGE_STR("Action"), on_cycle, 0));
DEFINED(soak_victim_class, 112, "SoakVictim", 0);
DEFINED(soak_list, 332, "SoakList", 4);
DEFINED(soak_canvas, 100, "SoakCanvas", 14, IMAGE_HANDLER(IMAGE_STR("Paint"), on_paint, 0));

#define SOAK_SETTINGS(X) X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "Soak")
IMAGE_SETTINGS_ITEM(settings, SOAK_SETTINGS);

/* File with Open (command key O) and a separator, Edit with Copy. */
#define NO_INDEX (-2147483647 - 1)
#define ITEM(X, text, name, key)                                                                          \
    X(INT, 0) X(STRING, text) X(STRING, name) X(INT, NO_INDEX) X(STRING, key) X(STRING, " ") X(STRING, " ") \
    X(BOOL, 0) X(BOOL, 0) X(INT, -1)
/* Two titles: File holds two items and Edit one. ITEM's last argument fills the key field, "O" for
   Open and "C" for Copy. */
#define SOAK_MENU(X)                                                                                  \
    X(INT, 2) ITEM(X, "&File", "FileMenu", " ") X(INT, 2) ITEM(X, "&Open", "FileOpen", "O")           \
    ITEM(X, "-", "FileLine", " ") ITEM(X, "&Edit", "EditMenu", " ") X(INT, 1) ITEM(X, "&Copy", "EditCopy", "C")
IMAGE_MENU_ITEM(menu_bar, SOAK_MENU);

IMAGE_PROJECT(project,
              IMAGE_CLASSES(window_ref, push_ref, check_ref, radio_ref, list_ref, field_ref, line_ref, scroll_ref,
                            slider_ref, text_ref, group_ref, rect_ref, oval_ref, round_ref, canvas_ref, popup_ref,
                            progress_ref, tabs_ref, timer_ref, binder_ref, soak_host_class, soak_timer,
                            soak_victim_class, soak_list, soak_canvas),
              IMAGE_ITEMS(&settings, &menu_bar));

/* The start line is traced once the host window exists. RuntimeRun then drives the timer until
   on_cycle closes the host. */
void ImageMain(void) {
    RuntimeInit(project);
    RuntimeUnlockObject(RuntimeCreateWindow(soak_host, &host_window));
    lineTrace(IMAGE_TEXT("run: started"));
    RuntimeRun();
}
