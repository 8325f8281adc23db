/* Windows and controls at scale, measured inside an application: every line
 * times the application's own calls and prints them against a baseline from
 * the same run, as a RATIO line (bench/run.sh) and in words:
 *   - 100,000 list box AddRow calls and 100,000 cells set against a virtual
 *     native list told its 100,000 rows (LB_SETCOUNT), with the ratio to the
 *     same references appended to or stored in a plain array printed beside;
 *     10,000 InsertRow and RemoveRow calls in the middle of 100,000 rows and
 *     the rows sorted by a heading click against the same inserts, removals
 *     and a heap sort by RuntimeStringCompare on the plain array;
 *   - 100,000 pop-up menu AddRow calls against a native combo box filled with
 *     CB_ADDSTRING while its redrawing is off;
 *   - a query of 100,000 rows run again while a list is bound to it (the list
 *     reloads and repaints) against the same query run with nothing bound
 *     plus LB_SETCOUNT;
 *   - a Canvas Paint handler drawing 10,000 lines, rectangles, ovals and text
 *     runs against the same drawing through GDI on a native window;
 *   - 1 MB appended to a multi-line edit field in 1 KB pieces (SelStart past
 *     the end, then SelText) against EM_REPLACESEL on a native control of the
 *     same class and styles (with its vertical scroll bar).
 * One round: a megabyte of RichEdit appends alone takes seconds under Wine. */
#include "image.h"
#include "image_project.h"

/* Times the runtime's own list box, pop-up menu, bound list, canvas and edit field calls against
   plain Win32 controls, GDI drawing and a plain array of string references, all within one
   process, and prints each as milliseconds, a ratio and a RATIO line. ImageMain builds kRows row
   strings into texts once, and every measurement, the database rows and the Paint handler reuse
   them. Each timing keeps the least of kRounds rounds through min_of, starting from 1e30. System
   functions are bound by IMAGE_DLL declarations rather than a Windows header. The window comes
   from gui_bench_window, from which ImageMain fetches controls by the names Rows, Choices,
   BoundRows, Sketch, Log, BoundQuery and PlainQuery. */
extern unsigned char gui_bench_window[];

typedef void* HANDLE_;
/* Holds the 64-bit count read by QueryPerformanceCounter_ and QueryPerformanceFrequency_. */
typedef struct { long long quad; } LARGE_;
typedef struct { long left, top, right, bottom; } RECT_;
/* Each declaration binds, through IMAGE_DLL, to the export of that name in the named DLL, so the
   file needs no Windows header and no C library. */
int __stdcall QueryPerformanceCounter_(LARGE_* c) IMAGE_DLL("kernel32.dll", "QueryPerformanceCounter");
int __stdcall QueryPerformanceFrequency_(LARGE_* f) IMAGE_DLL("kernel32.dll", "QueryPerformanceFrequency");
HANDLE_ __stdcall GetStdHandle_(unsigned which) IMAGE_DLL("kernel32.dll", "GetStdHandle");
int __stdcall WriteFile_(HANDLE_ file, const void* bytes, unsigned length, unsigned* written, void* overlapped)
    IMAGE_DLL("kernel32.dll", "WriteFile");
HANDLE_ __stdcall GetProcessHeap_(void) IMAGE_DLL("kernel32.dll", "GetProcessHeap");
void* __stdcall HeapAlloc_(HANDLE_ heap, unsigned flags, unsigned long bytes) IMAGE_DLL("kernel32.dll", "HeapAlloc");
int __stdcall HeapFree_(HANDLE_ heap, unsigned flags, void* block) IMAGE_DLL("kernel32.dll", "HeapFree");
int __stdcall DeleteFileA_(const char* name) IMAGE_DLL("kernel32.dll", "DeleteFileA");
void __stdcall ExitProcess_(unsigned code) IMAGE_DLL("kernel32.dll", "ExitProcess");
HANDLE_ __stdcall LoadLibraryA_(const char* name) IMAGE_DLL("kernel32.dll", "LoadLibraryA");
HANDLE_ __stdcall CreateWindowExA_(unsigned ex, const char* cls, const char* name, unsigned style, int x, int y, int w,
                                   int h, HANDLE_ parent, HANDLE_ menu, HANDLE_ inst, void* param)
    IMAGE_DLL("user32.dll", "CreateWindowExA");
