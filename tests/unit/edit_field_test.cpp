// Edit fields on real Win32 "EDIT" and RichEdit controls: the control a
// field gets, its events, selection, character styles and the edit menu
// commands.
#include <windows.h>

#include <richedit.h>

#include <cstdio>

#include "io/folder_item.h"
#include "menu_test_support.h"
#include "ui/edit_field_pane.h"
#include "ui/menu_commands.h"
#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"

using namespace menutest;
using rt::Str;
using Props = std::vector<std::pair<std::string, std::string>>;

extern "C" {
// Runtime routines the tests call directly. Every property getter and setter here takes the field
// plus an extra int32_t, and each call in this file passes 0 for it.
void FolderItemOpenStyledEditField(ObjectInstance*, ObjectInstance*);
void FolderItemSaveStyledEditField(ObjectInstance*, ObjectInstance*);
StringValue* editTextGetter(ObjectInstance*, int32_t);
void editTextSetter(ObjectInstance*, int32_t, StringValue*);
int32_t editSelStartGetter(ObjectInstance*, int32_t);
void editSelStartSetter(ObjectInstance*, int32_t, int32_t);
int32_t editSelLengthGetter(ObjectInstance*, int32_t);
void editSelLengthSetter(ObjectInstance*, int32_t, int32_t);
StringValue* editSelTextGetter(ObjectInstance*, int32_t);
void editSelTextSetter(ObjectInstance*, int32_t, StringValue*);
int32_t editSelBoldGetter(ObjectInstance*, int32_t);
void editSelBoldSetter(ObjectInstance*, int32_t, int32_t);
int32_t editSelOutlineGetter(ObjectInstance*, int32_t);
void editSelOutlineSetter(ObjectInstance*, int32_t, int32_t);
int32_t editSelTextSizeGetter(ObjectInstance*, int32_t);
void editSelTextSizeSetter(ObjectInstance*, int32_t, int32_t);
int32_t editSelTextColorGetter(ObjectInstance*, int32_t);
void editSelTextColorSetter(ObjectInstance*, int32_t, int32_t);
StringValue* editSelTextFontGetter(ObjectInstance*, int32_t);
void editSelTextFontSetter(ObjectInstance*, int32_t, StringValue*);
void editToggleSelectionBold(ObjectInstance*);
void RuntimeCloseWindow(ObjectInstance* window);
}

namespace {

// Wraps the returned StringValue with Str::adopt and copies its bytes into a std::string before
// the Str goes out of scope, so callers keep only the copy.
std::string text(StringValue* s) {
    Str owned = Str::adopt(s);
    return std::string(owned.view());
}

// Appends to the shared eventLog and returns 0. Returning 0 lets the field go on as usual; compare
// onKeyDown, whose nonzero answer for "z" keeps that key out of the text.
int32_t logEvent(ObjectInstance*, const char* what) { return eventLog().push_back(what), 0; }
int32_t onTextChange(ObjectInstance* f) { return logEvent(f, "TextChange"); }
int32_t onSelChange(ObjectInstance* f) { return logEvent(f, "SelChange"); }
int32_t onEnableItems(ObjectInstance* f) { return logEvent(f, "EnableMenuItems"); }
// "z" never reaches the field.
int32_t onKeyDown(ObjectInstance*, StringValue* key) { return rt::strView(key) == "z"; }
// Registered for EditClear in SetUp. Its answer of 1 makes the dispatch report the command as
// handled, and FocusedFieldServesEditCommandsBeforeAnyoneElse checks that the text then stays as
// it was.
int32_t fieldCopyHandler(ObjectInstance* f) { return logEvent(f, "field EditClear"), 1; }

// Each test builds a window holding one field of the TestField class with makeField. window and
// slot hold what RuntimeCreateWindow returned until closeWindow or TearDown releases it.
struct EditFieldTest : MenuFixture {
    ObjectInstance* window = nullptr;
    ObjectInstance* slot = nullptr;

