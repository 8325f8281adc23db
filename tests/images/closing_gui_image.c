/* Handlers that close their own window. A key in the host window opens a
 * fresh victim window armed for one case of the table below; the handler of
 * that case closes the victim (RuntimeCloseWindow) and traces before and
 * after. The application must go on: the host opens the next victim, and the
 * run ends only when the host, the last window, closes. */
#include "image.h"
#include "case_table.h"
#include "defined_class.h"
#include "image_project.h"

extern unsigned char closing_host[];
extern unsigned char closing_victim[];

/* The cases, in the order of their keys: A..Z, then 0..9. */
#define CASES(X)                                                                                             \
    X(OPEN, "Open") X(ACTIVATE, "Activate") X(DEACTIVATE, "Deactivate") X(MOVED, "Moved")                  \
    X(RESIZED, "Resized") X(MOUSE_DOWN, "MouseDown") X(MOUSE_UP, "MouseUp") X(MOUSE_DRAG, "MouseDrag")     \
    X(MOUSE_MOVE, "MouseMove") X(MOUSE_ENTER, "MouseEnter") X(MOUSE_EXIT, "MouseExit")                     \
    X(KEY_DOWN, "KeyDown") X(PAINT, "Paint") X(CANCEL_CLOSE, "CancelClose") X(CLOSE, "Close")              \
    X(BUTTON_ACTION, "PushButton.Action") X(CHECK_ACTION, "CheckBox.Action")                                \
    X(FIELD_TEXT_CHANGE, "EditField.TextChange") X(FIELD_KEY_DOWN, "EditField.KeyDown")                     \
    X(FIELD_LOST_FOCUS, "EditField.LostFocus") X(POPUP_CHANGE, "PopupMenu.Change")                          \
    X(SCROLL_VALUE_CHANGED, "ScrollBar.ValueChanged") X(LIST_CHANGE, "Listbox.Change")                      \
    X(CANVAS_MOUSE_DOWN, "Canvas.MouseDown") X(CANVAS_MOUSE_UP, "Canvas.MouseUp") X(TIMER_ACTION, "Timer.Action") \
    X(FIELD_GOT_FOCUS, "EditField.GotFocus") X(LIST_KEY_DOWN, "Listbox.KeyDown") X(CANVAS_PAINT, "Canvas.Paint") \
    X(BUTTON_MOUSE_ENTER, "PushButton.MouseEnter") X(LIST_GOT_FOCUS, "Listbox.GotFocus")                   \
    X(BUTTON_MOUSE_EXIT, "PushButton.MouseExit")

/* Expands to the enum OPEN = 0 through BUTTON_MOUSE_EXIT = 31 (CASE_COUNT = 32) and case_names[],
   which the traces and victim titles read by the same index. */
CASE_TABLE(CASES);

IMAGE_STRING(s_open, "open ");
IMAGE_STRING(s_victim, "Victim ");
IMAGE_STRING(s_closing, "closing ");
IMAGE_STRING(s_after, "after ");
IMAGE_STRING(s_victim_close, "victim: Close");
IMAGE_STRING(s_started, "run: started");
IMAGE_STRING(s_ended, "run: ended");
IMAGE_STRING(s_one, "one");
IMAGE_STRING(s_two, "two");
IMAGE_STRING(s_popup, "Popup");
IMAGE_STRING(s_list, "List");
IMAGE_STRING(s_tick, "Tick");

/* Host window, kept through the out-parameter of RuntimeCreateWindow. */
static void* host_window;
/* Overwritten by each new victim; t_action uses it because a Timer has no window of its own. */
static void* victim_window;
/* The case the current victim is armed for, or -1 for none. host_key sets it; hit clears it before
   closing, so one victim closes at most once. */
static int armed = -1;

static void trace(StringValue* label, int which) {
    /* Traces label followed by the case's text, e.g. "closing MouseDown" or "after MouseDown". */
    StringValue* line = RuntimeAddString(label, case_names[which]);
    lineTrace(line);
    RuntimeUnlockString(line);
}

/* Closes window when the armed case is this one; true then. */
static int hit(int which, void* window) {
    if (armed != which) return 0;
    /* Cleared before RuntimeCloseWindow, so any handler that runs during the close (a victim's
       Close, for instance) finds armed no longer matching and does not close again. */
    armed = -1;
    trace(&s_closing, which);
    RuntimeCloseWindow(window);
    /* Traced after RuntimeCloseWindow returns, showing that the handler goes on running once its
       window is closed. */
    trace(&s_after, which);
    return 1;
}
static int control_hit(int which, void* control) {
    /* Checked before fetching the window, so controls of a victim armed for another case do no
       work; the fetched window is unlocked after use. */
    if (armed != which) return 0;
    void* window = controlWindowGetter(control, 0);
    int r = hit(which, window);
    RuntimeUnlockObject(window);
    return r;
}

