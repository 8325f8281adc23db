/* A window walked with the keyboard alone: push buttons (one default, one
 * cancel), a check box, a radio group with nothing checked, a pop-up menu, a
 * scroll bar, a single-line and a multi-line edit field, a list box and a tab
 * panel, and two menu items with command keys, one of them never enabled.
 * Every event traces what it read back from its control (trace.log); every
 * run of the window's menu enabling traces "EnableMenuItems". */
#include "image.h"
#include "image_project.h"

/* Window description that ImageMain passes to RuntimeCreateWindow. */
extern unsigned char keyboard_main[];

/* Slot that RuntimeCreateWindow fills; ImageMain fetches the pop-up and the list through it. */
static void* main_window;

IMAGE_STRING(s_space, " ");
IMAGE_STRING(s_cr, "\r");
IMAGE_STRING(s_lf, "\n");
IMAGE_STRING(s_bar, "|");
IMAGE_STRING(s_tab, "\t");
IMAGE_STRING(s_tab_mark, "<tab>");
IMAGE_STRING(s_say, "FileSay");
IMAGE_STRING(s_started, "run: started");

/* Traces label, then text (taken), then " " and number when with_number. */
static void trace(StringValue* label, StringValue* text, int with_number, int number) {
    /* The label stays with the caller, while text is unlocked here; on_list and on_tabs pass 0 for
       text. With a number, the line is rebuilt as line, then " ", then digits, and each
       intermediate is released once the next exists, e.g. "Action " + title + " " + "1". */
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
#define TRACE(label, text, with_number, number) trace(IMAGE_STR(label), text, with_number, number)

/* Line ends and tabs made visible, so that one trace line holds the text. */
static StringValue* visible_text(StringValue* text) {
    /* Consumes text and returns a new string that the caller owns. CR and LF each become a bar, so
       a CR LF pair shows as "||", and a tab shows as "<tab>": "a\r\nb\tc" becomes "a||b<tab>c". */
    StringValue* a = StringReplaceAll(text, &s_cr, &s_bar);
    StringValue* b = StringReplaceAll(a, &s_lf, &s_bar);
    StringValue* c = StringReplaceAll(b, &s_tab, &s_tab_mark);
    RuntimeUnlockString(a);
    RuntimeUnlockString(b);
    RuntimeUnlockString(text);
    return c;
}

/* Each handler reads its control's state back through getters and hands the fresh strings to
   trace, which releases them. on_scroll uses StringStr to turn the scroll value into text because
   that trace carries no number. */
static void on_button(void* b) { TRACE("Action ", pushButtonTitleGetter(b, 0), 0, 0); }
static void on_check(void* c) { TRACE("Action ", checkBoxTitleGetter(c, 0), 1, checkBoxValueGetter(c, 0)); }
static void on_radio(void* r) { TRACE("Action ", radioTitleGetter(r, 0), 1, radioValueGetter(r, 0)); }
static void on_popup(void* p) { TRACE("Change ", popupTextGetter(p, 0), 1, RuntimePopupSelectionGetter(p, 0)); }
static void on_scroll(void* s) { TRACE("ValueChanged ", StringStr(scrollerPropGetter(s, 1)), 0, 0); }
static void on_text(void* f) { TRACE("TextChange ", visible_text(editTextGetter(f, 0)), 0, 0); }
static void on_list(void* l) { TRACE("List Change", 0, 1, listSelectionGetter(l, 0)); }
static void on_tabs(void* t) { TRACE("Tab Change", 0, 1, tabPanelValueGetter(t, 0)); }
/* Runs on every menu-enabling pass and enables FileSay each time. Nothing in this code enables
   FileZap. */
static void on_enable(void* w) {
    lineTrace(IMAGE_TEXT("EnableMenuItems"));
    void* item = RuntimeMenuReference(&s_say);
    RuntimeEnableMenu(item);
    RuntimeUnlockObject(item);
}
/* Both menu handlers only trace and return 1. */
static int on_say(void* w) {
    lineTrace(IMAGE_TEXT("menu: FileSay"));
    return 1;
}
static int on_zap(void* w) {
    lineTrace(IMAGE_TEXT("menu: FileZap"));
    return 1;
}

IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(push_ref, IMAGE_REFERENCE(IMAGE_STR("PushButton")));
IMAGE_CLASS(check_ref, IMAGE_REFERENCE(IMAGE_STR("CheckBox")));
IMAGE_CLASS(radio_ref, IMAGE_REFERENCE(IMAGE_STR("RadioButton")));
IMAGE_CLASS(popup_ref, IMAGE_REFERENCE(IMAGE_STR("PopupMenu")));
IMAGE_CLASS(scroll_ref, IMAGE_REFERENCE(IMAGE_STR("ScrollBar")));
IMAGE_CLASS(field_ref, IMAGE_REFERENCE(IMAGE_STR("EditField")));
IMAGE_CLASS(list_ref, IMAGE_REFERENCE(IMAGE_STR("Listbox")));
IMAGE_CLASS(tabs_ref, IMAGE_REFERENCE(IMAGE_STR("TabPanel")));
/* Defines a class with one event handler. The super numbers passed below equal the positions of
   the matching reference classes in IMAGE_CLASSES (1 is push_ref, up to 8 for tabs_ref), so the
   two lists have to change together. */
#define TRACED(name, size, cls_name, super, event, handler)                                                    \
    IMAGE_CLASS(name, IMAGE_DEFINED(size, IMAGE_STR(cls_name), super), IMAGE_NO_HOOKS, IMAGE_ORDINARY,         \
                IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR(event), handler, 0)), \
                IMAGE_MENU_HANDLERS(), IMAGE_VTABLE())
