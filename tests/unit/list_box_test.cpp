// The list box on real panes: rows and cells, selection by entry points and
// by clicks sent to the list's window, columns, folders, sorting, and the
// text computations behind the drawing.
#include <windows.h>

#include <string>
#include <vector>

#include "library_raise_probe.h"
#include "object/string_value.h"
#include "ui/control_fields.h"
#include "ui/list_model.h"
#include "ui/deferred_updates.h"
#include "ui/list_pane.h"
#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"
#include "window_test_support.h"

using namespace wintest;
using rt::Str;

extern "C" {
// Entry points with C linkage, declared so the tests call them directly. Getters that take an
// unnamed int32_t are passed 0 in every call here.
void RuntimeCloseWindow(ObjectInstance* window);
void RuntimeListEmpty(ObjectInstance* list);
void RuntimeListAddRow(ObjectInstance* list, StringValue* text);
void RuntimeListAddParent(ObjectInstance* list, StringValue* text);
void RuntimeListInsertRow(ObjectInstance* list, int32_t index, StringValue* text);
void RuntimeRemoveRow(ObjectInstance* list, int32_t index);
StringValue* RuntimeGetRow(ObjectInstance* list, int32_t index);
void RuntimeSetRow(ObjectInstance* list, int32_t index, StringValue* text);
int32_t listCountGetter(ObjectInstance* list, int32_t);
int32_t listLastIndexGetter(ObjectInstance* list, int32_t);
int32_t listSelectionGetter(ObjectInstance* list, int32_t);
void listSelectionSetter(ObjectInstance* list, int32_t, int32_t index);
StringValue* listTextGetter(ObjectInstance* list, int32_t);
int32_t listSelCountGetter(ObjectInstance* list, int32_t);
int32_t listGetSelected(ObjectInstance* list, int32_t row);
void listSetSelected(ObjectInstance* list, int32_t row, int32_t on);
int32_t listColumnCountGetter(ObjectInstance* list, int32_t);
void listColumnCountSetter(ObjectInstance* list, int32_t, int32_t count);
int32_t listColumnTypeGetter(ObjectInstance* list, int32_t column);
void listColumnTypeSetter(ObjectInstance* list, int32_t column, int32_t type);
StringValue* listGetHeading(ObjectInstance* list, int32_t column);
StringValue* listGetCell(ObjectInstance* list, int32_t row, int32_t column);
void listSetCell(ObjectInstance* list, int32_t row, int32_t column, StringValue* text);
int32_t listGetCellBold(ObjectInstance* l, int32_t r, int32_t c);
void listSetCellBold(ObjectInstance* l, int32_t r, int32_t c, int32_t on);
int32_t listGetCellItalic(ObjectInstance* l, int32_t r, int32_t c);
int32_t listGetExpanded(ObjectInstance* list, int32_t row);
void listSetExpanded(ObjectInstance* list, int32_t row, int32_t on);
void listHeadingIndexSetter(ObjectInstance* list, int32_t, int32_t column);
}

