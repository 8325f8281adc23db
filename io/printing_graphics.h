// Graphics objects of print jobs: the values the print dialog left (copies,
// page range) and moving on to the next page.
#pragma once

#include <cstdint>

#include "object/object.h"

namespace rt {

class PrinterPort;

// The printer port a Graphics draws on, or null when it is no print job's.
PrinterPort* printerPortOf(const ObjectInstance* graphics);

}  // namespace rt

extern "C" {
int32_t graphicsCopiesGetter(ObjectInstance* graphics, int32_t param);
int32_t graphicsFirstPageGetter(ObjectInstance* graphics, int32_t param);
int32_t graphicsLastPageGetter(ObjectInstance* graphics, int32_t param);
// Nothing for a Graphics that does not print.
void RuntimeGraphicsNextPage(ObjectInstance* graphics);
}
