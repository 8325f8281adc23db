/* Short forms for the test images' own classes: DEFINED(name, size, class
 * name, superclass index, handlers...) with handlers written H(event, routine);
 * no hooks, methods, menu handlers or virtual table. */
#ifndef TEST_DEFINED_CLASS_H
#define TEST_DEFINED_CLASS_H

#include "image_project.h"

#define H(event, handler) IMAGE_HANDLER(IMAGE_STR(event), handler, 0)
#define DEFINED(name, size, cls_name, super, ...)                                                        \
    IMAGE_CLASS(name, IMAGE_DEFINED(size, IMAGE_STR(cls_name), super), IMAGE_NO_HOOKS, IMAGE_ORDINARY,     \
                IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(__VA_ARGS__), IMAGE_MENU_HANDLERS(), \
                IMAGE_VTABLE())

#endif
