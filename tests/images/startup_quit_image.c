/* ApplicationQuit from the Open handler: Close runs, then the EndException
 * ends the program without a message; nothing after the call runs. */
#include "startup_project.h"

static HANDLE_ out;
static void on_open(void* app) {
    out_line(out, "Open", "quitting");
    ApplicationQuit();
    out_line(out, "after ApplicationQuit", "still running");
}
static void on_close(void* app) { out_line(out, "Close", class_name_of(app)); }

IMAGE_CLASS(application_ref, IMAGE_REFERENCE(IMAGE_STR("Application")));
IMAGE_CLASS(app, IMAGE_DEFINED(28, IMAGE_STR("QuitApp"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY, IMAGE_IMPLEMENTS(),
            IMAGE_METHODS(),
            IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Open"), on_open, 0), IMAGE_HANDLER(IMAGE_STR("Close"), on_close, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
IMAGE_SETTINGS_ITEM(settings, STARTUP_SETTINGS);
IMAGE_PROJECT(project, IMAGE_CLASSES(application_ref, app), IMAGE_ITEMS(&settings));

void ImageMain(void) {
    out = out_open("result.txt");
    RuntimeInit(project);
    out_line(out, "after RuntimeInit", "still running");
    CloseHandle_(out);
}