    void SetUp() override {
        MenuFixture::SetUp();
        // A subclass of the built-in EditField that carries the logging handlers below.
        ClassRecord* cls = makeClass("TestField", rt::builtInClass("EditField"), 136);
        addHandler(cls, "TextChange", reinterpret_cast<void*>(&onTextChange));
        addHandler(cls, "SelChange", reinterpret_cast<void*>(&onSelChange));
        addHandler(cls, "EnableMenuItems", reinterpret_cast<void*>(&onEnableItems));
        addHandler(cls, "KeyDown", reinterpret_cast<void*>(&onKeyDown));
        addMenuHandler(cls, "EditClear", reinterpret_cast<void*>(&fieldCopyHandler));
        // Stored under kTestFieldClass so that the window descriptions built in makeField
        // instantiate this class for the field.
        rt::setClassTableEntry(kTestFieldClass, cls);
    }
    void TearDown() override {
        // The window is closed first, and that also empties the event log. The focus pane is reset
        // afterwards so the next test does not start with a pane focused.
        closeWindow();
        rt::setFocusPane(nullptr);
        MenuFixture::TearDown();
    }
    // A window holding one field named F with these properties.
    ObjectInstance* makeField(Props props) {
        // The fixed name and geometry go in front of the caller's properties. F is the name
        // RuntimeControlFetch looks up. The field covers x 10 to 210 and y 10 to 70 of the window,
        // which the cursor test relies on.
        props.insert(props.begin(), {{"Name", "F"}, {"Left", "10"}, {"Top", "10"}, {"Width", "200"}, {"Height", "60"}});
        std::vector<uint8_t> d = wintest::describeWindow({{"Title", "Edit"}}, {{kTestFieldClass, props}});
        // If creation fails, window stays null and makeField returns null, which each test checks
        // with ASSERT_NE.
        window = RuntimeCreateWindow(d.data(), &slot);
        Str key("F");
        return window ? RuntimeControlFetch(window, key.get()) : nullptr;
    }
    // Closes the window of makeField and forgets the events it raised.
    void closeWindow() {
        // Events raised while the window closes are dropped too, because the log is cleared last.
        if (window) RuntimeCloseWindow(window);
        rt::unlockObject(window);
        window = nullptr;
        eventLog().clear();
    }
    // dynamic_cast yields null when the control's pane is not an EditFieldPane, so callers assert
    // on the result.
    static rt::EditFieldPane* paneOf(ObjectInstance* f) {
        return dynamic_cast<rt::EditFieldPane*>(rt::controlPaneField(f));
    }
};

// The class and styles the last edit control was created with. A RichEdit
// control drops WS_VSCROLL from its style while it has nothing to scroll, so
// the creation request is what shows the choice.
struct Creation {
    std::string cls;
    DWORD style = 0;
};
// Written by recordCreation while the hook is installed. Each case resets it before creating its
// field.
Creation lastCreation;

// A CBT hook on the current thread. HCBT_CREATEWND arrives before the control exists, so the style
// it carries is the one that was requested.
LRESULT CALLBACK recordCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        // lpszClass may be an atom rather than a string pointer, and an atom has a zero high word,
        // so the name is compared only when HIWORD is nonzero. The comparison ignores case.
        if (HIWORD(reinterpret_cast<UINT_PTR>(cs->lpszClass)) &&
            (lstrcmpiA(cs->lpszClass, "EDIT") == 0 || lstrcmpiA(cs->lpszClass, "RichEdit") == 0))
            lastCreation = {cs->lpszClass, DWORD(cs->style)};
    }
    // The hook always passes the call on, so window creation continues normally.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

const Props kPlain = {};
const Props kRich = {{"Styled", "True"}};