/* The window class itself handles EnableMenuItems and both menu commands, FileSay and FileZap. */
IMAGE_CLASS(key_window, IMAGE_DEFINED(112, IMAGE_STR("KeyWindow"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(),
            IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("EnableMenuItems"), on_enable, 0)),
            IMAGE_MENU_HANDLERS(IMAGE_MENU_HANDLER(IMAGE_STR("FileSay"), on_say),
                                IMAGE_MENU_HANDLER(IMAGE_STR("FileZap"), on_zap)),
            IMAGE_VTABLE());
TRACED(key_button, 116, "KeyButton", 1, "Action", on_button);
TRACED(key_check, 128, "KeyCheck", 2, "Action", on_check);
TRACED(key_radio, 120, "KeyRadio", 3, "Action", on_radio);
TRACED(key_popup, 116, "KeyPopup", 4, "Change", on_popup);
TRACED(key_scroll, 116, "KeyScroll", 5, "ValueChanged", on_scroll);
TRACED(key_field, 136, "KeyField", 6, "TextChange", on_text);
TRACED(key_list, 332, "KeyList", 7, "Change", on_list);
TRACED(key_tabs, 120, "KeyTabs", 8, "Change", on_tabs);

/* The sixth value, which the MDI image describes as the MDI flag, is 0 here. */
#define KEY_SETTINGS(X) X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "Keyboard")
IMAGE_SETTINGS_ITEM(settings, KEY_SETTINGS);

/* One title, File, with the item Say whose command key is S and the item Zap
 * whose command key is Z (which nothing enables). */
#define NO_INDEX (-2147483647 - 1)
/* The first INT is the number of titles, and the INT 2 after the title's fields is the number of
   items under it. Each entry repeats the same field run, and the string after NO_INDEX holds the
   command key. NO_INDEX is written as -2147483647 - 1 because the literal 2147483648 does not fit
   in an int. */
#define KEY_MENU(X)                                                                                         \
    X(INT, 1)                                                                                               \
    X(INT, 0) X(STRING, "&File") X(STRING, "FileMenu") X(INT, NO_INDEX) X(STRING, " ") X(STRING, " ")      \
    X(STRING, " ") X(BOOL, 0) X(BOOL, 0) X(INT, -1)                                                         \
    X(INT, 2) X(INT, 0) X(STRING, "&Say") X(STRING, "FileSay") X(INT, NO_INDEX) X(STRING, "S") X(STRING, " ") \
    X(STRING, " ") X(BOOL, 0) X(BOOL, 0) X(INT, -1)                                                         \
    X(INT, 0) X(STRING, "&Zap") X(STRING, "FileZap") X(INT, NO_INDEX) X(STRING, "Z") X(STRING, " ")         \
    X(STRING, " ") X(BOOL, 0) X(BOOL, 0) X(INT, -1)
IMAGE_MENU_ITEM(menu_bar, KEY_MENU);

/* The nine references come first, keeping the positions that the super numbers point at, followed
   by KeyWindow and the eight Key classes. */
IMAGE_PROJECT(project,
              IMAGE_CLASSES(window_ref, push_ref, check_ref, radio_ref, popup_ref, scroll_ref, field_ref, list_ref,
                            tabs_ref, key_window, key_button, key_check, key_radio,
                            key_popup, key_scroll, key_field, key_list, key_tabs),
              IMAGE_ITEMS(&settings, &menu_bar));

void ImageMain(void) {
    RuntimeInit(project);
    /* The returned reference is dropped at once; main_window, filled through the slot, is what the
       fetches below use. */
    RuntimeUnlockObject(RuntimeCreateWindow(keyboard_main, &main_window));
    /* Rows are added before RuntimeRun, so the pop-up already holds red, green and blue, and the
       list alpha, beta and gamma, when input begins. */
    void* popup = RuntimeControlFetch(main_window, IMAGE_TEXT("Popup"));
    RuntimePopupAddRow(popup, IMAGE_TEXT("red"));
    RuntimePopupAddRow(popup, IMAGE_TEXT("green"));
    RuntimePopupAddRow(popup, IMAGE_TEXT("blue"));
    void* list = RuntimeControlFetch(main_window, IMAGE_TEXT("Names"));
    RuntimeListAddRow(list, IMAGE_TEXT("alpha"));
    RuntimeListAddRow(list, IMAGE_TEXT("beta"));
    RuntimeListAddRow(list, IMAGE_TEXT("gamma"));
    /* Marks in trace.log where setup ends, so the lines that follow come from user input. */
    lineTrace(&s_started);
    RuntimeRun();
}