namespace {

// The class number the window descriptions use for the list. SetUp maps it to the built-in Listbox
// class.
enum : int32_t { kListboxClass = 4 };
using Props = std::vector<std::pair<std::string, std::string>>;

// Builds a visible 400 by 300 window holding one list box with the given properties and fetches
// the list by name. It closes the window when the test ends.
struct ListWindow {
    ObjectInstance* window = nullptr;
    ObjectInstance* list = nullptr;
    explicit ListWindow(Props listProps) {
        // The name is appended so RuntimeControlFetch below can find the control. When window
        // creation fails, both pointers stay null.
        listProps.push_back({"Name", "List"});
        auto d = describeWindow({{"Width", "400"}, {"Height", "300"}, {"Visible", "True"}},
                                {{kListboxClass, listProps}});
        window = RuntimeCreateWindow(d.data(), nullptr);
        Str key("List");
        list = window ? RuntimeControlFetch(window, key.get()) : nullptr;
    }
    // The window is closed only when one was made, and its reference is unlocked afterwards.
    ~ListWindow() {
        if (window) RuntimeCloseWindow(window);
        rt::unlockObject(window);
    }
    // Returns the pane behind the control, or null when that pane is not a ListPane.
    rt::ListPane* pane() { return dynamic_cast<rt::ListPane*>(rt::controlPaneField(list)); }
    void add(std::initializer_list<const char*> rows) {
        for (const char* r : rows) {
            Str s(r);
            RuntimeListAddRow(list, s.get());
        }
    }
    // A click on the row's first column, as the window system delivers it.
    void click(int row, WPARAM keys = 0) {
        rt::ListPane* p = pane();
        // The y coordinate is in the list window's client coordinates. It is the rows area's
        // offset from the pane top, plus the rows since the first visible one times the row
        // height, plus half a row to hit the middle. With the first visible row 0 and a row height
        // of 16, row 2 lands 40 below the rows top.
        int y = p->RowsTop() - p->bounds.top + (row - p->firstVisible()) * p->RowHeight() + p->RowHeight() / 2;
        // An x of 30 falls inside the first column.
        LPARAM at = MAKELPARAM(30, y);
        // A button-down then a button-up makes a whole click. keys adds shift or control to both
        // messages.
        SendMessageA(p->hwnd, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
        SendMessageA(p->hwnd, WM_LBUTTONUP, keys, at);
    }
};

// The same adopt-and-copy helper as in the variant tests, releasing the returned string.
std::string text(StringValue* s) {
    Str owned = Str::adopt(s);
    return std::string(owned.view());
}

struct ListBoxTest : WindowTest {
    // Other suites set class tables of their own: ours is made for every test.
    void SetUp() override {
        {
            // The class table is rebuilt before each test, so the class numbers in the window
            // descriptions resolve to these built-in classes whatever an earlier suite left
            // behind.
            rt::resetClassTable(5);
            rt::setClassTableEntry(kWindowClass, rt::windowClass());
            rt::setClassTableEntry(kRectControlClass, rt::builtInClass("RectControl"));
            rt::setClassTableEntry(kCanvasClass, rt::builtInClass("Canvas"));
            rt::setClassTableEntry(kBinderClass, rt::builtInClass("Control"));
            rt::setClassTableEntry(kListboxClass, rt::builtInClass("Listbox"));
            ensureInterfaceTables();
        }
    }
};

TEST_F(ListBoxTest, RowsAndCellsRoundTrip) {
    ListWindow w({{"Left", "10"}, {"Top", "10"}, {"Width", "217"}, {"Height", "200"}, {"ColumnCount", "3"}});
    ASSERT_NE(w.pane(), nullptr);
    w.add({"a", "b", "c"});
    // The last index is the index of the row most recently added or inserted, not the count less
    // one: after an insert at 1 it reads 1.
    EXPECT_EQ(listLastIndexGetter(w.list, 0), 2);
    Str x("x");
    RuntimeListInsertRow(w.list, 1, x.get());
    EXPECT_EQ(listLastIndexGetter(w.list, 0), 1);
    RuntimeListInsertRow(w.list, 99, x.get());  // clamped: appended
    // The clamped insert lands at index 4, the end of the five rows.
    EXPECT_EQ(listLastIndexGetter(w.list, 0), 5 - 1);
    EXPECT_EQ(listCountGetter(w.list, 0), 5);
    std::vector<std::string> rows;
    for (int i = 0; i < 5; ++i) rows.push_back(text(RuntimeGetRow(w.list, i)));
    EXPECT_EQ(rows, (std::vector<std::string>{"a", "x", "b", "c", "x"}));

    Str z("zed"), y("why");
    listSetCell(w.list, 2, 2, z.get());
    // Setting the row after the cell shows that RuntimeSetRow replaces column 0 only, so column 2
    // keeps "zed".
    RuntimeSetRow(w.list, 2, y.get());
    EXPECT_EQ(text(listGetCell(w.list, 2, 2)), "zed");
    EXPECT_EQ(text(listGetCell(w.list, 2, 0)), "why");
    EXPECT_EQ(text(listGetCell(w.list, 2, 1)), "");  // never set

    // Column 5 lies beyond the three columns, yet its bold flag is still stored and read back.
    // Italic stays off, independent of bold.
    listSetCellBold(w.list, 1, 5, 1);
    EXPECT_EQ(listGetCellBold(w.list, 1, 5), 1);
    EXPECT_EQ(listGetCellItalic(w.list, 1, 5), 0);
    listSetCellBold(w.list, 1, 5, 0);
    EXPECT_EQ(listGetCellBold(w.list, 1, 5), 0);

    // Removing row 0 shifts the rest up, so the first "x" becomes row 0.
    RuntimeRemoveRow(w.list, 0);
    EXPECT_EQ(text(RuntimeGetRow(w.list, 0)), "x");
    EXPECT_EQ(listCountGetter(w.list, 0), 4);
    RuntimeListEmpty(w.list);
    EXPECT_EQ(listCountGetter(w.list, 0), 0);
}

TEST_F(ListBoxTest, SelectionByEntryPoints) {
    // SelectionType 1 allows several rows to be selected at once, which the count of 3 below
    // needs.
    ListWindow w({{"Width", "200"}, {"Height", "150"}, {"SelectionType", "1"}});
    w.add({"r0", "r1", "r2", "r3"});
    EXPECT_EQ(listSelectionGetter(w.list, 0), -1);
    // With nothing selected, the text getter returns null rather than an empty string.
    EXPECT_EQ(listTextGetter(w.list, 0), nullptr);
    listSelectionSetter(w.list, 0, 2);
    EXPECT_EQ(listSelectionGetter(w.list, 0), 2);
    EXPECT_EQ(text(listTextGetter(w.list, 0)), "r2");
    // Rows 3 and 1 join row 2 rather than replacing it.
    listSetSelected(w.list, 3, 1);
    listSetSelected(w.list, 1, 1);
    EXPECT_EQ(listSelCountGetter(w.list, 0), 3);
    EXPECT_EQ(listSelectionGetter(w.list, 0), 1);  // the smallest
    listSetSelected(w.list, 1, 0);
    EXPECT_EQ(listGetSelected(w.list, 1), 0);
    listSelectionSetter(w.list, 0, 9);  // out of range: nothing selected
    EXPECT_EQ(listSelCountGetter(w.list, 0), 0);
}

TEST_F(ListBoxTest, ClicksSelectRowsAndShiftExtendsFromTheAnchor) {
    struct Case {
        const char* selectionType;
        std::vector<int> expected;  // selected rows after clicking 2 then shift-clicking 5
    } cases[] = {{"1", {2, 3, 4, 5}}, {"0", {5}}};
    for (const Case& c : cases) {
        ListWindow w({{"Width", "200"}, {"Height", "200"}, {"SelectionType", c.selectionType}});
        w.add({"0", "1", "2", "3", "4", "5", "6"});
        // A plain click sets the anchor at row 2. In a multiple-selection list the shift-click
        // then selects rows 2 through 5, while a single-selection list keeps only row 5.
        w.click(2);
        EXPECT_EQ(listSelectionGetter(w.list, 0), 2);
        w.click(5, MK_SHIFT);
        std::vector<int> selected;
        for (int i = 0; i < 7; ++i)
            if (listGetSelected(w.list, i)) selected.push_back(i);
        EXPECT_EQ(selected, c.expected) << "SelectionType " << c.selectionType;
        // A click below the last row deselects everything.
        w.click(20);
        EXPECT_EQ(listSelCountGetter(w.list, 0), 0);
    }
}

TEST_F(ListBoxTest, ControlClickTogglesInAMultipleSelectionList) {
    ListWindow w({{"Width", "200"}, {"Height", "200"}, {"SelectionType", "1"}});
    w.add({"0", "1", "2"});
    // The click selects row 0, control-clicking row 2 adds it, and control-clicking row 0 again
    // removes it, leaving only row 2.
    w.click(0);
    w.click(2, MK_CONTROL);
    w.click(0, MK_CONTROL);
    EXPECT_EQ(listGetSelected(w.list, 0), 0);
    EXPECT_EQ(listGetSelected(w.list, 2), 1);
}

TEST_F(ListBoxTest, ColumnCountAndWidths) {
    // These expectations share out the pane width less 17: 217 gives 200, 417 gives 400, and 117
    // gives 100. "50" fixes the first column and splits the remaining 150 evenly. Percentages take
    // their share of 400, and an empty list splits evenly. A negative width becomes 0, and "500"
    // is cut to the 100 available, leaving 0 for the next column.
    struct Case {
        int paneWidth;
        const char* count;
        const char* widths;
        std::vector<int> expected;
    } cases[] = {
        {217, "3", "50", {50, 75, 75}},
        {217, "3", "50,*", {50, 0, 150}},
        {417, "3", "25%,25%", {100, 100, 200}},
        {117, "2", "", {50, 50}},
        {117, "2", "-5,10", {0, 100}},
        {117, "2", "500", {100, 0}},
    };
    for (const Case& c : cases) {
        ListWindow w({{"Width", std::to_string(c.paneWidth)}, {"Height", "100"}, {"ColumnCount", c.count},
                      {"ColumnWidths", c.widths}});
        std::vector<int> got;
        for (size_t i = 0; i < c.expected.size(); ++i)
            got.push_back(rt::objectField<int16_t>(w.list, rt::controlLayout::listbox::ComputedWidths + int(2 * i)));
        EXPECT_EQ(got, c.expected) << c.widths << " on " << c.paneWidth;
    }
    ListWindow w({{"Width", "200"}, {"Height", "100"}});
    // The count setter keeps the column count within 1 to 63: 100 and 64 read back as 63, 0 reads
    // back as 1, and 5 reads back as 5.
    for (auto [set, read] : {std::pair{100, 63}, {0, 1}, {64, 63}, {5, 5}}) {
        listColumnCountSetter(w.list, 0, set);
        EXPECT_EQ(listColumnCountGetter(w.list, 0), read) << set;
    }
}

TEST_F(ListBoxTest, CollapsingAFolderRemovesItsChildren) {
    ListWindow w({{"Width", "200"}, {"Height", "200"}, {"Hierarchical", "True"}});
    Str a("A"), b("B");
    RuntimeListAddParent(w.list, a.get());
    RuntimeListAddParent(w.list, b.get());
    // Folder 0 is expanded first, so the rows added next have an open folder to go into.
    listSetExpanded(w.list, 0, 1);
    EXPECT_EQ(listGetExpanded(w.list, 0), 1);
    // What an "ExpandRow" handler adds goes below the folder, one level deeper.
    rt::ListModel& m = w.pane()->model();
    // While expandingFolder names a row, added rows go under it one level deeper. It is set back
    // to -1 so later adds are ordinary rows again.
    m.expandingFolder = 0;
    w.add({"a1", "a2"});
    m.expandingFolder = -1;
    // a1 and a2 sit at rows 1 and 2, between A and B.
    EXPECT_EQ(text(RuntimeGetRow(w.list, 2)), "a2");
    EXPECT_EQ(m.row(1).depth, 1);
    EXPECT_EQ(text(RuntimeGetRow(w.list, 3)), "B");
    // Collapsing removes both child rows, so B moves back to row 1.
    listSetExpanded(w.list, 0, 0);
    EXPECT_EQ(listGetExpanded(w.list, 0), 0);
    EXPECT_EQ(listCountGetter(w.list, 0), 2);
    EXPECT_EQ(text(RuntimeGetRow(w.list, 1)), "B");
}

TEST_F(ListBoxTest, ArrowKeysCollapseAndExpandTheSelectedFolder) {
    ListWindow w({{"Width", "200"}, {"Height", "200"}, {"Hierarchical", "True"}});
    Str a("A");
    RuntimeListAddParent(w.list, a.get());
    w.add({"plain"});
    rt::ListPane* p = w.pane();
    listSelectionSetter(w.list, 0, 0);
    const int kLeft = 37, kRight = 39;
    // KeyDown returns whether the key was handled. Left on a collapsed folder and Right on an
    // expanded one change nothing and return false.
    EXPECT_FALSE(p->KeyDown(kLeft, 0, 0)) << "a collapsed folder cannot collapse";
    EXPECT_TRUE(p->KeyDown(kRight, 0, 0));
    EXPECT_EQ(listGetExpanded(w.list, 0), 1);
    EXPECT_FALSE(p->KeyDown(kRight, 0, 0));
    EXPECT_TRUE(p->KeyDown(kLeft, 0, 0));
    EXPECT_EQ(listGetExpanded(w.list, 0), 0);
    listSelectionSetter(w.list, 0, 1);
    EXPECT_FALSE(p->KeyDown(kRight, 0, 0)) << "a plain row is left alone";
}

TEST_F(ListBoxTest, SortingKeepsEachFolderWithItsChildren) {
    ListWindow w({{"Width", "200"}, {"Height", "200"}, {"Hierarchical", "True"}});
    Str c("c"), a("a");
    RuntimeListAddParent(w.list, c.get());
    listSetExpanded(w.list, 0, 1);
    rt::ListModel& m = w.pane()->model();
    m.expandingFolder = 0;
    // c2 and c1 are added as children of c, in that order.
    w.add({"c2", "c1"});
    m.expandingFolder = -1;
    RuntimeListAddParent(w.list, a.get());
    // With expandingFolder back at -1, "b" is added as an ordinary row, not as a child.
    w.add({"b"});
    listSelectionSetter(w.list, 0, 1);  // "c2" stays selected wherever it goes
    // Setting column 0 as the heading index sorts by that column. The top-level rows become a, b,
    // c, and c's children follow c in the order they were added.
    listHeadingIndexSetter(w.list, 0, 0);
    std::vector<std::string> rows;
    for (int i = 0; i < listCountGetter(w.list, 0); ++i) rows.push_back(text(RuntimeGetRow(w.list, i)));
    EXPECT_EQ(rows, (std::vector<std::string>{"a", "b", "c", "c2", "c1"}));
    // The selection follows row c2 from index 1 to index 3.
    EXPECT_EQ(listSelectionGetter(w.list, 0), 3);
}

TEST_F(ListBoxTest, EditableCellsOpenAnEditorThatReturnCommitsAndEscapeCancels) {
    struct Case {
        int key;
        const char* cell;
    } cases[] = {{13, "typed"}, {27, "before"}};
    for (const Case& c : cases) {
        ListWindow w({{"Width", "200"}, {"Height", "100"}});
        w.add({"before"});
        // Column type 3 makes column 0 editable, so the click below opens an editor instead of
        // only selecting.
        listColumnTypeSetter(w.list, 0, 3);
        w.click(0);
        rt::ListPane* p = w.pane();
        ASSERT_TRUE(p->editing());
        // The editor is an EDIT child of the list's window, and it must be gone after either key.
        HWND edit = FindWindowExA(p->hwnd, nullptr, "EDIT", nullptr);
        ASSERT_NE(edit, nullptr);
        SetWindowTextA(edit, "typed");
        EXPECT_TRUE(p->KeyDown(c.key, 0, 0));
        EXPECT_FALSE(p->editing());
        EXPECT_EQ(FindWindowExA(p->hwnd, nullptr, "EDIT", nullptr), nullptr);
        EXPECT_EQ(text(listGetCell(w.list, 0, 0)), c.cell) << c.key;
    }
}

TEST_F(ListBoxTest, PaintsEveryKindOfRow) {
    // Draws a heading, a folder, bold and long text, a column of type 2 and a scrolled view all at
    // once. The test passes if painting completes and leaves the selection alone.
    ListWindow w({{"Width", "300"}, {"Height", "120"}, {"Hierarchical", "True"}, {"HasHeading", "True"},
                  {"ColumnCount", "3"}, {"Bold", "True"}});
    Str folder("folder"), longText(std::string(60, 'w'));
    RuntimeListAddParent(w.list, folder.get());
    listSetExpanded(w.list, 0, 1);
    for (int i = 0; i < 20; ++i) w.add({"row"});
    listSetCell(w.list, 1, 1, longText.get());
    listSetCellBold(w.list, 1, 1, 1);
    listColumnTypeSetter(w.list, 2, 2);
    listSelectionSetter(w.list, 0, 19);  // scrolled into view
    rt::ListPane* p = w.pane();
    // Selecting row 19 in a list 120 high scrolls the view, so the first visible row is no longer
    // 0.
    EXPECT_GT(p->firstVisible(), 0);
    // RDW_UPDATENOW paints at once, and the deferred updates then run whatever the changes or the
    // painting queued.
    RedrawWindow(p->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    rt::runDeferredUpdates();
    EXPECT_EQ(listSelectionGetter(w.list, 0), 19);
}

TEST(ListTextTest, LongTextIsHalvedThenEndedWithDots) {
    auto measure = [](std::string_view s) { return int(s.size()) * 5; };  // 5 pixels a character
    // Text that is too long is first halved, then cut until it fits with the dots. For example,
    // "abcdefghij" in 30 pixels halves to "abcde...", 40 pixels and too wide, and is cut to
    // "abc...", which is 30.
    struct Case {
        std::string text;
        int width;
        std::string shown;
    } cases[] = {
        {"short", 100, "short"},
        {std::string(40, 'x'), 60, std::string(9, 'x') + "..."},   // 40 -> 20, then cut to fit
        {std::string(40, 'x'), 115, std::string(20, 'x') + "..."}, // 20 fits with the dots? no: 23*5 = 115
        {"abcdefghij", 30, "abc..."},
        {"abcdefghij", 10, ""},
    };
    for (const Case& c : cases) {
        std::string got = rt::shortenToFit(c.text, c.width, measure);
        // An empty expected text stands for the dots alone, which come back when not one character
        // fits, as with 10 pixels.
        if (c.shown.empty())
            EXPECT_EQ(got, "...") << c.text;
        else
            EXPECT_EQ(got, c.shown) << c.text << " in " << c.width;
    }
}

// The part of the list's window waiting to be repainted, in its client
// coordinates (empty when nothing is).
RECT pendingRepaint(HWND h) {
    RECT r{};
    // FALSE asks for the rectangle without erasing the background.
    GetUpdateRect(h, &r, FALSE);
    return r;
}

TEST_F(ListBoxTest, ASelectionChangeRepaintsOnlyTheRowsThatChanged) {
    ListWindow w({{"Width", "200"}, {"Height", "150"}});
    w.add({"r0", "r1", "r2", "r3", "r4", "r5"});
    rt::ListPane* p = w.pane();
    // Only a window on screen keeps an update region; shown without
    // activation, Wine does not wait for a window manager.
    ShowWindow(p->TopWindow()->hwnd, SW_SHOWNA);
    // The first selection is painted and then everything is marked valid, so the only region
    // pending afterwards is what the next change asks for.
    listSelectionSetter(w.list, 0, 1);
    UpdateWindow(p->hwnd);
    ValidateRect(p->hwnd, nullptr);
    listSelectionSetter(w.list, 0, 2);
    // Moving the selection from row 1 to row 2 invalidates exactly those two rows, from rowsTop
    // plus one row height to rowsTop plus three.
    RECT r = pendingRepaint(p->hwnd);
    int rowsTop = p->RowsTop() - p->bounds.top;
    EXPECT_EQ(r.top, rowsTop + 1 * p->RowHeight()) << "from row 1";
    EXPECT_EQ(r.bottom, rowsTop + 3 * p->RowHeight()) << "to row 2";
    ValidateRect(p->hwnd, nullptr);
    listSelectionSetter(w.list, 0, 2);  // no change: nothing to repaint
    r = pendingRepaint(p->hwnd);
    EXPECT_TRUE(IsRectEmpty(&r));
}

TEST_F(ListBoxTest, KeysAndTheWheelMoveTheSelectionAndScroll) {
    ListWindow w({{"Width", "200"}, {"Height", "80"}});
    for (int i = 0; i < 30; ++i) w.add({"row"});
    rt::ListPane* p = w.pane();
    const int kHome = 1, kEnd = 4, kPageUp = 11, kPageDown = 12, kUp = 30, kDown = 31;
    // page is the number of rows that fit. The asserts keep it between 2 and 29, so paging and End
    // have room to move in 30 rows.
    int page = p->VisibleRows();
    ASSERT_GT(page, 1);
    ASSERT_LT(page, 30);
    EXPECT_TRUE(p->KeyDown(kDown, 0, 0));
    EXPECT_EQ(listSelectionGetter(w.list, 0), 0) << "Down with nothing selected takes the first row";
    EXPECT_TRUE(p->KeyDown(kDown, 0, 0));
    EXPECT_EQ(listSelectionGetter(w.list, 0), 1);
    EXPECT_TRUE(p->KeyDown(kUp, 0, 0));
    EXPECT_EQ(listSelectionGetter(w.list, 0), 0);
    EXPECT_TRUE(p->KeyDown(kPageDown, 0, 0));
    // PageDown moves the first visible row by one page, while End shows the last page, which
    // starts at 30 - page.
    EXPECT_EQ(p->firstVisible(), page);
    EXPECT_TRUE(p->KeyDown(kPageUp, 0, 0));
    EXPECT_EQ(p->firstVisible(), 0);
    EXPECT_TRUE(p->KeyDown(kEnd, 0, 0));
    EXPECT_EQ(p->firstVisible(), 30 - page);
    EXPECT_TRUE(p->KeyDown(kHome, 0, 0));
    EXPECT_EQ(p->firstVisible(), 0);
    // Up at the first row stays there; the selection follows into view.
    EXPECT_TRUE(p->KeyDown(kUp, 0, 0));
    EXPECT_EQ(listSelectionGetter(w.list, 0), 0);
    for (int i = 0; i < page + 2; ++i) p->KeyDown(kDown, 0, 0);
    // After page + 2 Down presses from row 0, row page + 2 is selected. It is shown as the last
    // visible row, so the first visible row is (page + 2) - page + 1 = 3.
    EXPECT_EQ(listSelectionGetter(w.list, 0), page + 2);
    EXPECT_EQ(p->firstVisible(), 3) << "the selected row is brought into view";
    // The wheel: one notch down scrolls three rows, up comes back.
    SendMessageA(p->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), 0);
    // One notch of -WHEEL_DELTA moves the first visible row from 3 to 6.
    EXPECT_EQ(p->firstVisible(), 6);
    // Two notches up would go back six rows, which brings the view to row 0.
    SendMessageA(p->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(2 * WHEEL_DELTA)), 0);
    EXPECT_EQ(p->firstVisible(), 0);
}

TEST_F(ListBoxTest, IndexesOutsideTheListRaiseOutOfBounds) {
    ListWindow w({{"Width", "200"}, {"Height", "100"}});
    w.add({"only"});
    ObjectInstance* list = w.list;
    // The probe reports whether the call raised the named built-in exception.
    libtest::RaiseProbe probe;
    using rt::BuiltinException;
    // Row 1 is past the only row. Row -1, column 64 and row 7 are likewise outside the list, while
    // column 63 is the last valid cell column.
    EXPECT_TRUE(probe.raises(BuiltinException::OutOfBounds, [list] { rt::unlockObject(reinterpret_cast<ObjectInstance*>(RuntimeGetRow(list, 1))); }));
    EXPECT_TRUE(probe.raises(BuiltinException::OutOfBounds, [list] { RuntimeRemoveRow(list, -1); }));
    EXPECT_TRUE(probe.raises(BuiltinException::OutOfBounds, [list] { listSetCell(list, 0, 64, nullptr); }));
    EXPECT_TRUE(probe.raises(BuiltinException::OutOfBounds, [list] { listGetSelected(list, 7); }));
    EXPECT_FALSE(probe.raises(BuiltinException::OutOfBounds, [list] { listSetCell(list, 0, 63, nullptr); }));
    // Column types and headings ignore columns outside 0..63.
    listColumnTypeSetter(list, 64, 3);
    EXPECT_EQ(listColumnTypeGetter(list, 64), 0);
    listColumnTypeSetter(list, 63, 3);
    EXPECT_EQ(listColumnTypeGetter(list, 63), 3);
    EXPECT_EQ(listGetHeading(list, 64), nullptr);
    // A heading that was never set defaults to "Field" followed by the column number counted from
    // 1.
    EXPECT_EQ(text(listGetHeading(list, 0)), "Field1");
    EXPECT_EQ(text(listGetHeading(list, 63)), "Field64");
}

}  // namespace
