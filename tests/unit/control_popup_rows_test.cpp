// How a popup's InitialValue and a tab panel's TabDefinition become rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/popup_menu.h"

namespace {

// Checks that rt::splitRows cuts text into rows at carriage returns. Empty text gives no rows, a
// trailing return adds no empty row, consecutive returns give an empty row, and a line feed stays
// inside its row.
TEST(ControlPopupRowsTest, SplitsAtCarriageReturns) {
    struct Case {
        std::string text;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"", {}},
        {"a\rb\r", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"\r", {""}},
        {"a\r\rb", {"a", "", "b"}},
        {"one\ntwo", {"one\ntwo"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (std::string_view r : rt::splitRows(c.text)) got.emplace_back(r);
        EXPECT_EQ(got, c.rows) << "text: " << c.text;
    }
}

}  // namespace
