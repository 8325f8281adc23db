/* Handlers that raise while the application catches around the call that
 * raised the event. A click on Go runs the table of cases: each arms its
 * handler, makes the change under a catch entry, and then makes it again; the
 * second event must arrive like any other. The last case arms the window's
 * Resized, which the event loop raises: the catch entry then lies around
 * RuntimeRun, and ImageMain starts the loop again. Lines go to trace.log. */
#include "image.h"
#include "image_exceptions.h"
#include "case_table.h"
#include "defined_class.h"
#include "image_project.h"

extern unsigned char exceptions_gui_main[];

#define CASES(X)                                                                                         \
    X(LIST, "Listbox.Change") X(POPUP, "PopupMenu.Change") X(CHECK, "CheckBox.Action")                  \
    X(FIELD, "EditField.TextChange") X(SCROLL, "ScrollBar.ValueChanged") X(RESIZED, "Window.Resized")
CASE_TABLE(CASES);

IMAGE_STRING(s_raise, "raise ");
IMAGE_STRING(s_caught, "caught ");
IMAGE_STRING(s_missed, "not caught ");
IMAGE_STRING(s_event, "event ");
IMAGE_STRING(s_caught_in_run, "caught in run");
IMAGE_STRING(s_started, "run: started");
IMAGE_STRING(s_closed, "window: Close");
IMAGE_STRING(s_one, "one");
IMAGE_STRING(s_two, "two");

/* int guarded_call(void (*fn)(void*), void* argument, void** caught): calls
 * fn(argument) under a catch entry for class 0 (RuntimeException); gives 1
 * and the exception in *caught when one was caught, else 0. */
__asm__(".text\n"
        ".globl _guarded_call\n"
        "_guarded_call:\n"
        "  push %ebp\n  mov %esp, %ebp\n  sub $16, %esp\n  movl $0, -4(%ebp)\n"
        "  mov %ebx, -8(%ebp)\n  mov %esi, -12(%ebp)\n  mov %edi, -16(%ebp)\n"
        "  pushl 12(%ebp)\n"
        "  call *8(%ebp)\n"
        IMAGE_CALL_SITE_BEGIN IMAGE_CALL_SITE_END
        "  add $4, %esp\n  mov 16(%ebp), %ecx\n  movl $0, (%ecx)\n  xor %eax, %eax\n  jmp guarded_call_done\n"
        "guarded_call_handler:\n"
        "  lea -16(%ebp), %esp\n"
        "  mov -8(%ebp), %ebx\n  mov -12(%ebp), %esi\n  mov -16(%ebp), %edi\n"
        "  mov 16(%ebp), %ecx\n  mov -4(%ebp), %eax\n  mov %eax, (%ecx)\n  movl $0, -4(%ebp)\n"
        "  mov $1, %eax\n"
        "guarded_call_done:\n"
        IMAGE_FUNCTION_TABLE_BEGIN IMAGE_CATCH(0, guarded_call_handler) IMAGE_FUNCTION_TABLE_END);
int guarded_call(void (*fn)(void*), void* argument, void** caught);

static void* main_window;
static int armed = -1;
static int step;

static void trace(StringValue* label, int which) {
    StringValue* line = RuntimeAddString(label, case_names[which]);
    lineTrace(line);
    RuntimeUnlockString(line);
}

/* Every handler: raises once when armed, traces the event otherwise. */
static void handle(int which) {
    if (armed == which) {
        armed = -1;
        trace(&s_raise, which);
        RuntimeNilObject();
    }
    trace(&s_event, which);
}
static void on_list_change(void* c) { handle(LIST); }
static void on_popup_change(void* c) { handle(POPUP); }
static void on_check_action(void* c) { handle(CHECK); }
static void on_field_text_change(void* c) { handle(FIELD); }
static void on_scroll_value_changed(void* c) { handle(SCROLL); }
static void on_window_resized(void* w) { handle(RESIZED); }

#define control(name) RuntimeControlFetch(main_window, IMAGE_TEXT(name))