/* ---- the host: a key opens a victim armed for the case of that key ---- */
static int host_key(void* w, StringValue* key) {
    int c = StringAsc(key);
    /* 'A'..'Z' give 0..25 and '0'..'9' give 26..35. For example, 'Z' is 25 (TIMER_ACTION) and '5'
       is 31 (BUTTON_MOUSE_EXIT). */
    int which = c >= 'A' && c <= 'Z' ? c - 'A' : c >= '0' && c <= '9' ? 26 + c - '0' : -1;
    /* Rejects every other key and '6'..'9' (32..35 reach CASE_COUNT), answering 0 so the key is
       left unhandled. */
    if (which < 0 || which >= CASE_COUNT) return 0;
    armed = which;
    trace(&s_open, which);
    /* The victim's Open runs with armed already set, so an Open case closes the victim while it is
       being created. */
    RuntimeUnlockObject(RuntimeCreateWindow(closing_victim, &victim_window));
    return 1;
}

/* ---- the victim window ---- */
static void v_open(void* w) {
    void* popup = RuntimeControlFetch(w, &s_popup);
    RuntimePopupAddRow(popup, &s_one);
    RuntimePopupAddRow(popup, &s_two);
    void* list = RuntimeControlFetch(w, &s_list);
    RuntimeListAddRow(list, &s_one);
    RuntimeListAddRow(list, &s_two);
    /* Tick's mode is set only for TIMER_ACTION victims, so the other cases do not turn on the
       timer. */
    if (armed == TIMER_ACTION) timerModeSetter(RuntimeControlFetch(w, &s_tick), 0, 2);
    /* Each victim has a title of its own, so the test never meets an earlier one. */
    if (armed >= 0) {
        /* The title is set before hit(OPEN), so even the victim armed for Open carries its own
           title. */
        StringValue* title = RuntimeAddString(&s_victim, case_names[armed]);
        windowTitleSetter(w, 0, title);
        RuntimeUnlockString(title);
    }
    /* Called last, after rows and title are in place, so every later event finds a filled victim. */
    hit(OPEN, w);
}
static void v_activate(void* w) { hit(ACTIVATE, w); }
static void v_deactivate(void* w) { hit(DEACTIVATE, w); }
static void v_moved(void* w) { hit(MOVED, w); }
static void v_resized(void* w) { hit(RESIZED, w); }
static int v_mouse_down(void* w, int x, int y) {
    if (hit(MOUSE_DOWN, w)) return 1;
    /* Answers true while armed for MouseUp or MouseDrag, so the press goes on to those events for
       the case to catch. */
    return armed == MOUSE_UP || armed == MOUSE_DRAG;
}
static void v_mouse_up(void* w, int x, int y) { hit(MOUSE_UP, w); }
static void v_mouse_drag(void* w, int x, int y) { hit(MOUSE_DRAG, w); }
static void v_mouse_move(void* w, int x, int y) { hit(MOUSE_MOVE, w); }
static void v_mouse_enter(void* w) { hit(MOUSE_ENTER, w); }
static void v_mouse_exit(void* w) { hit(MOUSE_EXIT, w); }
static int v_key_down(void* w, StringValue* key) { return hit(KEY_DOWN, w); }
static void v_paint(void* w, void* g) { hit(PAINT, w); }
/* Answers 0 whether or not hit closed the window from inside CancelClose. */
static int v_cancel_close(void* w) { return hit(CANCEL_CLOSE, w) ? 0 : 0; }
static void v_close(void* w) {
    /* When armed for Close, hit calls RuntimeCloseWindow from within the Close handler itself;
       "victim: Close" is traced on every victim close either way. */
    hit(CLOSE, w);
    lineTrace(&s_victim_close);
}

/* ---- its controls ---- */
static void b_action(void* c) { control_hit(BUTTON_ACTION, c); }
static void b_enter(void* c) { control_hit(BUTTON_MOUSE_ENTER, c); }
static void b_exit(void* c) { control_hit(BUTTON_MOUSE_EXIT, c); }
static void k_action(void* c) { control_hit(CHECK_ACTION, c); }
static void f_text_change(void* c) { control_hit(FIELD_TEXT_CHANGE, c); }
/* A key counts as handled only when it closed the victim. */
static int f_key_down(void* c, StringValue* key) { return control_hit(FIELD_KEY_DOWN, c); }
static void f_lost_focus(void* c) { control_hit(FIELD_LOST_FOCUS, c); }
static void f_got_focus(void* c) { control_hit(FIELD_GOT_FOCUS, c); }
static void p_change(void* c) { control_hit(POPUP_CHANGE, c); }
static void s_value_changed(void* c) { control_hit(SCROLL_VALUE_CHANGED, c); }
static void l_change(void* c) { control_hit(LIST_CHANGE, c); }
static int l_key_down(void* c, StringValue* key) { return control_hit(LIST_KEY_DOWN, c); }
static void l_got_focus(void* c) { control_hit(LIST_GOT_FOCUS, c); }
static int c_mouse_down(void* c, int x, int y) {
    if (control_hit(CANVAS_MOUSE_DOWN, c)) return 1;
    /* Like v_mouse_down: answers true for a CanvasMouseUp victim, so the canvas gets the MouseUp. */
    return armed == CANVAS_MOUSE_UP;
}
static void c_mouse_up(void* c, int x, int y) { control_hit(CANVAS_MOUSE_UP, c); }
static void c_paint(void* c, void* g) { control_hit(CANVAS_PAINT, c); }
/* A Timer is no Control: it knows no window, the image does. */
static void t_action(void* c) { hit(TIMER_ACTION, victim_window); }

