// EditField.styledTextPrinter: shows the print dialog and, once the user
// confirms it, prints the field's text on the chosen printer, word-wrapped to
// the page width, a new page whenever the next line does not fit. A styled
// (RichEdit) field prints with its fonts, sizes, styles and colours; a plain
// one in the printer's font. Cancelled, without a printer, or for a nil
// field, nothing happens.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "object/object.h"

namespace rt {

// The printed lines of text at a width, measured by measure: paragraphs end
// at carriage returns (a line feed after one is skipped), an empty paragraph
// is an empty line, lines break after the last whole word that fits, and a
// word wider than the width is cut where it stops fitting (at least one
// character a line). Spaces at a break are dropped.
std::vector<std::string_view> printedLines(std::string_view text, int width,
                                           const std::function<int(std::string_view)>& measure);

}  // namespace rt

extern "C" void editStyledTextPrinter(ObjectInstance* field);
