/* Two embedded plug-in files handed over before RuntimeInit: both are written
 * out and offered to the plug-in loader, which this runtime does not have. */
#include "startup_project.h"

IMAGE_PLUGIN_FILE(second_file, 0, "startup_e2e_b.dll", "");
IMAGE_PLUGIN_FILE(first_file, &second_file, "startup_e2e_a.dll", "MZ\x00\x01 plug-in bytes");
IMAGE_SETTINGS_ITEM(settings, STARTUP_SETTINGS);
IMAGE_PROJECT(project, IMAGE_CLASSES(), IMAGE_ITEMS(&settings));

void ImageMain(void) {
    Win32InstallPlugins(&first_file);
    RuntimeInit(project);
    CloseHandle_(out_open("initialised.txt"));
}