/* The host is the last window, and the run ends when it closes. */
static void host_close(void* w) { lineTrace(&s_ended); }

IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(push_ref, IMAGE_REFERENCE(IMAGE_STR("PushButton")));
IMAGE_CLASS(check_ref, IMAGE_REFERENCE(IMAGE_STR("CheckBox")));
IMAGE_CLASS(field_ref, IMAGE_REFERENCE(IMAGE_STR("EditField")));
IMAGE_CLASS(popup_ref, IMAGE_REFERENCE(IMAGE_STR("PopupMenu")));
IMAGE_CLASS(scroll_ref, IMAGE_REFERENCE(IMAGE_STR("ScrollBar")));
IMAGE_CLASS(list_ref, IMAGE_REFERENCE(IMAGE_STR("Listbox")));
IMAGE_CLASS(canvas_ref, IMAGE_REFERENCE(IMAGE_STR("Canvas")));
IMAGE_CLASS(timer_ref, IMAGE_REFERENCE(IMAGE_STR("Timer")));
/* Each fourth argument is the position in IMAGE_CLASSES of the reference class the new class
   extends (0 window_ref, 1 push_ref … 8 timer_ref), so that list's order must stay in step with
   these numbers. */
DEFINED(host_class, 112, "HostWindow", 0, H("KeyDown", host_key), H("Close", host_close));
DEFINED(victim_class, 112, "VictimWindow", 0, H("Open", v_open), H("Activate", v_activate),
        H("Deactivate", v_deactivate), H("Moved", v_moved), H("Resized", v_resized), H("MouseDown", v_mouse_down),
        H("MouseUp", v_mouse_up), H("MouseDrag", v_mouse_drag), H("MouseMove", v_mouse_move),
        H("MouseEnter", v_mouse_enter), H("MouseExit", v_mouse_exit), H("KeyDown", v_key_down),
        H("Paint", v_paint), H("CancelClose", v_cancel_close), H("Close", v_close));
DEFINED(victim_button, 116, "VictimButton", 1, H("Action", b_action), H("MouseEnter", b_enter),
        H("MouseExit", b_exit));
DEFINED(victim_check, 128, "VictimCheck", 2, H("Action", k_action));
DEFINED(victim_field, 136, "VictimField", 3, H("TextChange", f_text_change), H("KeyDown", f_key_down),
        H("LostFocus", f_lost_focus), H("GotFocus", f_got_focus));
DEFINED(victim_popup, 116, "VictimPopup", 4, H("Change", p_change));
DEFINED(victim_scroll, 116, "VictimScroll", 5, H("ValueChanged", s_value_changed));
DEFINED(victim_list, 332, "VictimList", 6, H("Change", l_change), H("KeyDown", l_key_down),
        H("GotFocus", l_got_focus));
DEFINED(victim_canvas, 100, "VictimCanvas", 7, H("MouseDown", c_mouse_down), H("MouseUp", c_mouse_up),
        H("Paint", c_paint));
DEFINED(victim_timer, 40, "VictimTimer", 8, H("Action", t_action));

#define CLOSING_SETTINGS(X) X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "Closing")
IMAGE_SETTINGS_ITEM(settings, CLOSING_SETTINGS);
/* The nine reference classes come first, in the order the DEFINED entries use as base positions. */
IMAGE_PROJECT(project,
              IMAGE_CLASSES(window_ref, push_ref, check_ref, field_ref, popup_ref, scroll_ref, list_ref, canvas_ref,
                            timer_ref, host_class, victim_class, victim_button, victim_check, victim_field,
                            victim_popup, victim_scroll, victim_list, victim_canvas, victim_timer),
              IMAGE_ITEMS(&settings));

void ImageMain(void) {
    RuntimeInit(project);
    /* Only the host is created here; victims are made later by host_key, one key at a time. */
    RuntimeUnlockObject(RuntimeCreateWindow(closing_host, &host_window));
    lineTrace(&s_started);
    RuntimeRun();
}
