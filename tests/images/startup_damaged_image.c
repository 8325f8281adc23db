/* A class descriptor whose event handler lies outside the code segment:
 * RuntimeInit must refuse it, and nothing after RuntimeInit may run. */
#include "startup_project.h"

IMAGE_CLASS(application_ref, IMAGE_REFERENCE(IMAGE_STR("Application")));
IMAGE_CLASS(app, IMAGE_DEFINED(28, IMAGE_STR("App"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY, IMAGE_IMPLEMENTS(),
            IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Open"), 0x10, 0)), IMAGE_MENU_HANDLERS(),
            IMAGE_VTABLE());
IMAGE_PROJECT(project, IMAGE_CLASSES(application_ref, app), IMAGE_ITEMS());

void ImageMain(void) {
    RuntimeInit(project);
    CloseHandle_(out_open("after.txt"));
}