// Each case names the control class, the requested style and whether there is a client-edge
// border. For example, Styled with Border gives RichEdit, ES_AUTOHSCROLL | WS_VSCROLL and the
// edge, while no properties gives EDIT with ES_AUTOHSCROLL alone.
TEST_F(EditFieldTest, StyledAndMultiLineChooseTheControl) {
    struct Case {
        Props props;
        bool rich;
        DWORD style;  // besides WS_CHILD | WS_VISIBLE
        bool border;
    } cases[] = {
        {{}, false, ES_AUTOHSCROLL, false},
        {{{"MultiLine", "True"}}, true, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, false},
        {{{"Styled", "True"}, {"Border", "True"}}, true, ES_AUTOHSCROLL | WS_VSCROLL, true},
        {{{"Styled", "True"}, {"MultiLine", "True"}}, true, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, false},
    };
    // The hook is removed in the destructor, so it also goes away when an ASSERT below leaves the
    // test early.
    struct Hook {
        HHOOK h = SetWindowsHookExA(WH_CBT, &recordCreation, nullptr, GetCurrentThreadId());
        ~Hook() { UnhookWindowsHookEx(h); }
    } hook;
    ASSERT_NE(hook.h, nullptr);
    for (const Case& c : cases) {
        // Without this reset, a case that created no edit control would be compared against the
        // previous case's record.
        lastCreation = {};
        ObjectInstance* f = makeField(c.props);
        ASSERT_NE(f, nullptr);
        rt::EditFieldPane* pane = paneOf(f);
        ASSERT_NE(pane, nullptr);
        char cls[32] = {};
        GetClassNameA(pane->hwnd, cls, sizeof cls);
        EXPECT_EQ(lstrcmpiA(cls, c.rich ? "RichEdit" : "Edit") == 0, true) << cls;
        EXPECT_EQ(pane->rich(), c.rich);
        EXPECT_EQ(lstrcmpiA(lastCreation.cls.c_str(), cls), 0) << lastCreation.cls;
        EXPECT_EQ(lastCreation.style, c.style | WS_CHILD | WS_VISIBLE);
        // The border appears as WS_EX_CLIENTEDGE in the extended style, not in the creation style
        // recorded above.
        EXPECT_EQ((GetWindowLongA(pane->hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0, c.border);
        closeWindow();
    }
}

TEST_F(EditFieldTest, TextChangesAreReportedExceptTheInitialText) {
    for (const Props& kind : {kPlain, kRich}) {
        SCOPED_TRACE(kind.empty() ? "EDIT" : "RichEdit");
        Props props = kind;
        props.push_back({"Text", "start"});
        ObjectInstance* f = makeField(props);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(text(editTextGetter(f, 0)), "start");
        // Setting the Text property while the window is built raises no events at all.
        EXPECT_EQ(eventLog(), std::vector<std::string>{});

        // Typing: "KeyDown" sees each character and keeps "z" out.
        HWND h = paneOf(f)->hwnd;
        // The caret starts at 0, so 'x' is inserted in front of "start". onKeyDown answers 1 for
        // 'z', and that key is kept out.
        SendMessageA(h, WM_CHAR, 'x', 0);
        SendMessageA(h, WM_CHAR, 'z', 0);
        EXPECT_EQ(text(editTextGetter(f, 0)), "xstart");
        // TextChange is counted rather than compared with the whole log, because typing may log
        // other events around it.
        EXPECT_EQ(std::count(eventLog().begin(), eventLog().end(), "TextChange"), 1);

        // A program replacement: TextChange then SelChange, once each.
        eventLog().clear();
        // In "xstart", a start of 1 and a length of 5 select "start".
        editSelStartSetter(f, 0, 1);
        editSelLengthSetter(f, 0, 5);
        EXPECT_EQ(text(editSelTextGetter(f, 0)), "start");
        // The log is cleared again so that only the replacement's events are checked, not those
        // raised by the selection setters.
        eventLog().clear();
        Str with("end");
        editSelTextSetter(f, 0, with.get());
        EXPECT_EQ(text(editTextGetter(f, 0)), "xend");
        EXPECT_EQ(eventLog(), (std::vector<std::string>{"TextChange", "SelChange"}));
        closeWindow();
    }
}

// Traced on "abcdefgh" from (8,8). SelStart 2 keeps the end at 8, giving (2,6). SelLength 3 gives
// (2,3). SelStart 7 is past the end at 5, so the old end becomes the start: (5,2). SelLength 0
// gives (5,0). Each setter logs SelChange once.
TEST_F(EditFieldTest, SelectionPropertiesReportAndSwapBeyondTheEnd) {
    for (const Props& kind : {kPlain, kRich}) {
        SCOPED_TRACE(kind.empty() ? "EDIT" : "RichEdit");
        Props props = kind;
        props.push_back({"Text", "abcdefgh"});
        ObjectInstance* f = makeField(props);
        ASSERT_NE(f, nullptr);
        // Setting the text leaves the caret at the start: put it at the end.
        paneOf(f)->SetSelection(8, 8);
        struct Step {
            bool start;  // SelStart, else SelLength
            int32_t value;
            int32_t wantStart, wantLength;
        } steps[] = {{true, 2, 2, 6}, {false, 3, 2, 3}, {true, 7, 5, 2}, {false, 0, 5, 0}};
        for (const Step& s : steps) {
            eventLog().clear();
            if (s.start)
                editSelStartSetter(f, 0, s.value);
            else
                editSelLengthSetter(f, 0, s.value);
            EXPECT_EQ(editSelStartGetter(f, 0), s.wantStart) << s.value;
            EXPECT_EQ(editSelLengthGetter(f, 0), s.wantLength) << s.value;
            EXPECT_EQ(eventLog(), std::vector<std::string>{"SelChange"});
        }
        closeWindow();
    }
}

TEST_F(EditFieldTest, CharacterStylesApplyToTheRichSelectionOnly) {
    ObjectInstance* f = makeField({{"Styled", "True"}, {"Text", "styled text"}});
    ASSERT_NE(f, nullptr);
    HWND h = paneOf(f)->hwnd;
    editSelStartSetter(f, 0, 0);
    editSelLengthSetter(f, 0, 6);

    // The control is read back with EM_GETCHARFORMAT on the selection, so the test checks that the
    // setter reached the RichEdit control and not only the getter.
    editSelTextSizeSetter(f, 0, 12);
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    SendMessageA(h, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(format.yHeight, 192);
    EXPECT_EQ(editSelTextSizeGetter(f, 0), 12);

    editSelBoldSetter(f, 0, 1);
    EXPECT_TRUE(editSelBoldGetter(f, 0));
    // Toggling flips the bold just set back to off.
    editToggleSelectionBold(f);
    EXPECT_FALSE(editSelBoldGetter(f, 0));
    editSelOutlineSetter(f, 0, 1);
    EXPECT_FALSE(editSelOutlineGetter(f, 0));

    editSelTextColorSetter(f, 0, 0x102030);
    EXPECT_EQ(editSelTextColorGetter(f, 0), 0x102030);
    Str face("Courier New");
    editSelTextFontSetter(f, 0, face.get());
    EXPECT_EQ(text(editSelTextFontGetter(f, 0)), "Courier New");

    // Mixed over the selection: no answer.
    editSelLengthSetter(f, 0, 11);
    EXPECT_FALSE(editSelBoldGetter(f, 0));
    // Traced: a start of 3 keeps the end at 11, giving (3,8). Bold is set on "led text" only. The
    // full selection is then mixed in bold, and mixed in size (12 on the first six characters
    // only), so the getters answer false and 0.
    editSelStartSetter(f, 0, 3);
    editSelBoldSetter(f, 0, 1);
    editSelStartSetter(f, 0, 0);
    editSelLengthSetter(f, 0, 11);
    EXPECT_FALSE(editSelBoldGetter(f, 0));
    EXPECT_EQ(editSelTextSizeGetter(f, 0), 0);

    closeWindow();
    // On a plain EDIT field, the style setters change nothing visible to the getters, which answer
    // false and 0.
    ObjectInstance* plain = makeField({{"Text", "plain"}});
    ASSERT_NE(plain, nullptr);
    editSelLengthSetter(plain, 0, 3);
    editSelBoldSetter(plain, 0, 1);
    EXPECT_FALSE(editSelBoldGetter(plain, 0));
    EXPECT_EQ(editSelTextSizeGetter(plain, 0), 0);
}

TEST_F(EditFieldTest, EditMenuItemsFollowSelectionReadOnlyPasswordAndClipboard) {
    std::vector<uint8_t> bar = describeMenuBar(
        {{"Edit", 0, {{"Cut", "EditCut"}, {"Copy", "EditCopy"}, {"Paste", "EditPaste"}, {"Clear", "EditClear"}}}});
    // An empty string from buildMenuBar means the bar was built.
    ASSERT_EQ(rt::buildMenuBar(bar.data(), uint32_t(bar.size())), "");
    const char* names[] = {"EditCut", "EditCopy", "EditPaste", "EditClear"};

    struct Case {
        Props props;
        int32_t selLength;
        bool clipboardText;
        // Expected: read-only allows only copy. Password blocks cut and copy but allows clear.
        // Paste needs text on the clipboard and a writable field.
        bool want[4];  // cut, copy, paste, clear
    } cases[] = {
        {{}, 3, true, {true, true, true, true}},
        {{}, 0, false, {false, false, false, false}},
        {{{"ReadOnly", "True"}}, 3, true, {false, true, false, false}},
        {{{"Password", "True"}}, 3, false, {false, false, false, true}},
        {{{"Styled", "True"}, {"Password", "True"}}, 3, true, {false, false, true, true}},
    };
    for (const Case& c : cases) {
        Props props = c.props;
        props.push_back({"Text", "secret"});
        ObjectInstance* f = makeField(props);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(OpenClipboard(nullptr));
        // The clipboard is emptied for every case, so cases without clipboardText really have no
        // text to paste.
        EmptyClipboard();
        if (c.clipboardText) {
            // Four bytes: "abc" and its terminating zero, as CF_TEXT requires.
            HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 4);
            memcpy(GlobalLock(mem), "abc", 4);
            GlobalUnlock(mem);
            SetClipboardData(CF_TEXT, mem);
        }
        CloseClipboard();
        // The selection starts at 1, and a length of 0 leaves nothing selected.
        editSelStartSetter(f, 0, 1);
        editSelLengthSetter(f, 0, c.selLength);
        rt::setFocusPane(paneOf(f));
        eventLog().clear();
        // Items are enabled for the focused field, and the field's EnableMenuItems event runs once
        // during this call.
        rt::enableMenuItems(nullptr, true);
        EXPECT_EQ(eventLog(), std::vector<std::string>{"EnableMenuItems"});
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rt::menuItemFlag(rt::findMenuItem(names[i]), rt::layout::menuItem::Enabled), c.want[i])
                << names[i] << " case " << (&c - cases);
        rt::setFocusPane(nullptr);
        closeWindow();
    }
}

TEST_F(EditFieldTest, FocusedFieldServesEditCommandsBeforeAnyoneElse) {
    std::vector<uint8_t> bar = describeMenuBar(
        {{"Edit", 0, {{"Cut", "EditCut"}, {"Copy", "EditCopy"}, {"Paste", "EditPaste"}, {"Clear", "EditClear"}}}});
    ASSERT_EQ(rt::buildMenuBar(bar.data(), uint32_t(bar.size())), "");
    ObjectInstance* f = makeField({{"Text", "hello world"}});
    ASSERT_NE(f, nullptr);
    rt::EditFieldPane* pane = paneOf(f);
    rt::setFocusPane(pane);
    editSelStartSetter(f, 0, 0);
    editSelLengthSetter(f, 0, 5);
    auto command = [](const char* name) {
        return rt::dispatchMenuCommand(nullptr, rt::menuItemCommandId(rt::findMenuItem(name)), false);
    };

    // Copy, then paste over "world": text and events as a program change.
    // From (0, 5), a start beyond the end swaps to (5, 11); 6 then keeps the end.
    EXPECT_TRUE(command("EditCopy"));
    editSelStartSetter(f, 0, 11);
    editSelStartSetter(f, 0, 6);
    EXPECT_EQ(text(editSelTextGetter(f, 0)), "world");
    eventLog().clear();
    // "hello" was copied from (0,5), and pasting it over "world" gives "hello hello".
    EXPECT_TRUE(command("EditPaste"));
    EXPECT_EQ(text(editTextGetter(f, 0)), "hello hello");
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"TextChange", "SelChange"}));

    // The field's own menu handler comes first.
    eventLog().clear();
    // The field's own EditClear handler answers 1, so the field's built-in clear does not run and
    // the text is unchanged.
    EXPECT_TRUE(command("EditClear"));
    EXPECT_EQ(eventLog(), std::vector<std::string>{"field EditClear"});
    EXPECT_EQ(text(editTextGetter(f, 0)), "hello hello");

    // Nothing selected: cut is not handled.
    editSelLengthSetter(f, 0, 0);
    // With nothing selected, the dispatch returns false.
    EXPECT_FALSE(command("EditCut"));
}

