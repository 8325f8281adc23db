/* Two application classes (the later one's Open runs), a plain class with a
 * project object, a null item, a plain item; then lineTrace and RuntimeRun
 * without any window. Writes what it saw to "result.txt". */
#include "startup_project.h"

static HANDLE_ out;
static void* holder; /* the project object of item 3 lands here */

static void open_first(void* app) { out_line(out, "Open", "FirstApp"); }
static void open_second(void* app) {
    out_line(out, "Open", "SecondApp");
    out_line(out, "Open receives", class_name_of(app));
}

IMAGE_CLASS(application_ref, IMAGE_REFERENCE(IMAGE_STR("Application")));
IMAGE_CLASS(first_app, IMAGE_DEFINED(28, IMAGE_STR("FirstApp"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Open"), open_first, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
IMAGE_CLASS(second_app, IMAGE_DEFINED(28, IMAGE_STR("SecondApp"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Open"), open_second, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
IMAGE_CLASS(thing, IMAGE_DEFINED(24, IMAGE_STR("Thing"), IMAGE_NO_SUPERCLASS), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(), IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());

IMAGE_SETTINGS_ITEM(settings, STARTUP_SETTINGS);
IMAGE_ITEM_OBJECT(thing_item, 3, holder);
IMAGE_ITEM_VALUE(plain_item, 7, 99);
IMAGE_PROJECT(project, IMAGE_CLASSES(application_ref, first_app, second_app, thing),
              IMAGE_ITEMS(&settings, 0, thing_item, plain_item));

void ImageMain(void) {
    out = out_open("result.txt");
    RuntimeInit(project);

    void* app = getAppObject();
    out_line(out, "application", class_name_of(app));
    RuntimeUnlockObject(app);
    out_line(out, "item 3 variable", holder ? class_name_of(holder) : "nil");
    void* empty = RuntimeProjectObject(2);
    out_line(out, "null item", empty ? "object" : "nil");
    void* plain = RuntimeProjectObject(4);
    out_text(out, "plain item value: ");
    out_int(out, plain ? ((int*)plain)[4] : -1);
    out_text(out, "\n");
    RuntimeUnlockObject(plain);

    lineTrace(IMAGE_TEXT("first"));
    lineTrace(IMAGE_TEXT("second"));
    RuntimeRun(); /* no window: one turn, then back here */
    out_line(out, "RuntimeRun", "returned");
    CloseHandle_(out);
}
