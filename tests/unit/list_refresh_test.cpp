// Lists changed many rows at a time: the list box's scroll bar and repaint,
// and the pop-up menu's redrawing, are brought up to date once, when the
// event loop comes round (or, for the scroll bar, at the next paint), and
// then agree with the rows.
#include <windows.h>

#include <algorithm>
#include <string>

#include "object/string_value.h"
#include "ui/deferred_updates.h"
#include "ui/list_pane.h"
#include "ui/popup_menu.h"
#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"
#include "window_test_support.h"

using namespace wintest;
using rt::Str;

extern "C" {
void RuntimeCloseWindow(ObjectInstance* window);
void RuntimeListEmpty(ObjectInstance* list);
void RuntimeListAddRow(ObjectInstance* list, StringValue* text);
void RuntimeListInsertRow(ObjectInstance* list, int32_t index, StringValue* text);
void RuntimeRemoveRow(ObjectInstance* list, int32_t index);
int32_t listCountGetter(ObjectInstance* list, int32_t);
}

namespace {

enum : int32_t { kListboxClass = 4, kPopupClass = 5 };

struct RefreshWindow {
    ObjectInstance* window = nullptr;
    ObjectInstance* list = nullptr;
    ObjectInstance* popup = nullptr;        // shown
    ObjectInstance* hiddenPopup = nullptr;  // Visible False
    RefreshWindow() {
        auto d = describeWindow({{"Width", "400"}, {"Height", "300"}, {"Visible", "True"}},
                                {{kListboxClass, {{"Name", "List"}, {"Left", "10"}, {"Top", "10"}, {"Width", "200"},
                                                  {"Height", "200"}}},
                                 {kPopupClass, {{"Name", "Popup"}, {"Left", "220"}, {"Top", "10"}, {"Width", "120"},
                                                {"Height", "24"}}},
                                 {kPopupClass, {{"Name", "Hidden"}, {"Left", "220"}, {"Top", "50"}, {"Width", "120"},
                                                {"Height", "24"}, {"Visible", "False"}}}});
        window = RuntimeCreateWindow(d.data(), nullptr);
        Str listName("List"), popupName("Popup"), hiddenName("Hidden");
        list = window ? RuntimeControlFetch(window, listName.get()) : nullptr;
        popup = window ? RuntimeControlFetch(window, popupName.get()) : nullptr;
        hiddenPopup = window ? RuntimeControlFetch(window, hiddenName.get()) : nullptr;
        // Visible as far as painting goes (the style alone: mapping a window
        // on the display costs a wait for a window manager when it closes).
        if (rt::ListPane* p = pane()) {
            HWND top = GetAncestor(p->hwnd, GA_ROOT);
            SetWindowLongA(top, GWL_STYLE, GetWindowLongA(top, GWL_STYLE) | WS_VISIBLE);
        }
        rt::runDeferredUpdates();  // what creation owes
    }
    ~RefreshWindow() {
        rt::runDeferredUpdates();
        if (rt::ListPane* p = pane()) {
            HWND top = GetAncestor(p->hwnd, GA_ROOT);
            SetWindowLongA(top, GWL_STYLE, GetWindowLongA(top, GWL_STYLE) & ~WS_VISIBLE);
        }
        if (window) RuntimeCloseWindow(window);
        rt::unlockObject(window);
    }
    rt::ListPane* pane() { return dynamic_cast<rt::ListPane*>(rt::controlPaneField(list)); }
    SCROLLINFO scrollInfo() {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        GetScrollInfo(FindWindowExA(pane()->hwnd, nullptr, "SCROLLBAR", nullptr), SB_CTL, &si);
        return si;
    }
    void addRows(int n) {
        for (int i = 0; i < n; ++i) {
            Str s("row " + std::to_string(i));
            RuntimeListAddRow(list, s.get());
        }
    }
};

struct ListRefreshTest : WindowTest {
    void SetUp() override {
        rt::resetClassTable(6);
        rt::setClassTableEntry(kWindowClass, rt::windowClass());
        rt::setClassTableEntry(kRectControlClass, rt::builtInClass("RectControl"));
        rt::setClassTableEntry(kCanvasClass, rt::builtInClass("Canvas"));
        rt::setClassTableEntry(kBinderClass, rt::builtInClass("Control"));
        rt::setClassTableEntry(kListboxClass, rt::builtInClass("Listbox"));
        rt::setClassTableEntry(kPopupClass, rt::builtInClass("PopupMenu"));
        ensureInterfaceTables();
    }
};

// Each change of the rows, from an empty list: the scroll bar's range and page
// and the first visible row agree with the rows once the loop came round, and
// the rows area is due for painting.
TEST_F(ListRefreshTest, TheScrollBarAndThePaintFollowEachKindOfChange) {
    struct Case {
        const char* what;
        void (*change)(RefreshWindow&);
        int rows;
    } cases[] = {
        {"add", [](RefreshWindow& w) { w.addRows(5000); }, 5000},
        {"insert", [](RefreshWindow& w) {
             for (int i = 0; i < 300; ++i) {
                 Str s("x");
                 RuntimeListInsertRow(w.list, 0, s.get());
             }
         }, 300},
        {"remove", [](RefreshWindow& w) {
             w.addRows(400);
             for (int i = 0; i < 390; ++i) RuntimeRemoveRow(w.list, 0);
         }, 10},
        {"empty", [](RefreshWindow& w) {
             w.addRows(400);
             RuntimeListEmpty(w.list);
         }, 0},
    };
    RefreshWindow w;
    ASSERT_NE(w.pane(), nullptr);
    for (const Case& c : cases) {
        RuntimeListEmpty(w.list);
        rt::runDeferredUpdates();
        ValidateRect(w.pane()->hwnd, nullptr);
        c.change(w);
        rt::runDeferredUpdates();
        EXPECT_EQ(listCountGetter(w.list, 0), c.rows) << c.what;
        SCROLLINFO si = w.scrollInfo();
        EXPECT_EQ(si.nMax, std::max(c.rows - 1, 0)) << c.what;
        // Windows clamps the page to the range.
        EXPECT_EQ(int(si.nPage), std::min(w.pane()->VisibleRows(), std::max(c.rows, 1))) << c.what;
        EXPECT_EQ(si.nPos, w.pane()->firstVisible()) << c.what;
        RECT due{};
        EXPECT_TRUE(GetUpdateRect(w.pane()->hwnd, &due, FALSE)) << c.what;
        EXPECT_GT(due.bottom - due.top, w.pane()->RowHeight()) << c.what;
    }
}

// A paint before the loop comes round brings the scroll bar along; rows
// removed from under the scroll position move it at once.
TEST_F(ListRefreshTest, APaintBeforeTheLoopAndAShrinkingListKeepTheScrollBarRight) {
    RefreshWindow w;
    ASSERT_NE(w.pane(), nullptr);
    w.addRows(1000);
    RedrawWindow(w.pane()->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(w.scrollInfo().nMax, 999);
    rt::runDeferredUpdates();
    w.pane()->ScrollTo(990);
    int scrolled = w.pane()->firstVisible();
    EXPECT_GT(scrolled, 900);
    for (int i = 0; i < 995; ++i) RuntimeRemoveRow(w.list, 0);
    EXPECT_EQ(w.pane()->firstVisible(), 0);
    rt::runDeferredUpdates();
    SCROLLINFO si = w.scrollInfo();
    EXPECT_EQ(si.nMax, 4);
    EXPECT_EQ(si.nPos, 0);
}

// A pop-up menu changed in many rows holds them all afterwards, is due for
// painting when shown, and keeps the visibility the application gave it.
TEST_F(ListRefreshTest, APopupMenuChangedInOneGoShowsItsRowsAndKeepsItsVisibility) {
    RefreshWindow w;
    for (ObjectInstance* popup : {w.popup, w.hiddenPopup}) {
        bool visible = popup == w.popup;
        auto* p = dynamic_cast<rt::PopupMenuPane*>(rt::controlPaneField(popup));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 2000; ++i) {
            Str s("choice " + std::to_string(i));
            RuntimePopupAddRow(popup, s.get());
        }
        Str changed("changed");
        RuntimePopupSetRow(popup, 5, changed.get());
        RuntimePopupRemoveRow(popup, 0);
        rt::runDeferredUpdates();
        EXPECT_EQ(RuntimePopupCountGetter(popup, 0), 1999) << visible;
        Str row = Str::adopt(RuntimePopupGetRow(popup, 4));
        EXPECT_EQ(row.view(), "changed") << visible;
        EXPECT_EQ(bool(GetWindowLongA(p->hwnd, GWL_STYLE) & WS_VISIBLE), visible);
        RECT due{};
        EXPECT_EQ(bool(GetUpdateRect(p->hwnd, &due, FALSE)), visible);
        RuntimePopupSelectionSetter(popup, 0, 1998);
        Str last = Str::adopt(popupTextGetter(popup, 0));
        EXPECT_EQ(last.view(), "choice 1999") << visible;
    }
}

}  // namespace
