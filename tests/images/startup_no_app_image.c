/* No application class: a class with an Open handler that does not inherit
 * from Application must not be taken for one. */
#include "startup_project.h"

static HANDLE_ out;
static void open_helper(void* object) { out_line(out, "Open", "Helper"); }

IMAGE_CLASS(helper, IMAGE_DEFINED(24, IMAGE_STR("Helper"), IMAGE_NO_SUPERCLASS), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Open"), open_helper, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
IMAGE_SETTINGS_ITEM(settings, STARTUP_SETTINGS);
IMAGE_PROJECT(project, IMAGE_CLASSES(helper), IMAGE_ITEMS(&settings));

void ImageMain(void) {
    out = out_open("result.txt");
    RuntimeInit(project);
    void* app = getAppObject();
    out_line(out, "application", class_name_of(app));
    RuntimeUnlockObject(app);
    CloseHandle_(out);
}
