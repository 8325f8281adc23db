#pragma once
// The text form of a window description and its compiled (packed) form.
//
//   # comment
//   window CLASS                 the window's class-table index
//   Title = Hello world          properties: NAME = VALUE (to the line end,
//   Width = "  padded  "         trimmed; double quotes keep spaces, \" and \\,
//   Tabs = "One\rTwo"            and \r, \n, \t stand for those characters)
//   control CLASS                a control; its properties follow
//   Name = OK
//   binding SRC DST BINDER [SRC_SELECTOR [DST_SELECTOR]]
//                                controls by 0-based position; the part names
//                                are written empty
//
// Compiled: a 32-bit little-endian length, then packed integers and strings.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace imagetool {

struct DescribedControl {
    int32_t classIndex = 0;
    std::vector<std::pair<std::string, std::string>> properties;
};
struct DescribedBinding {
    int32_t source = 0, destination = 0, binderClass = 0;
    std::string sourceSelector, destinationSelector;
};
struct WindowText {
    int32_t classIndex = 0;
    std::vector<std::pair<std::string, std::string>> properties;
    std::vector<DescribedControl> controls;
    std::vector<DescribedBinding> bindings;
};

// Throws imagetool::Error naming the line on malformed text.
WindowText parseWindowText(const std::string& text);

void appendPackedInteger(std::vector<uint8_t>& out, int32_t value);
void appendPackedString(std::vector<uint8_t>& out, const std::string& text);
// The length word followed by the packed description.
std::vector<uint8_t> compileWindow(const WindowText& window);
// A C source defining `unsigned char SYMBOL[]` with those bytes.
std::string windowAsCSource(const std::string& symbol, const std::vector<uint8_t>& bytes);

}  // namespace imagetool
