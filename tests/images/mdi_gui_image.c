/* MDI mode: a frame with two child windows and one menu, File, whose items
 * are enabled by the application (App), by child one (One) and by child two
 * (Two). Each enabler and each menu handler traces what ran; the child that
 * is active decides which child items are enabled and which child handles
 * them, and the application's item works whichever child is active. */
#include "image.h"
#include "image_project.h"

extern unsigned char mdi_one[];
extern unsigned char mdi_two[];

static void* one_window;
static void* two_window;

IMAGE_STRING(s_app_item, "FileApp");
IMAGE_STRING(s_one_item, "FileOne");
IMAGE_STRING(s_two_item, "FileTwo");
IMAGE_STRING(s_started, "run: started");

static void enable(StringValue* name, StringValue* traced) {
    void* item = RuntimeMenuReference(name);
    RuntimeEnableMenu(item);
    RuntimeUnlockObject(item);
    lineTrace(traced);
}
static void app_enable(void* app) { enable(&s_app_item, IMAGE_TEXT("enable: App")); }
static void one_enable(void* w) { enable(&s_one_item, IMAGE_TEXT("enable: One")); }
static void two_enable(void* w) { enable(&s_two_item, IMAGE_TEXT("enable: Two")); }
static int app_command(void* app) { lineTrace(IMAGE_TEXT("command: FileApp by App")); return 1; }
static int one_command(void* w) { lineTrace(IMAGE_TEXT("command: FileOne by One")); return 1; }
static int two_command(void* w) { lineTrace(IMAGE_TEXT("command: FileTwo by Two")); return 1; }
static void one_activate(void* w) { lineTrace(IMAGE_TEXT("activate: One")); }
static void two_activate(void* w) { lineTrace(IMAGE_TEXT("activate: Two")); }

IMAGE_CLASS(application_ref, IMAGE_REFERENCE(IMAGE_STR("Application")));
IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(mdi_app, IMAGE_DEFINED(28, IMAGE_STR("MdiApp"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY, IMAGE_IMPLEMENTS(),
            IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("EnableMenuItems"), app_enable, 0)),
            IMAGE_MENU_HANDLERS(IMAGE_MENU_HANDLER(IMAGE_STR("FileApp"), app_command)), IMAGE_VTABLE());
IMAGE_CLASS(child_one, IMAGE_DEFINED(112, IMAGE_STR("ChildOne"), 1), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(),
            IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("EnableMenuItems"), one_enable, 0),
                           IMAGE_HANDLER(IMAGE_STR("Activate"), one_activate, 0)),
            IMAGE_MENU_HANDLERS(IMAGE_MENU_HANDLER(IMAGE_STR("FileOne"), one_command)), IMAGE_VTABLE());
IMAGE_CLASS(child_two, IMAGE_DEFINED(112, IMAGE_STR("ChildTwo"), 1), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(),
            IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("EnableMenuItems"), two_enable, 0),
                           IMAGE_HANDLER(IMAGE_STR("Activate"), two_activate, 0)),
            IMAGE_MENU_HANDLERS(IMAGE_MENU_HANDLER(IMAGE_STR("FileTwo"), two_command)), IMAGE_VTABLE());

/* The MDI flag is the sixth setting. */
#define MDI_SETTINGS(X) X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 1) X(STRING, "MdiFrame")
IMAGE_SETTINGS_ITEM(settings, MDI_SETTINGS);

/* One title, File, with the items App, One and Two. */
#define NO_INDEX (-2147483647 - 1)
#define MENU_ITEM_FIELDS(X, text, name)                                                                  \
    X(INT, 0) X(STRING, text) X(STRING, name) X(INT, NO_INDEX) X(STRING, " ") X(STRING, " ") X(STRING, " ") \
    X(BOOL, 0) X(BOOL, 0) X(INT, -1)
#define MDI_MENU(X)                                                                                         \
    X(INT, 1)                                                                                               \
    X(INT, 0) X(STRING, "&File") X(STRING, "FileMenu") X(INT, NO_INDEX) X(STRING, " ") X(STRING, " ")      \
    X(STRING, " ") X(BOOL, 0) X(BOOL, 0) X(INT, -1)                                                         \
    X(INT, 3) MENU_ITEM_FIELDS(X, "&App", "FileApp") MENU_ITEM_FIELDS(X, "&One", "FileOne")                \
    MENU_ITEM_FIELDS(X, "&Two", "FileTwo")
IMAGE_MENU_ITEM(menu_bar, MDI_MENU);

IMAGE_PROJECT(project, IMAGE_CLASSES(application_ref, window_ref, mdi_app, child_one, child_two),
              IMAGE_ITEMS(&settings, &menu_bar));

void ImageMain(void) {
    RuntimeInit(project);
    RuntimeUnlockObject(RuntimeCreateWindow(mdi_one, &one_window));
    RuntimeUnlockObject(RuntimeCreateWindow(mdi_two, &two_window));
    lineTrace(&s_started);
    RuntimeRun();
}
