// How EditField.styledTextPrinter lays the text out in lines: measured here
// with ten units a character and a width of fifty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/edit_field_printing.h"

namespace {

std::vector<std::string> lines(std::string_view text) {
    auto measure = [](std::string_view s) { return static_cast<int>(s.size()) * 10; };
    std::vector<std::string> out;
    for (std::string_view l : rt::printedLines(text, 50, measure)) out.emplace_back(l);
    return out;
}

TEST(EditFieldPrintingTest, TextBreaksIntoLinesOfWholeWordsAndParagraphs) {
    using L = std::vector<std::string>;
    struct Case { const char* text; L expected; };
    const Case cases[] = {
        {"", L{}},
        {"abc", L{"abc"}},
        {"ab cd ef", L{"ab cd", "ef"}},
        {"abc   def", L{"abc", "def"}},
        {"abcdefghijkl", L{"abcde", "fghij", "kl"}},
        {"one\rtwo", L{"one", "two"}},
        {"one\r\ntwo\r", L{"one", "two"}},
        {"one\r\rtwo", L{"one", "", "two"}},
        {"a bc defghijk", L{"a bc", "defgh", "ijk"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines(c.text), c.expected) << c.text;
}

}  // namespace