/* One change of the case's control, different from the one before. */
static void change(void* which) {
    ++step;
    switch ((int)which) {
    case LIST: listSelectionSetter(control("List"), 0, step & 1); break;
    case POPUP: RuntimePopupSelectionSetter(control("Popup"), 0, step & 1); break;
    case CHECK: checkBoxValueSetter(control("Check"), 0, step & 1); break;
    case FIELD: editTextSetter(control("Field"), 0, (step & 1) ? &s_one : &s_two); break;
    case SCROLL: scrollerPropSetter(control("Scroll"), 1 /* Value */, 1 + step % 10); break;
    }
}

/* Code addresses reach code through initialised data. */
static void (*volatile change_routine)(void*) = change;

/* Each case 40 times: an exception that jumped over the system's frames
   would leave Wine's count of nested window procedures raised, and after 32
   such jumps no window procedure would be called any more. */
static void on_go(void* button) {
    for (int which = 0; which < RESIZED; ++which) {
        for (int round = 0; round < 40; ++round) {
            void* caught = 0;
            armed = which;
            trace(guarded_call(change_routine, (void*)which, &caught) ? &s_caught : &s_missed, which);
            RuntimeUnlockObject(caught);
        }
        change((void*)which);
    }
    armed = RESIZED;
    windowPosSetter(main_window, 2, 320);
}

static void on_window_open(void* w) {
    main_window = w;
    RuntimeListAddRow(control("List"), &s_one);
    RuntimeListAddRow(control("List"), &s_two);
    RuntimePopupAddRow(control("Popup"), &s_one);
    RuntimePopupAddRow(control("Popup"), &s_two);
}

static void on_window_close(void* w) { lineTrace(&s_closed); }

static void run(void* unused) { RuntimeRun(); }
static void (*volatile run_routine)(void*) = run;

IMAGE_CLASS(runtime_exception_ref, IMAGE_REFERENCE(IMAGE_STR("RuntimeException")));
IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(push_ref, IMAGE_REFERENCE(IMAGE_STR("PushButton")));
IMAGE_CLASS(check_ref, IMAGE_REFERENCE(IMAGE_STR("CheckBox")));
IMAGE_CLASS(field_ref, IMAGE_REFERENCE(IMAGE_STR("EditField")));
IMAGE_CLASS(popup_ref, IMAGE_REFERENCE(IMAGE_STR("PopupMenu")));
IMAGE_CLASS(scroll_ref, IMAGE_REFERENCE(IMAGE_STR("ScrollBar")));
IMAGE_CLASS(list_ref, IMAGE_REFERENCE(IMAGE_STR("Listbox")));
DEFINED(raise_window, 112, "RaiseWindow", 1, H("Open", on_window_open), H("Resized", on_window_resized),
        H("Close", on_window_close));
DEFINED(go_button, 116, "GoButton", 2, H("Action", on_go));
DEFINED(raise_check, 128, "RaiseCheck", 3, H("Action", on_check_action));
DEFINED(raise_field, 136, "RaiseField", 4, H("TextChange", on_field_text_change));
DEFINED(raise_popup, 116, "RaisePopup", 5, H("Change", on_popup_change));
DEFINED(raise_scroll, 116, "RaiseScroll", 6, H("ValueChanged", on_scroll_value_changed));
DEFINED(raise_list, 332, "RaiseList", 7, H("Change", on_list_change));

#define RAISE_SETTINGS(X) X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "Raise")
IMAGE_SETTINGS_ITEM(settings, RAISE_SETTINGS);
IMAGE_PROJECT(project,
              IMAGE_CLASSES(runtime_exception_ref, window_ref, push_ref, check_ref, field_ref, popup_ref, scroll_ref,
                            list_ref, raise_window, go_button, raise_check, raise_field, raise_popup, raise_scroll,
                            raise_list),
              IMAGE_ITEMS(&settings));

void ImageMain(void) {
    RuntimeInit(project);
    RuntimeUnlockObject(RuntimeCreateWindow(exceptions_gui_main, &main_window));
    lineTrace(&s_started);
    void* caught = 0;
    while (guarded_call(run_routine, 0, &caught)) {
        lineTrace(&s_caught_in_run);
        RuntimeUnlockObject(caught);
        windowPosSetter(main_window, 2, 340);
    }
}