TEST_F(EditFieldTest, FolderItemsLoadAndSaveTheFieldsText) {
    ObjectInstance* f = makeField({{"Styled", "True"}, {"Text", "saved words"}});
    ASSERT_NE(f, nullptr);
    rt::EditFieldPane* pane = paneOf(f);
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    std::string file = std::string(path) + "edit_field_test.txt";
    rt::ObjRef item = rt::ObjRef::adopt(rt::newFolderItem(file));
    // The text goes out through the folder item, is then overwritten in the field, and is read
    // back from the file.
    FolderItemSaveStyledEditField(item.get(), f);
    Str other("other");
    editTextSetter(f, 0, other.get());
    FolderItemOpenStyledEditField(item.get(), f);
    EXPECT_EQ(text(editTextGetter(f, 0)), "saved words");
    // Neither call is given both a field and an item. The text check at the end shows the field
    // still holds "saved words" after these calls.
    FolderItemOpenStyledEditField(item.get(), nullptr);
    FolderItemSaveStyledEditField(nullptr, f);
    DeleteFileA(file.c_str());
    // A file that cannot be opened answers -1 and leaves the text alone.
    EXPECT_EQ(pane->LoadFile((std::string(path) + "no\\such\\file.txt").c_str()), -1);
    // The file was deleted above, so the open fails and the field keeps its text.
    FolderItemOpenStyledEditField(item.get(), f);
    EXPECT_EQ(text(editTextGetter(f, 0)), "saved words");
}

