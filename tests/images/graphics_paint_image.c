/* A window whose Paint handler draws shapes, text and a picture over its
 * backdrop. After the first paint the image reads pixels back through the
 * window's own Graphics and writes them to "pixels.txt", then keeps the
 * window up (pumping messages) until "done.txt" appears, so the test can copy
 * the window from outside. */
#include "startup_project.h"

/* Mirrors the Win32 MSG layout that PeekMessageA fills, with the POINT split into x and y. */
typedef struct {
    void* hwnd;
    unsigned message, wParam, lParam, time, x, y;
} MSG_;
unsigned __stdcall GetFileAttributesA_(const char* name) IMAGE_DLL("kernel32.dll", "GetFileAttributesA");
void __stdcall Sleep_(unsigned ms) IMAGE_DLL("kernel32.dll", "Sleep");
int __stdcall PeekMessageA_(MSG_* msg, void* hwnd, unsigned first, unsigned last, unsigned remove)
    IMAGE_DLL("user32.dll", "PeekMessageA");
int __stdcall TranslateMessage_(MSG_* msg) IMAGE_DLL("user32.dll", "TranslateMessage");
int __stdcall DispatchMessageA_(MSG_* msg) IMAGE_DLL("user32.dll", "DispatchMessageA");

extern unsigned int paint_picture[]; /* picture item made by picturetool */
extern unsigned char paint_window[];  /* window description made by windowtool */

/* Counts Paint handler calls; ImageMain reports only whether the count is above zero. */
static int paints;

/* Each colour is set just before the shape it applies to. Pen width 3 is set before the line and
   is not reset afterwards. */
static void on_paint(void* window, void* g) {
    ++paints;
    graphicsForeColorSetter(g, 0, 0xFF0000);
    RuntimeGraphicsFillRect(g, 20, 30, 40, 20);
    graphicsForeColorSetter(g, 0, 0x0000FF);
    RuntimeGraphicsFillOval(g, 80, 30, 40, 40);
    graphicsForeColorSetter(g, 0, 0x008000);
    graphicsPenWidthSetter(g, 0, 3);
    RuntimeGraphicsDrawLine(g, 20, 100, 120, 100);
    graphicsForeColorSetter(g, 0, 0x000000);
    graphicsTextFontSetter(g, 0, IMAGE_TEXT("Geneva"));
    graphicsTextSizeSetter(g, 0, 24);
    graphicsBoldSetter(g, 0, 1);
    RuntimeGraphicsDrawString(g, IMAGE_TEXT("Hello"), 140, 60, 0);
    /* Project objects are numbered from 1 in IMAGE_ITEMS order, so 1 is paint_picture and 3, used
       in ImageMain, is cursor_item. The picture is unlocked once it is drawn. */
    void* picture = RuntimeProjectObject(1);
    RuntimeGraphicsDrawPicture(g, picture, 150, 100, -10000, -10000, 0, 0, -10000, -10000);
    RuntimeUnlockObject(picture);
}

IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(paint_window_class, IMAGE_DEFINED(112, IMAGE_STR("PaintWindow"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Paint"), on_paint, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
IMAGE_SETTINGS_ITEM(settings, STARTUP_SETTINGS);
IMAGE_ITEM_VALUE(cursor_item, 9, 1); /* cursor from resource 1 */
IMAGE_PROJECT(project, IMAGE_CLASSES(window_ref, paint_window_class),
              IMAGE_ITEMS(paint_picture, &settings, cursor_item));

/* Probe points: (30,40) lies in the rectangle at 20,30, (100,50) at the middle of the oval at
   80,30, and (70,100) on the line at y 100. (152,102) and (162,106) lie in the picture drawn at
   150,100, and the other three lie away from every shape. */
static const int probes[][2] = {{30, 40}, {100, 50}, {70, 100}, {2, 2}, {12, 2}, {152, 102}, {162, 106}, {250, 150}};

void ImageMain(void) {
    HANDLE_ out = out_open("pixels.txt");
    RuntimeInit(project);
    void* cursor = RuntimeProjectObject(3);
    /* Writes "none" when the object is null or its seventh pointer slot is null; otherwise it
       writes the object's class name. */
    out_line(out, "cursor item", cursor && ((void**)cursor)[6] ? class_name_of(cursor) : "none");
    RuntimeUnlockObject(cursor);
    void* slot = 0;
    void* window = RuntimeCreateWindow(paint_window, &slot);
    RuntimeShowWindow(window);
    /* The refresh gives the Paint handler a chance to run before any pixel is read, and the next
       line reports whether it did. */
    formRefresh(window);

    out_text(out, "paints after refresh: ");
    out_int(out, paints > 0);
    out_text(out, "\n");
    void* g = windowGraphicsGetter(window, 0);
    for (unsigned i = 0; i < sizeof probes / sizeof probes[0]; ++i) {
        out_int(out, probes[i][0]);
        out_text(out, ",");
        out_int(out, probes[i][1]);
        out_text(out, ": ");
        out_int(out, graphicsPixelGetter(g, probes[i][0], probes[i][1]));
        out_text(out, "\n");
    }
    out_text(out, "graphics size: ");
    out_int(out, graphicsWidthGetter(g, 0));
    out_text(out, "x");
    out_int(out, graphicsHeightGetter(g, 0));
    out_text(out, "\n");
    RuntimeUnlockObject(g);
    CloseHandle_(out);
    /* painted.txt is created only after pixels.txt is closed, so its appearance tells the test
       that the readback is complete. */
    CloseHandle_(out_open("painted.txt"));

    MSG_ msg;
    /* Waits at most 400 rounds of 25 ms, about 10 seconds, for done.txt. Each round drains every
       pending message with PM_REMOVE so the window stays responsive while the test captures it. */
    for (int i = 0; i < 400 && GetFileAttributesA_("done.txt") == 0xFFFFFFFFu; ++i) {
        while (PeekMessageA_(&msg, 0, 0, 0, 1)) {
            TranslateMessage_(&msg);
            DispatchMessageA_(&msg);
        }
        Sleep_(25);
    }
    RuntimeCloseWindow(window);
}
