/* Lists at scale, measured inside an application: 100,000 AddRow calls on a
 * list box and on a pop-up menu, timed around the entry-point calls, against
 * baselines from the same run: the same string values appended (one added
 * reference each) to a plain growing array, a virtual native list box that is
 * told its count once (LB_SETCOUNT), and a native combo box filled with
 * CB_ADDSTRING while its redrawing is off. Prints each time and its ratio to
 * the array, and to the native control of its own kind. Best of three. */
#include "image.h"
#include "image_project.h"

extern unsigned char list_bench_window[];

typedef void* HANDLE_;
typedef struct { long long quad; } LARGE_;
int __stdcall QueryPerformanceCounter_(LARGE_* c) IMAGE_DLL("kernel32.dll", "QueryPerformanceCounter");
int __stdcall QueryPerformanceFrequency_(LARGE_* f) IMAGE_DLL("kernel32.dll", "QueryPerformanceFrequency");
HANDLE_ __stdcall GetStdHandle_(unsigned which) IMAGE_DLL("kernel32.dll", "GetStdHandle");
int __stdcall WriteFile_(HANDLE_ file, const void* bytes, unsigned length, unsigned* written, void* overlapped)
    IMAGE_DLL("kernel32.dll", "WriteFile");
HANDLE_ __stdcall GetProcessHeap_(void) IMAGE_DLL("kernel32.dll", "GetProcessHeap");
void* __stdcall HeapAlloc_(HANDLE_ heap, unsigned flags, unsigned long bytes) IMAGE_DLL("kernel32.dll", "HeapAlloc");
void* __stdcall HeapReAlloc_(HANDLE_ heap, unsigned flags, void* block, unsigned long bytes)
    IMAGE_DLL("kernel32.dll", "HeapReAlloc");
int __stdcall HeapFree_(HANDLE_ heap, unsigned flags, void* block) IMAGE_DLL("kernel32.dll", "HeapFree");
void __stdcall ExitProcess_(unsigned code) IMAGE_DLL("kernel32.dll", "ExitProcess");
HANDLE_ __stdcall CreateWindowExA_(unsigned ex, const char* cls, const char* name, unsigned style, int x, int y, int w,
                                   int h, HANDLE_ parent, HANDLE_ menu, HANDLE_ inst, void* param)
    IMAGE_DLL("user32.dll", "CreateWindowExA");
long __stdcall SendMessageA_(HANDLE_ wnd, unsigned msg, unsigned wparam, long lparam) IMAGE_DLL("user32.dll", "SendMessageA");
int __stdcall DestroyWindow_(HANDLE_ wnd) IMAGE_DLL("user32.dll", "DestroyWindow");
int __stdcall UpdateWindow_(HANDLE_ wnd) IMAGE_DLL("user32.dll", "UpdateWindow");

enum { kRows = 100000, kRounds = 3 };
enum { WS_CHILD_ = 0x40000000, WS_VISIBLE_ = 0x10000000, WS_POPUP_ = 0x80000000, WS_VSCROLL_ = 0x00200000 };
enum { LBS_OWNERDRAWFIXED_ = 0x10, LBS_NODATA_ = 0x2000, LB_SETCOUNT_ = 0x1A7, LB_RESETCONTENT_ = 0x184 };
enum { CBS_DROPDOWNLIST_ = 3, CB_ADDSTRING_ = 0x143, CB_RESETCONTENT_ = 0x14B, WM_SETREDRAW_ = 0x0B };

IMAGE_STRING(rows_name, "Rows");
IMAGE_STRING(choices_name, "Choices");
IMAGE_STRING(row_prefix, "Row ");

IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(listbox_ref, IMAGE_REFERENCE(IMAGE_STR("Listbox")));
IMAGE_CLASS(popup_ref, IMAGE_REFERENCE(IMAGE_STR("PopupMenu")));
IMAGE_CLASS(bench_window, IMAGE_DEFINED(112, IMAGE_STR("BenchWindow"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(), IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());

#define BENCH_SETTINGS(X) X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "List bench")
IMAGE_SETTINGS_ITEM(settings, BENCH_SETTINGS);
IMAGE_PROJECT(project, IMAGE_CLASSES(window_ref, listbox_ref, popup_ref, bench_window), IMAGE_ITEMS(&settings));

static StringValue* texts[kRows];
static LARGE_ frequency;

static double now(void) {
    LARGE_ c;
    QueryPerformanceCounter_(&c);
    return (double)c.quad / (double)frequency.quad;
}

static void print(const char* text) {
    unsigned n = 0, written;
    while (text[n]) ++n;
    WriteFile_(GetStdHandle_((unsigned)-11), text, n, &written, 0);
}

/* value with three decimals */
static void print_fixed(double value) {
    char digits[32];
    long long v = (long long)(value * 1000.0 + 0.5);
    int i = sizeof digits - 1;
    digits[i] = 0;
    for (int place = 0; place <= 3 || v; ++place) {
        if (place == 3) digits[--i] = '.';
        digits[--i] = (char)('0' + v % 10);
        v /= 10;
    }
    print(digits + i);
}

static void report(const char* what, double seconds, double array, const char* native_name, double native) {
    print(what);
    print(": ");
    print_fixed(seconds * 1000.0);
    print(" ms, ");
    print_fixed(seconds / array);
    print("x the array, ");
    print_fixed(seconds / native);
    print("x ");
    print(native_name);
    print("\n");
}

static double min_of(double a, double b) { return a < b ? a : b; }

/* The baseline for the data: the same string values appended with one added
 * reference each to an array that doubles as it grows. */
static double append_to_array(void) {
    HANDLE_ heap = GetProcessHeap_();
    double start = now();
    unsigned capacity = 16, count = 0;
    StringValue** array = (StringValue**)HeapAlloc_(heap, 0, capacity * sizeof *array);
    for (int i = 0; i < kRows; ++i) {
        if (count == capacity) {
            capacity *= 2;
            array = (StringValue**)HeapReAlloc_(heap, 0, array, capacity * sizeof *array);
        }
        RuntimeLockString(texts[i]);
        array[count++] = texts[i];
    }
    double elapsed = now() - start;
    for (unsigned i = 0; i < count; ++i) RuntimeUnlockString(array[i]);
    HeapFree_(heap, 0, array);
    return elapsed;
}

void ImageMain(void) {
    QueryPerformanceFrequency_(&frequency);
    RuntimeInit(project);
    void* window = RuntimeCreateWindow(list_bench_window, 0);
    void* list = RuntimeControlFetch(window, &rows_name);
    void* popup = RuntimeControlFetch(window, &choices_name);
    for (int i = 0; i < kRows; ++i) {
        StringValue* number = StringStr((double)i);
        texts[i] = RuntimeAddString(&row_prefix, number);
        RuntimeUnlockString(number);
    }
    HANDLE_ host = CreateWindowExA_(0, "STATIC", "", WS_POPUP_ | WS_VISIBLE_, 500, 20, 200, 300, 0, 0, 0, 0);

    double array = 1e30, virtual_list = 1e30, list_rows = 1e30, native_combo = 1e30, popup_rows = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        array = min_of(array, append_to_array());

        HANDLE_ native = CreateWindowExA_(0, "LISTBOX", "",
                                          WS_CHILD_ | WS_VISIBLE_ | WS_VSCROLL_ | LBS_NODATA_ | LBS_OWNERDRAWFIXED_,
                                          0, 0, 200, 280, host, 0, 0, 0);
        double start = now();
        SendMessageA_(native, LB_SETCOUNT_, kRows, 0);
        virtual_list = min_of(virtual_list, now() - start);
        DestroyWindow_(native);

        RuntimeListEmpty(list);
        start = now();
        for (int i = 0; i < kRows; ++i) RuntimeListAddRow(list, texts[i]);
        list_rows = min_of(list_rows, now() - start);

        HANDLE_ combo = CreateWindowExA_(0, "COMBOBOX", "", WS_CHILD_ | WS_VISIBLE_ | WS_VSCROLL_ | CBS_DROPDOWNLIST_,
                                         0, 0, 200, 280, host, 0, 0, 0);
        start = now();
        SendMessageA_(combo, WM_SETREDRAW_, 0, 0);
        for (int i = 0; i < kRows; ++i) SendMessageA_(combo, CB_ADDSTRING_, 0, (long)StringGetCString(texts[i]));
        SendMessageA_(combo, WM_SETREDRAW_, 1, 0);
        native_combo = min_of(native_combo, now() - start);
        DestroyWindow_(combo);

        RuntimePopupEmpty(popup);
        start = now();
        for (int i = 0; i < kRows; ++i) RuntimePopupAddRow(popup, texts[i]);
        popup_rows = min_of(popup_rows, now() - start);
    }
    print("100,000 rows appended; the array took ");
    print_fixed(array * 1000.0);
    print(" ms, LB_SETCOUNT ");
    print_fixed(virtual_list * 1000.0);
    print(" ms, CB_ADDSTRING with redrawing off ");
    print_fixed(native_combo * 1000.0);
    print(" ms\n");
    report("Listbox AddRow", list_rows, array, "LB_SETCOUNT", virtual_list);
    report("PopupMenu AddRow", popup_rows, array, "CB_ADDSTRING", native_combo);
    ExitProcess_(0);
}