long __stdcall SendMessageA_(HANDLE_ wnd, unsigned msg, unsigned wparam, long lparam) IMAGE_DLL("user32.dll", "SendMessageA");
int __stdcall DestroyWindow_(HANDLE_ wnd) IMAGE_DLL("user32.dll", "DestroyWindow");
HANDLE_ __stdcall GetDC_(HANDLE_ wnd) IMAGE_DLL("user32.dll", "GetDC");
int __stdcall ReleaseDC_(HANDLE_ wnd, HANDLE_ dc) IMAGE_DLL("user32.dll", "ReleaseDC");
int __stdcall GdiFlush_(void) IMAGE_DLL("gdi32.dll", "GdiFlush");
int __stdcall MoveToEx_(HANDLE_ dc, int x, int y, void* old) IMAGE_DLL("gdi32.dll", "MoveToEx");
int __stdcall LineTo_(HANDLE_ dc, int x, int y) IMAGE_DLL("gdi32.dll", "LineTo");
int __stdcall Rectangle_(HANDLE_ dc, int l, int t, int r, int b) IMAGE_DLL("gdi32.dll", "Rectangle");
int __stdcall Ellipse_(HANDLE_ dc, int l, int t, int r, int b) IMAGE_DLL("gdi32.dll", "Ellipse");
int __stdcall TextOutA_(HANDLE_ dc, int x, int y, const char* text, int n) IMAGE_DLL("gdi32.dll", "TextOutA");
HANDLE_ __stdcall GetStockObject_(int which) IMAGE_DLL("gdi32.dll", "GetStockObject");
HANDLE_ __stdcall SelectObject_(HANDLE_ dc, HANDLE_ object) IMAGE_DLL("gdi32.dll", "SelectObject");
int __stdcall SetTextAlign_(HANDLE_ dc, unsigned align) IMAGE_DLL("gdi32.dll", "SetTextAlign");

/* kShapes applies to each of the four shape kinds, so one paint draws 40,000 shapes; with kRounds
   at 1 every minimum is a single run. */
enum { kRows = 100000, kMiddleOps = 10000, kShapes = 10000, kRounds = 1 };
/* kPiece times kPieces is 1024 times 1024 bytes, the megabyte appended to each edit control. */
enum { kPiece = 1024, kPieces = 1024 };
enum { WS_CHILD_ = 0x40000000, WS_VISIBLE_ = 0x10000000, WS_POPUP_ = 0x80000000, WS_VSCROLL_ = 0x00200000 };
enum { LBS_OWNERDRAWFIXED_ = 0x10, LBS_NODATA_ = 0x2000, LB_SETCOUNT_ = 0x1A7 };
enum { CBS_DROPDOWNLIST_ = 3, CB_ADDSTRING_ = 0x143, WM_SETREDRAW_ = 0x0B };
enum { ES_MULTILINE_ = 4, ES_AUTOVSCROLL_ = 0x40, EM_SETSEL_ = 0xB1, EM_REPLACESEL_ = 0xC2, EM_EXLIMITTEXT_ = 0x435 };
/* QUERY_DATABASE_OFFSET is the offset passed to objSetter when make_database stores the database
   into each query. */
enum { HOLLOW_BRUSH_ = 5, TA_BASELINE_ = 24, QUERY_DATABASE_OFFSET = 24 };

IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(listbox_ref, IMAGE_REFERENCE(IMAGE_STR("Listbox")));
IMAGE_CLASS(popup_ref, IMAGE_REFERENCE(IMAGE_STR("PopupMenu")));
IMAGE_CLASS(field_ref, IMAGE_REFERENCE(IMAGE_STR("EditField")));
IMAGE_CLASS(query_ref, IMAGE_REFERENCE(IMAGE_STR("DatabaseQuery")));
IMAGE_CLASS(canvas_ref, IMAGE_REFERENCE(IMAGE_STR("Canvas")));
IMAGE_CLASS(list_binder_ref, IMAGE_REFERENCE(IMAGE_STR("listBinder")));
IMAGE_CLASS(record_ref, IMAGE_REFERENCE(IMAGE_STR("DatabaseRecord")));
/* Equals the zero-based position of record_ref in the IMAGE_CLASSES list of the project below. */
#define RECORD_CLASS 7
IMAGE_CLASS(bench_window, IMAGE_DEFINED(112, IMAGE_STR("BenchWindow"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(), IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());

/* Filled by ImageMain before any timing; the list, pop-up, array, database and Paint handler all
   read these same strings. */
static StringValue* texts[kRows];
static LARGE_ frequency;
/* ImageMain reads this right after RuntimeControlRefresh of the canvas, so the canvas figure is
   the handler's own drawing time, not the refresh around it. */
static double painted; /* seconds the last Paint handler took */

/* Divides by frequency, so QueryPerformanceFrequency_ must run before the first call; ImageMain
   does that first. */
static double now(void) {
    LARGE_ c;
    QueryPerformanceCounter_(&c);
    return (double)c.quad / (double)frequency.quad;
}

/* The drawing both sides do: lines, rectangles, ovals and text runs over the
 * canvas, each kShapes times. */
#define SHAPE_X(i) (((i) * 37) % 300)
/* Positions cycle within 300 by 180; for i = 10, x is 370 % 300 = 70 and y is 530 % 180 = 170. */
#define SHAPE_Y(i) (((i) * 53) % 180)
/* Times only its drawing calls; text runs use texts[0] to texts[kShapes - 1], the first 10,000
   rows. */
static void on_paint(void* canvas, void* g) {
    double start = now();
    for (int i = 0; i < kShapes; ++i) RuntimeGraphicsDrawLine(g, SHAPE_X(i), SHAPE_Y(i), SHAPE_X(i) + 20, SHAPE_Y(i) + 9);
    for (int i = 0; i < kShapes; ++i) RuntimeGraphicsDrawRect(g, SHAPE_X(i), SHAPE_Y(i), 18, 12);
    for (int i = 0; i < kShapes; ++i) RuntimeGraphicsDrawOval(g, SHAPE_X(i), SHAPE_Y(i), 18, 12);
    for (int i = 0; i < kShapes; ++i) RuntimeGraphicsDrawString(g, texts[i], SHAPE_X(i), SHAPE_Y(i) + 12, 0);
    painted = now() - start;
}
/* The hollow brush leaves rectangles and ellipses as outlines and TA_BASELINE puts text on its y,
   matching the runtime calls; Rectangle_ and Ellipse_ take corners, hence the +18 and +12 that the
   runtime side passes as width and height. */
static void draw_with_gdi(HANDLE_ dc) {
    SelectObject_(dc, GetStockObject_(HOLLOW_BRUSH_));
    SetTextAlign_(dc, TA_BASELINE_);
    for (int i = 0; i < kShapes; ++i) {
        MoveToEx_(dc, SHAPE_X(i), SHAPE_Y(i), 0);
        LineTo_(dc, SHAPE_X(i) + 20, SHAPE_Y(i) + 9);
    }
    for (int i = 0; i < kShapes; ++i) Rectangle_(dc, SHAPE_X(i), SHAPE_Y(i), SHAPE_X(i) + 18, SHAPE_Y(i) + 12);
    for (int i = 0; i < kShapes; ++i) Ellipse_(dc, SHAPE_X(i), SHAPE_Y(i), SHAPE_X(i) + 18, SHAPE_Y(i) + 12);
    for (int i = 0; i < kShapes; ++i) {
        /* The length is counted by hand since the file links no C library. */
        const char* s = StringGetCString(texts[i]);
        int n = 0;
        while (s[n]) ++n;
        TextOutA_(dc, SHAPE_X(i), SHAPE_Y(i) + 12, s, n);
    }
    /* GdiFlush_ makes batched GDI calls finish inside the timed span. */
    GdiFlush_();
}
/* BenchCanvas routes its Paint event to on_paint. */
IMAGE_CLASS(bench_canvas, IMAGE_DEFINED(100, IMAGE_STR("BenchCanvas"), 5), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Paint"), on_paint, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());

#define BENCH_SETTINGS(X) X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "GUI bench")
IMAGE_SETTINGS_ITEM(settings, BENCH_SETTINGS);
IMAGE_PROJECT(project,
              IMAGE_CLASSES(window_ref, listbox_ref, popup_ref, field_ref, query_ref, canvas_ref, list_binder_ref,
                            record_ref, bench_window, bench_canvas),
              IMAGE_ITEMS(&settings));

/* Writes to the standard output handle (-11) with one WriteFile_ call, without a C runtime. */
static void print(const char* text) {
    unsigned n = 0, written;
    while (text[n]) ++n;
    WriteFile_(GetStdHandle_((unsigned)-11), text, n, &written, 0);
}

/* value with three decimals */
static void print_fixed(double value) {
    /* Rounds a non-negative value to thousandths and writes digits right to left; the loop always
       emits at least four places so a zero stands before the point. Example: 1.5 gives v = 1500,
       digits 0, 0, 5, then '.' and 1, printing "1.500"; 0.004 prints "0.004". */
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

/* "what: T ms, R x BASELINE (B ms)" and the RATIO line (target 3x). */
static void report(const char* what, const char* ratio_name, double seconds, const char* baseline_name,
                   double baseline) {
    /* Prints the same ratio twice, once in words and once as the RATIO line with the fixed target
       of at most 3. */
    print(what);
    print(": ");
    print_fixed(seconds * 1000.0);
    print(" ms, ");
    print_fixed(seconds / baseline);
    print("x ");
    print(baseline_name);
    print(" (");
    print_fixed(baseline * 1000.0);
    print(" ms)\nRATIO ");
    print(ratio_name);
    print(" ");
    print_fixed(seconds / baseline);
    print(" <=3\n");
}
/* The ratio to the plain array, only reported. */
static void report_array(const char* ratio_name, double seconds, double array) {
    /* Prints "-" where report prints a target, so these ratios carry no limit. */
    print("RATIO ");
    print(ratio_name);
    print(" ");
    print_fixed(seconds / array);
    print(" -\n");
}

static double min_of(double a, double b) { return a < b ? a : b; }

/* ---- the plain array of references: what the rows' data costs ---- */
static StringValue** array;
static int array_count;
static double array_append(void) {
    double start = now();
    for (int i = 0; i < kRows; ++i) {
        RuntimeLockString(texts[i]);
        array[array_count++] = texts[i];
    }
    return now() - start;
}
/* Copies forward when the destination lies below the source and backward otherwise, so overlapping
   entries are moved before they are overwritten. */
static void array_move(StringValue** to, StringValue** from, int n) {
    if (to < from)
        for (int i = 0; i < n; ++i) to[i] = from[i];
    else
        for (int i = n - 1; i >= 0; --i) to[i] = from[i];
}
/* Runs after array_append, so the count climbs from kRows to exactly kRows + kMiddleOps, the
   allocated size. The first insert sits at 50,000 and shifts 50,000 entries up by one. */
static double array_insert_middle(void) {
    double start = now();
    for (int i = 0; i < kMiddleOps; ++i) {
        int at = array_count / 2;
        array_move(array + at + 1, array + at, array_count - at);
        RuntimeLockString(texts[i]);
        array[at] = texts[i];
        ++array_count;
    }
    return now() - start;
}
/* Unlocks the middle entry before shifting the upper half down over it, taking the count back to
   kRows. */
static double array_remove_middle(void) {
    double start = now();
    for (int i = 0; i < kMiddleOps; ++i) {
        int at = array_count / 2;
        RuntimeUnlockString(array[at]);
        array_move(array + at, array + at + 1, array_count - at - 1);
        --array_count;
    }
    return now() - start;
}
/* Mirrors the list's listSetCell loop: slot i takes texts[kRows - 1 - i], locking the new string
   before unlocking the old. */
static double array_store(void) {
    double start = now();
    for (int i = 0; i < array_count; ++i) {
        RuntimeLockString(texts[kRows - 1 - i]);
        RuntimeUnlockString(array[i]);
        array[i] = texts[kRows - 1 - i];
    }
    return now() - start;
}
/* Heap sort by RuntimeStringCompare: no extra memory, n log n compares. */
static void sift(StringValue** a, int root, int n) {
    for (;;) {
        int child = 2 * root + 1;
        if (child >= n) return;
        if (child + 1 < n && RuntimeStringCompare(a[child], a[child + 1]) < 0) ++child;
        if (RuntimeStringCompare(a[root], a[child]) >= 0) return;
        StringValue* t = a[root];
        a[root] = a[child];
        a[child] = t;
        root = child;
    }
}
/* Builds the heap from the last parent down to 0, then repeatedly swaps the maximum to the end and
   shrinks the heap, leaving the array ascending by RuntimeStringCompare. */
static double array_sort(void) {
    double start = now();
    for (int i = array_count / 2 - 1; i >= 0; --i) sift(array, i, array_count);
    for (int n = array_count - 1; n > 0; --n) {
        StringValue* t = array[0];
        array[0] = array[n];
        array[n] = t;
        sift(array, 0, n);
    }
    return now() - start;
}
/* Releases every lock and resets the count so the next round appends into an empty array. */
static void array_empty(void) {
    for (int i = 0; i < array_count; ++i) RuntimeUnlockString(array[i]);
    array_count = 0;
}

/* The numbers table of the bound list: kRows rows of a name and an id. */
static void *bound_query, *plain_query;
/* Deletes any earlier file, creates the numbers table, inserts kRows records and commits, then
   stores the one database into both queries, so the plain and bound runs read the same rows. */
static void make_database(void* window) {
    DeleteFileA_("gui_bench.db");
    void* item = RuntimeGetFolderItem(IMAGE_TEXT("gui_bench.db"));
    void* db = newMORXDatabase(item);
    databaseSQLExecute(db, IMAGE_TEXT("create table numbers (name varchar, id integer)"));
    for (int i = 0; i < kRows; ++i) {
        void* record = RuntimeNewObject(RECORD_CLASS);
        /* The id column is set from a string made by StringStr, as the name column is. */
        StringValue* id = StringStr((double)i);
        setDatabaseRecordColumn(record, IMAGE_TEXT("id"), id);
        setDatabaseRecordColumn(record, IMAGE_TEXT("name"), texts[i]);
        databaseInsertRecord(db, IMAGE_TEXT("numbers"), record);
        RuntimeUnlockString(id);
        RuntimeUnlockObject(record);
    }
    databaseCommit(db);
    bound_query = RuntimeControlFetch(window, IMAGE_TEXT("BoundQuery"));
    plain_query = RuntimeControlFetch(window, IMAGE_TEXT("PlainQuery"));
    objSetter(bound_query, QUERY_DATABASE_OFFSET, db);
    objSetter(plain_query, QUERY_DATABASE_OFFSET, db);
    RuntimeUnlockObject(db);
    RuntimeUnlockObject(item);
}

void ImageMain(void) {
    /* Must come first: now divides by frequency. */
    QueryPerformanceFrequency_(&frequency);
    RuntimeInit(project);
    void* window = 0;
    /* The window pointer arrives through &window; the returned reference is unlocked at once. */
    RuntimeUnlockObject(RuntimeCreateWindow(gui_bench_window, &window));
    RuntimeShowWindow(window); /* now, not when the event loop first turns: the canvas paints */
    void* list = RuntimeControlFetch(window, IMAGE_TEXT("Rows"));
    void* popup = RuntimeControlFetch(window, IMAGE_TEXT("Choices"));
    void* bound_list = RuntimeControlFetch(window, IMAGE_TEXT("BoundRows"));
    void* canvas = RuntimeControlFetch(window, IMAGE_TEXT("Sketch"));
    void* field = RuntimeControlFetch(window, IMAGE_TEXT("Log"));
    /* 7919 is prime and does not divide 100000, so (i * 7919) % kRows visits each number once,
       giving unsorted rows: i = 1 gives "Row 7919", i = 13 gives "Row 2947". */
    for (int i = 0; i < kRows; ++i) {
        StringValue* number = StringStr((double)((i * 7919) % kRows));
        texts[i] = RuntimeAddString(IMAGE_TEXT("Row "), number);
        RuntimeUnlockString(number);
    }
    HANDLE_ heap = GetProcessHeap_();
    /* Sized for kRows plus the kMiddleOps inserts that array_insert_middle adds on top. */
    array = (StringValue**)HeapAlloc_(heap, 0, (kRows + kMiddleOps) * sizeof *array);
    make_database(window);
    static char piece[kPiece + 1];
    /* Every 64th character is a carriage return, so each piece holds 16 lines; piece is static, so
       piece[kPiece] stays zero and ends the text for EM_REPLACESEL. */
    for (int i = 0; i < kPiece; ++i) piece[i] = (char)(i % 64 == 63 ? '\r' : 'a' + i % 26);
    StringValue* piece_text = MORXBuildString(piece, kPiece);
    /* Loads the library that registers the "RICHEDIT" class used for the native append baseline. */
    LoadLibraryA_("riched32.dll");
    /* A pop-up window that parents every native control, kept apart from the application's window. */
    HANDLE_ host = CreateWindowExA_(0, "STATIC", "", WS_POPUP_ | WS_VISIBLE_, 660, 20, 340, 420, 0, 0, 0, 0);

    /* Each starts at 1e30 so the first min_of takes the measured time. */
    double virtual_list = 1e30, list_add = 1e30, list_insert = 1e30, list_remove = 1e30, list_cells = 1e30,
           list_sort = 1e30;
    double array_add = 1e30, array_ins = 1e30, array_rem = 1e30, array_cells = 1e30, array_sorted = 1e30;
    double native_combo = 1e30, popup_add = 1e30, plain_run = 1e30, bound_run = 1e30;
    double gdi = 1e30, canvas_paint = 1e30, native_append = 1e30, field_append = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        /* plain array */
        array_add = min_of(array_add, array_append());
        array_ins = min_of(array_ins, array_insert_middle());
        array_rem = min_of(array_rem, array_remove_middle());
        array_cells = min_of(array_cells, array_store());
        array_sorted = min_of(array_sorted, array_sort());
        array_empty();

        /* virtual native list */
        HANDLE_ native = CreateWindowExA_(0, "LISTBOX", "",
                                          WS_CHILD_ | WS_VISIBLE_ | WS_VSCROLL_ | LBS_NODATA_ | LBS_OWNERDRAWFIXED_,
                                          0, 0, 200, 280, host, 0, 0, 0);
        double start = now();
        /* On an LBS_NODATA list this message only sets the row count, the least a list of kRows
           rows can cost. */
        SendMessageA_(native, LB_SETCOUNT_, kRows, 0);
        /* Kept apart as well, because plain_run adds it to the query time. */
        double set_count = now() - start;
        virtual_list = min_of(virtual_list, set_count);
        DestroyWindow_(native);

        /* the list box */
        RuntimeListEmpty(list);
        start = now();
        for (int i = 0; i < kRows; ++i) RuntimeListAddRow(list, texts[i]);
        list_add = min_of(list_add, now() - start);
        start = now();
        /* The middle is read again before each insert, as array_insert_middle recomputes its
           index. */
        for (int i = 0; i < kMiddleOps; ++i) RuntimeListInsertRow(list, listCountGetter(list, 0) / 2, texts[i]);
        list_insert = min_of(list_insert, now() - start);
        start = now();
        for (int i = 0; i < kMiddleOps; ++i) RuntimeRemoveRow(list, listCountGetter(list, 0) / 2);
        list_remove = min_of(list_remove, now() - start);
        start = now();
        /* Sets column 1 of every row to the reversed text, the same pattern as array_store. */
        for (int i = 0; i < kRows; ++i) listSetCell(list, i, 1, texts[kRows - 1 - i]);
        list_cells = min_of(list_cells, now() - start);
        start = now();
        /* Sorting by heading 0 and the refresh that follows are timed together, against the
           array's heap sort. */
        listHeadingIndexSetter(list, 0, 0);
        RuntimeControlRefresh(list);
        list_sort = min_of(list_sort, now() - start);

        /* pop-up menus */
        HANDLE_ combo = CreateWindowExA_(0, "COMBOBOX", "", WS_CHILD_ | WS_VISIBLE_ | WS_VSCROLL_ | CBS_DROPDOWNLIST_,
                                         0, 0, 200, 280, host, 0, 0, 0);
        start = now();
        /* Redrawing is off during the adds and back on after, both inside the timed span. */
        SendMessageA_(combo, WM_SETREDRAW_, 0, 0);
        for (int i = 0; i < kRows; ++i) SendMessageA_(combo, CB_ADDSTRING_, 0, (long)StringGetCString(texts[i]));
        SendMessageA_(combo, WM_SETREDRAW_, 1, 0);
        native_combo = min_of(native_combo, now() - start);
        DestroyWindow_(combo);
        RuntimePopupEmpty(popup);
        start = now();
        for (int i = 0; i < kRows; ++i) RuntimePopupAddRow(popup, texts[i]);
        popup_add = min_of(popup_add, now() - start);

        /* the bound reload */
        start = now();
        databaseQueryRunQuery(plain_query);
        /* The baseline is this query alone plus this round's LB_SETCOUNT time. */
        plain_run = min_of(plain_run, now() - start + set_count);
        start = now();
        databaseQueryRunQuery(bound_query);
        /* The bound figure covers the query run and the refresh that reloads and repaints the
           bound list. */
        RuntimeControlRefresh(bound_list);
        bound_run = min_of(bound_run, now() - start);

        /* drawing */
        HANDLE_ pad = CreateWindowExA_(0, "STATIC", "", WS_CHILD_ | WS_VISIBLE_, 0, 0, 330, 200, host, 0, 0, 0);
        HANDLE_ dc = GetDC_(pad);
        start = now();
        draw_with_gdi(dc);
        gdi = min_of(gdi, now() - start);
        ReleaseDC_(pad, dc);
        DestroyWindow_(pad);
        /* The refresh runs on_paint, which records its own time in painted. */
        RuntimeControlRefresh(canvas);
        canvas_paint = min_of(canvas_paint, painted);

        /* appends */
        HANDLE_ edit = CreateWindowExA_(0, "RICHEDIT", "", WS_CHILD_ | WS_VISIBLE_ | WS_VSCROLL_ | ES_MULTILINE_ | ES_AUTOVSCROLL_,
                                        0, 0, 330, 140, host, 0, 0, 0);
        /* Lifts the control's text limit so the whole megabyte can be appended. */
        SendMessageA_(edit, EM_EXLIMITTEXT_, 0, 0x7FFFFFFF);
        start = now();
        for (int i = 0; i < kPieces; ++i) {
            SendMessageA_(edit, EM_SETSEL_, (unsigned)-1, -1);
            SendMessageA_(edit, EM_REPLACESEL_, 0, (long)piece);
        }
        native_append = min_of(native_append, now() - start);
        DestroyWindow_(edit);
        /* Empties the field so it receives the same megabyte as the native control did. */
        editTextSetter(field, 0, IMAGE_TEXT(""));
        start = now();
        for (int i = 0; i < kPieces; ++i) {
            /* A SelStart past the end followed by SelText appends the piece, as the native loop
               does with EM_SETSEL and EM_REPLACESEL. */
            editSelStartSetter(field, 0, 0x7FFFFFFF);
            editSelTextSetter(field, 0, piece_text);
        }
        field_append = min_of(field_append, now() - start);
    }
    report("Listbox AddRow x100,000", "gui.list_add_rows_vs_virtual_list", list_add, "LB_SETCOUNT", virtual_list);
    report_array("gui.list_add_rows_vs_array", list_add, array_add);
    report("Listbox InsertRow x10,000 mid-list", "gui.list_insert_rows_vs_array", list_insert,
           "the same inserts into the array", array_ins);
    report("Listbox RemoveRow x10,000 mid-list", "gui.list_remove_rows_vs_array", list_remove,
           "the same removals from the array", array_rem);
    report("Listbox Cell set x100,000", "gui.list_set_cells_vs_virtual_list", list_cells, "LB_SETCOUNT", virtual_list);
    report_array("gui.list_set_cells_vs_array", list_cells, array_cells);
    report("Listbox sorted by heading", "gui.list_sort_vs_array_sort", list_sort, "the array's heap sort",
           array_sorted);
    report("PopupMenu AddRow x100,000", "gui.popup_add_rows_vs_combo", popup_add, "CB_ADDSTRING", native_combo);
    report("Bound list reload of 100,000 rows", "gui.bound_reload_vs_query_and_set_count", bound_run,
           "the query alone + LB_SETCOUNT", plain_run);
    report("Canvas Paint of 40,000 shapes", "gui.canvas_paint_vs_gdi", canvas_paint, "GDI", gdi);
    report("EditField 1 MB in 1 KB appends", "gui.field_append_vs_replacesel", field_append, "EM_REPLACESEL",
           native_append);
    /* Also prints the bound reload in seconds against a one-second goal. */
    print("Bound list reload: ");
    print_fixed(bound_run);
    print(" s (target 1 s)\n");
    RuntimeUnlockString(piece_text);
    /* Frees the array and ends the process with ExitProcess_, so ImageMain never returns. */
    HeapFree_(heap, 0, array);
    ExitProcess_(0);
}
