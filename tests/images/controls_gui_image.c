/* Controls as a user meets them: push buttons (one default, one cancel),
 * a check box, two radio buttons, a pop-up menu, a scroll bar, a progress bar
 * that a timer fills, and a line. Every event handler writes a line with what
 * it read back from its control to trace.log (lineTrace). */
#include "image.h"
#include "image_project.h"

extern unsigned char controls_main[];

/* Filled by RuntimeCreateWindow in ImageMain; on_tick and on_key fetch the bar and the timer from
   it by name. */
static void* main_window;

IMAGE_STRING(s_space, " ");
IMAGE_STRING(s_action, "Action ");
IMAGE_STRING(s_change, "Change ");
IMAGE_STRING(s_value_changed, "ValueChanged ");
IMAGE_STRING(s_progress, "progress ");
IMAGE_STRING(s_started, "run: started");
IMAGE_STRING(s_timer_stopped, "timer: stopped");
IMAGE_STRING(s_popup, "Popup");
IMAGE_STRING(s_bar, "Bar");
IMAGE_STRING(s_tick, "Tick");
IMAGE_STRING(s_red, "red");
IMAGE_STRING(s_green, "green");
IMAGE_STRING(s_blue, "blue");
IMAGE_STRING(s_key_t, "T");

/* Traces label + text (+ " " + number when with_number); takes text. */
static void trace(StringValue* label, StringValue* text, int with_number, int number) {
    /* trace takes over text: it unlocks it right after joining, so callers pass getter and
       StringStr results straight in. A check box gives label "Action ", its title, then " " and
       its value. */
    StringValue* line = RuntimeAddString(label, text);
    RuntimeUnlockString(text);
    if (with_number) {
        StringValue* spaced = RuntimeAddString(line, &s_space);
        StringValue* digits = StringStr(number);
        RuntimeUnlockString(line);
        line = RuntimeAddString(spaced, digits);
        RuntimeUnlockString(spaced);
        RuntimeUnlockString(digits);
    }
    lineTrace(line);
    RuntimeUnlockString(line);
}

/* A push button traces only its title. */
static void on_button(void* b) { trace(&s_action, pushButtonTitleGetter(b, 0), 0, 0); }
static void on_check(void* c) { trace(&s_action, checkBoxTitleGetter(c, 0), 1, checkBoxValueGetter(c, 0)); }
static void on_radio(void* r) { trace(&s_action, radioTitleGetter(r, 0), 1, radioValueGetter(r, 0)); }
static void on_popup(void* p) { trace(&s_change, popupTextGetter(p, 0), 1, RuntimePopupSelectionGetter(p, 0)); }
static void on_scroll(void* s) {
    /* The scroll bar value is passed as text, with no number, giving "ValueChanged " followed by
       the value. */
    trace(&s_value_changed, StringStr(scrollerPropGetter(s, 1)), 0, 0);
}
static void on_tick(void* timer) {
    void* bar = RuntimeControlFetch(main_window, &s_bar);
    /* Each tick adds 10 to the bar's current value; with a maximum of 100, a bar starting at 0
       reaches it on the tenth tick. */
    int value = progressValueGetter(bar, 0) + 10;
    progressValueSetter(bar, 0, value);
    /* Reads the value back from the bar, so the trace shows what the bar holds after the set. */
    trace(&s_progress, StringStr(progressValueGetter(bar, 0)), 0, 0);
    /* Compares the computed value rather than the one read back, so the timer stops once the sum
       reaches the maximum. */
    if (value >= progressMaximumGetter(bar, 0)) {
        /* Mode 0 is set before "timer: stopped" is traced, and no further tick follows. */
        timerModeSetter(timer, 0, 0);
        lineTrace(&s_timer_stopped);
    }
}
/* T starts the timer. */
static int on_key(void* w, StringValue* key) {
    /* Any key other than "T" answers 0 and is left unhandled. */
    if (RuntimeStringCompare(key, &s_key_t) != 0) return 0;
    /* The timer named "Tick" is fetched from the window on each press; the value 2 is the same
       mode the closing image gives its timer. */
    timerModeSetter(RuntimeControlFetch(main_window, &s_tick), 0, 2);
    return 1;
}

IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(push_ref, IMAGE_REFERENCE(IMAGE_STR("PushButton")));
IMAGE_CLASS(check_ref, IMAGE_REFERENCE(IMAGE_STR("CheckBox")));
IMAGE_CLASS(radio_ref, IMAGE_REFERENCE(IMAGE_STR("RadioButton")));
IMAGE_CLASS(popup_ref, IMAGE_REFERENCE(IMAGE_STR("PopupMenu")));
IMAGE_CLASS(scroll_ref, IMAGE_REFERENCE(IMAGE_STR("ScrollBar")));
IMAGE_CLASS(progress_ref, IMAGE_REFERENCE(IMAGE_STR("ProgressBar")));
IMAGE_CLASS(timer_ref, IMAGE_REFERENCE(IMAGE_STR("Timer")));
IMAGE_CLASS(line_ref, IMAGE_REFERENCE(IMAGE_STR("Line")));
/* Defines a class of the given size and base position with exactly one handler, for the named
   event. */
#define TRACED(name, size, cls_name, super, event, handler)                                        \
    IMAGE_CLASS(name, IMAGE_DEFINED(size, IMAGE_STR(cls_name), super), IMAGE_NO_HOOKS, IMAGE_ORDINARY, \
                IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR(event), handler, 0)), \
                IMAGE_MENU_HANDLERS(), IMAGE_VTABLE())
/* Base positions count into IMAGE_CLASSES: 0 window_ref, 1 push_ref, 2 check_ref, 3 radio_ref, 4
   popup_ref, 5 scroll_ref, 7 timer_ref. */
TRACED(controls_window, 112, "ControlsWindow", 0, "KeyDown", on_key);
TRACED(traced_button, 116, "TracedButton", 1, "Action", on_button);
TRACED(traced_check, 128, "TracedCheck", 2, "Action", on_check);
TRACED(traced_radio, 120, "TracedRadio", 3, "Action", on_radio);
TRACED(traced_popup, 116, "TracedPopup", 4, "Change", on_popup);
TRACED(traced_scroll, 116, "TracedScroll", 5, "ValueChanged", on_scroll);
/* Extends timer_ref (position 7) and fills the bar on each Action; it has no window and reaches
   the bar through main_window. */
TRACED(progress_timer, 40, "ProgressTimer", 7, "Action", on_tick);

#define CONTROLS_SETTINGS(X)                                                         \
    X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "Controls GUI")
IMAGE_SETTINGS_ITEM(settings, CONTROLS_SETTINGS);
IMAGE_PROJECT(project,
              IMAGE_CLASSES(window_ref, push_ref, check_ref, radio_ref, popup_ref, scroll_ref, progress_ref,
                            timer_ref, line_ref, controls_window, traced_button, traced_check, traced_radio,
                            traced_popup, traced_scroll, progress_timer),
              IMAGE_ITEMS(&settings));

void ImageMain(void) {
    RuntimeInit(project);
    RuntimeUnlockObject(RuntimeCreateWindow(controls_main, &main_window));
    /* The popup's three rows are added after the window exists and before the run starts, so
       Change only ever sees red, green or blue. */
    void* popup = RuntimeControlFetch(main_window, &s_popup);
    RuntimePopupAddRow(popup, &s_red);
    RuntimePopupAddRow(popup, &s_green);
    RuntimePopupAddRow(popup, &s_blue);
    lineTrace(&s_started);
    RuntimeRun();
}
