/* Windows as a user meets them: a main window with controls locked to its
 * edges, a CancelClose that refuses once, and a modal dialog opened from a
 * key press. Everything observed goes to result.txt, one line per event. */
#include "image_io.h"
#include "image_project.h"

/* Drives a window test. ImageMain opens result.txt shared, starts the runtime, creates the main
   window from gui_main and runs the event loop, writing a line before and after. The GuiWindow
   handlers write one line per event, and Resized also reports the positions of two named controls.
   A key starting with M opens GuiModal from gui_modal and blocks in RuntimeShowModal until the
   modal's own KeyDown handler hides it. */
extern unsigned char gui_main[];
extern unsigned char gui_modal[];

static HANDLE_ out;
static void* main_window;
static void* modal_window;
/* Counts CancelClose calls; only the first returns nonzero. */
static int refusals;

IMAGE_STRING(stretch_name, "Stretch");
IMAGE_STRING(mover_name, "Mover");

/* Writes the control's name and four ctlPosGetter values, selectors 0 to 3, on one line. */
static void report_control(StringValue* name) {
    void* c = RuntimeControlFetch(main_window, name);
    out_text(out, StringToCString(name));
    for (int s = 0; s < 4; ++s) {
        out_text(out, " ");
        out_int(out, ctlPosGetter(c, s));
    }
    out_text(out, "\n");
}

static void on_open(void* w) { out_line(out, "event", "Open"); }
static void on_resized(void* w) {
    out_text(out, "Resized ");
    out_int(out, windowPosGetter(w, 2));
    out_text(out, " ");
    out_int(out, windowPosGetter(w, 3));
    out_text(out, "\n");
    report_control(&stretch_name);
    report_control(&mover_name);
}
static int on_cancel_close(void* w) {
    out_line(out, "event", "CancelClose");
    /* First call: 0 == 0 gives 1; every later call gives 0. */
    return refusals++ == 0;
}
static void on_close(void* w) { out_line(out, "event", "Close"); }
static int on_key(void* w, StringValue* key) {
    const char* k = StringToCString(key);
    /* Only a capital M opens the modal; every other key returns 0, leaving it unhandled. */
    if (k[0] != 'M') return 0;
    void* modal = RuntimeCreateWindow(gui_modal, &modal_window);
    out_line(out, "modal", "shown");
    /* Returns only after the modal is hidden, so "returned" follows the modal's key line. */
    RuntimeShowModal(modal);
    out_line(out, "modal", "returned");
    RuntimeUnlockObject(modal);
    return 1;
}
static void on_modal_open(void* w) { out_line(out, "event", "ModalOpen"); }
static int on_modal_key(void* w, StringValue* key) {
    out_line(out, "modal key", StringToCString(key));
    /* Hiding the window ends the RuntimeShowModal wait in on_key. */
    RuntimeHideWindow(w);
    return 1;
}

IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(rect_control_ref, IMAGE_REFERENCE(IMAGE_STR("RectControl")));
IMAGE_CLASS(gui_window, IMAGE_DEFINED(112, IMAGE_STR("GuiWindow"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(),
            IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Open"), on_open, 0),
                           IMAGE_HANDLER(IMAGE_STR("Resized"), on_resized, 0),
                           IMAGE_HANDLER(IMAGE_STR("CancelClose"), on_cancel_close, 0),
                           IMAGE_HANDLER(IMAGE_STR("Close"), on_close, 0),
                           IMAGE_HANDLER(IMAGE_STR("KeyDown"), on_key, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
IMAGE_CLASS(gui_modal_class, IMAGE_DEFINED(112, IMAGE_STR("GuiModal"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(),
            IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Open"), on_modal_open, 0),
                           IMAGE_HANDLER(IMAGE_STR("KeyDown"), on_modal_key, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());

#define GUI_SETTINGS(X)                                                              \
    X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "Window GUI")
IMAGE_SETTINGS_ITEM(settings, GUI_SETTINGS);
IMAGE_PROJECT(project, IMAGE_CLASSES(window_ref, rect_control_ref, gui_window, gui_modal_class),
              IMAGE_ITEMS(&settings));

void ImageMain(void) {
    /* Shared, so that the test can read it while the application runs. */
    out = CreateFileA_("result.txt", 0x40000000 /* GENERIC_WRITE */, 3 /* share read, write */, 0, 2, 0x80, 0);
    /* Initialises the runtime before any window is created from gui_main. */
    RuntimeInit(project);
    RuntimeUnlockObject(RuntimeCreateWindow(gui_main, &main_window));
    out_line(out, "run", "started");
    RuntimeRun();
    /* Written only once RuntimeRun returns. */
    out_line(out, "run", "ended");
    CloseHandle_(out);
}
