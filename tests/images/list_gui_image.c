/* A list box and a bound pair of controls as a user meets them: the list's
 * "Change" handler and the check box's "Action" handler write what they see
 * to trace.log through lineTrace; the check box enables the push button
 * through a binding of the window description. */
#include "image_io.h"
#include "image_project.h"

/* Window description passed to RuntimeCreateWindow. */
extern unsigned char list_main[];

/* Set by the window's Open handler and again through RuntimeCreateWindow's slot; trace_go fetches
   the Go button through it. */
static void* main_window;

IMAGE_STRING(go_name, "Go");
IMAGE_STRING(alpha, "alpha");
IMAGE_STRING(beta, "beta");
IMAGE_STRING(gamma_text, "gamma");
IMAGE_STRING(change_line, "Change");
IMAGE_STRING(go_enabled, "Go enabled");
IMAGE_STRING(go_disabled, "Go disabled");
IMAGE_STRING(open_line, "Open");
IMAGE_STRING(double_click_line, "DoubleClick");

/* Traces whether Go is enabled at the moment of the call; the binding, not this code, changes that
   state. */
static void trace_go(void) {
    void* go = RuntimeControlFetch(main_window, &go_name);
    lineTrace(controlEnabledGetter(go, 0) ? &go_enabled : &go_disabled);
}

/* Storing w before calling trace_go lets the fetch work even if Open runs before
   RuntimeCreateWindow has filled main_window. */
static void on_window_open(void* w) {
    main_window = w;
    lineTrace(&open_line);
    trace_go();
}
/* The rows are added in the list's own Open handler, so they exist before any Change can occur. */
static void on_list_open(void* list) {
    RuntimeListAddRow(list, &alpha);
    RuntimeListAddRow(list, &beta);
    RuntimeListAddRow(list, &gamma_text);
}
/* Traces a marker line and then the text the list reports, then releases the fetched string. */
static void on_list_change(void* list) {
    lineTrace(&change_line);
    StringValue* text = listTextGetter(list, 0);
    lineTrace(text);
    RuntimeUnlockString(text);
}
static void on_list_double_click(void* list) { lineTrace(&double_click_line); }
/* The check box handler only reports, so the trace shows Go's state as the binding has left it
   when Action runs. */
static void on_check_action(void* box) { trace_go(); }

IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(listbox_ref, IMAGE_REFERENCE(IMAGE_STR("Listbox")));
IMAGE_CLASS(checkbox_ref, IMAGE_REFERENCE(IMAGE_STR("CheckBox")));
IMAGE_CLASS(pushbutton_ref, IMAGE_REFERENCE(IMAGE_STR("PushButton")));
IMAGE_CLASS(binder_ref, IMAGE_REFERENCE(IMAGE_STR("enablingBinder")));
IMAGE_CLASS(list_window, IMAGE_DEFINED(112, IMAGE_STR("ListWindow"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Open"), on_window_open, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
/* The super numbers match positions in IMAGE_CLASSES: 0 is window_ref, 1 is listbox_ref and 2 is
   checkbox_ref. */
IMAGE_CLASS(trace_list, IMAGE_DEFINED(332, IMAGE_STR("TraceList"), 1), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(),
            IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Open"), on_list_open, 0),
                           IMAGE_HANDLER(IMAGE_STR("Change"), on_list_change, 0),
                           IMAGE_HANDLER(IMAGE_STR("DoubleClick"), on_list_double_click, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
IMAGE_CLASS(trace_check, IMAGE_DEFINED(128, IMAGE_STR("TraceCheck"), 2), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Action"), on_check_action, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());

#define LIST_SETTINGS(X)                                                              \
    X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "List GUI")
IMAGE_SETTINGS_ITEM(settings, LIST_SETTINGS);
/* binder_ref is listed alongside the control references, though no class defined here uses it as a
   super. */
IMAGE_PROJECT(project,
              IMAGE_CLASSES(window_ref, listbox_ref, checkbox_ref, pushbutton_ref, binder_ref, list_window, trace_list,
                            trace_check),
              IMAGE_ITEMS(&settings));

void ImageMain(void) {
    RuntimeInit(project);
    /* The returned reference is dropped at once; main_window is filled through the slot. */
    RuntimeUnlockObject(RuntimeCreateWindow(list_main, &main_window));
    RuntimeRun();
}
