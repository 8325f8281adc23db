/* Menus and edit fields as a user meets them: typing into an edit field
 * raises "TextChange" (traced with lineTrace to trace.log), and choosing
 * File > Say, which the window's EnableMenuItems enables, runs the
 * window's menu handler. */
#include "image_io.h"
#include "image_project.h"

/* Window description handed to RuntimeCreateWindow in ImageMain. */
extern unsigned char menu_gui_main[];

/* Receives the created window through RuntimeCreateWindow's second argument. */
static void* main_window;

/* Must match both the item name in GUI_MENU and the key of the menu handler on gui_window.
   Otherwise the lookup in on_enable_items finds no Say item. */
IMAGE_STRING(say_name, "FileSay");
IMAGE_STRING(text_change, "TextChange");
IMAGE_STRING(said, "menu: FileSay");
IMAGE_STRING(opened, "run: started");

/* Looks the Say item up by name, enables it, then releases the reference that the lookup returned.
   File > Say becomes choosable only through this handler. */
static void on_enable_items(void* w) {
    void* item = RuntimeMenuReference(&say_name);
    RuntimeEnableMenu(item);
    RuntimeUnlockObject(item);
}
static int on_say(void* w) {
    lineTrace(&said);
    return 1;
}
/* Traces two lines for each edit: the fixed "TextChange" marker, then the field's current text.
   The text is released after tracing. */
static void on_text_change(void* field) {
    StringValue* text = editTextGetter(field, 0);
    lineTrace(&text_change);
    lineTrace(text);
    RuntimeUnlockString(text);
}

IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(edit_field_ref, IMAGE_REFERENCE(IMAGE_STR("EditField")));
IMAGE_CLASS(gui_window, IMAGE_DEFINED(112, IMAGE_STR("MenuGuiWindow"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(),
            IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("EnableMenuItems"), on_enable_items, 0)),
            IMAGE_MENU_HANDLERS(IMAGE_MENU_HANDLER(IMAGE_STR("FileSay"), on_say)), IMAGE_VTABLE());
/* The field's TextChange event is routed to on_text_change. */
IMAGE_CLASS(gui_field, IMAGE_DEFINED(136, IMAGE_STR("GuiField"), 1), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(),
            IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("TextChange"), on_text_change, 0)), IMAGE_MENU_HANDLERS(),
            IMAGE_VTABLE());

#define GUI_SETTINGS(X) X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "Menu GUI")
IMAGE_SETTINGS_ITEM(settings, GUI_SETTINGS);

/* One title, File, with the items Say and a separator. */
#define NO_INDEX (-2147483647 - 1)
#define MENU_ITEM_FIELDS(X, text, name)                                                                  \
    X(INT, 0) X(STRING, text) X(STRING, name) X(INT, NO_INDEX) X(STRING, "S") X(STRING, " ") X(STRING, " ") \
    X(BOOL, 0) X(BOOL, 0) X(INT, -1)
/* The leading 1 counts the titles and the 2 counts File's items. Each item is the ten fields of
   MENU_ITEM_FIELDS. */
#define GUI_MENU(X)                                                                                         \
    X(INT, 1)                                                                                               \
    X(INT, 0) X(STRING, "&File") X(STRING, "FileMenu") X(INT, NO_INDEX) X(STRING, " ") X(STRING, " ")      \
    X(STRING, " ") X(BOOL, 0) X(BOOL, 0) X(INT, -1)                                                         \
    X(INT, 2) MENU_ITEM_FIELDS(X, "&Say", "FileSay") MENU_ITEM_FIELDS(X, "-", "FileLine")
IMAGE_MENU_ITEM(menu_bar, GUI_MENU);

IMAGE_PROJECT(project, IMAGE_CLASSES(window_ref, edit_field_ref, gui_window, gui_field),
              IMAGE_ITEMS(&settings, &menu_bar));

/* RuntimeInit loads the project before any window is made. The returned window reference is
   released at once, since the pointer arrives through &main_window. "run: started" is traced once
   the window exists and before RuntimeRun takes over. */
void ImageMain(void) {
    RuntimeInit(project);
    RuntimeUnlockObject(RuntimeCreateWindow(menu_gui_main, &main_window));
    lineTrace(&opened);
    RuntimeRun();
}