// The pointer over a field is the I-beam unless the application chose one.
TEST_F(EditFieldTest, ThePointerOverAFieldIsTheIBeam) {
    ObjectInstance* f = makeField(kPlain);
    ASSERT_TRUE(f && paneOf(f));
    rt::Pane* top = paneOf(f)->TopWindow();
    // The arrow is set first, so finding the I-beam afterwards shows that AdjustCursor set it.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // (50,30) lies inside the field, which spans x 10 to 210 and y 10 to 70. (300,150) below lies
    // outside it.
    EXPECT_TRUE(top->AdjustCursor(50, 30));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_IBEAM));
    // Outside the field the window has nothing to say.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_FALSE(top->AdjustCursor(300, 150));
}

// What the procedure of a field's control is when its last message
// (WM_NCDESTROY) has been handled, and whether the control still held the
// "KXInstance" property then.
struct LastMessage {
    HWND control = nullptr;
    LONG_PTR procedure = 0;
    bool seen = false;
    bool propertyLeft = false;
};
LastMessage lastMessage;

// A WH_CALLWNDPROCRET hook runs after the window procedure has returned. At WM_NCDESTROY it
// therefore sees the procedure and property as the clean-up left them.
LRESULT CALLBACK watchLastMessage(int code, WPARAM wParam, LPARAM lParam) {
    auto* m = reinterpret_cast<CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && m->hwnd == lastMessage.control && m->message == WM_NCDESTROY) {
        lastMessage.seen = true;
        lastMessage.procedure = GetWindowLongPtrA(m->hwnd, GWLP_WNDPROC);
        lastMessage.propertyLeft = GetPropA(m->hwnd, "KXInstance") != nullptr;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A field's control runs its own clean-up on the way down: closing the window
// hands it back its own window procedure and takes the property away.
TEST_F(EditFieldTest, ClosingGivesTheControlItsOwnProcedureBack) {
    for (const Props& props : {kPlain, kRich}) {
        ObjectInstance* f = makeField(props);
        ASSERT_TRUE(f && paneOf(f));
        HWND control = paneOf(f)->hwnd;
        // The procedure in place while the field is open, which the check at WM_NCDESTROY must
        // differ from.
        LONG_PTR subclass = GetWindowLongPtrA(control, GWLP_WNDPROC);
        // Only control is set here; the other members are reset for each pass.
        lastMessage = {control};
        HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, &watchLastMessage, nullptr, GetCurrentThreadId());
        ASSERT_NE(hook, nullptr);
        closeWindow();
        UnhookWindowsHookEx(hook);
        EXPECT_TRUE(lastMessage.seen);
        EXPECT_NE(lastMessage.procedure, subclass) << "still subclassed at WM_NCDESTROY";
        EXPECT_FALSE(lastMessage.propertyLeft);
    }
}

}  // namespace
