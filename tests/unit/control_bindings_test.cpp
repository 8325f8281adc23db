// Bindings with every kind of control as source or target, in a real window
// built from a description: a push button whose click runs a database query,
// the query feeding a list box and a popup menu, the list's selection and
// column values feeding an edit field and a button's enabling, a popup's
// selection and row tag feeding edit fields, a popup's selection as the
// parameter of a query, and CheckBox.State.
#include <windows.h>

#include <string>
#include <vector>

#include "database/database_entry_points.h"
#include "database/scrollable_cursor.h"
#include "database_test_support.h"
#include "io/folder_item.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"
#include "object/class_table.h"
#include "ui/check_box.h"
#include "ui/control_panes.h"
#include "ui/data_binding.h"
#include "ui/list_bound_parts.h"
#include "ui/popup_binding.h"
#include "ui/popup_menu.h"
#include "ui/push_button.h"
#include "ui/window_instantiation.h"
#include "window_test_support.h"

using namespace wintest;
using rt::ObjRef;
using rt::Str;

extern "C" {
// Builds a real window from a serialized description that holds ten controls and a caller-chosen
// list of bindings. It then drives the controls through runtime entry points and native Win32
// messages, and checks what each bound target shows. BindingWindow writes the description and owns
// the window. peopleDatabase makes a three-row table, and attach hands it to the window's query
// control. SetUp must fill the class table before any window is built, so that each class index in
// the description resolves to a built-in class.
void RuntimeCloseWindow(ObjectInstance* window);
int32_t controlEnabledGetter(ObjectInstance* control, int32_t);
StringValue* editTextGetter(ObjectInstance* field, int32_t);
int32_t listCountGetter(ObjectInstance* list, int32_t);
void listSelectionSetter(ObjectInstance* list, int32_t, int32_t index);
StringValue* listGetCell(ObjectInstance* list, int32_t row, int32_t column);
void listBinderBind(ObjectInstance* binder, ObjectInstance* source, ObjectInstance* destination);
void stringBinderBind(ObjectInstance* binder, ObjectInstance* source, ObjectInstance* destination);
void RuntimeListAddRow(ObjectInstance* list, StringValue* text);

}

namespace {

// Class indices written into the description. SetUp fills entry i from names[i], so this order
// must match that array; kClassCount sizes the table.
enum : int32_t {
    kWindow = 0, kPushButton, kCheckBox, kPopupMenu, kEditField, kListbox, kDatabaseQuery,
    kStringBinder, kActionBinder, kEnablingBinder, kListBinder, kClassCount
};
using Props = std::vector<std::pair<std::string, std::string>>;

// Gives every control Left 10, Width 150, Height 22 and the given Top, with extra pairs appended
// after these. For example, at("Run", 10, {{"Caption", "Run"}}) yields six pairs with Caption
// last.
Props at(const char* name, int top, Props more = {}) {
    Props p{{"Name", name}, {"Left", "10"}, {"Top", std::to_string(top)}, {"Width", "150"}, {"Height", "22"}};
    p.insert(p.end(), more.begin(), more.end());
    return p;
}

// source and destination are positions in BindingWindow's control list (kRun, kQuery and so on),
// and binder is a class index. Both selectors default to empty strings, which are written into the
// description unchanged.
struct Binding {
    int source;
    int destination;
    int32_t binder;
    const char* sourceSelector = "";
    const char* destinationSelector = "";
};

// Positions of the controls below, as bindings name them.
enum { kRun, kQuery, kPeople, kNameField, kRemove, kPicker, kPickedText, kPickedTag, kEnable, kGuarded };

struct BindingWindow {
    ObjectInstance* window = nullptr;
    // Writes a leading integer 1, then the window class with the single pair Visible=True. Next
    // come the control count and each control's class and pairs. Last come the binding count and
    // each binding as source position, empty string, destination position, empty string, binder
    // class, source selector and destination selector.
    explicit BindingWindow(const std::vector<Binding>& bindings) {
        DescriptionWriter d;
        d.integer(1).integer(kWindow).string("Visible").string("True");
        // The order of this list fixes the positions that bindings use: Run is 0, Query 1, People
        // 2 and so on up to Guarded 9. Reordering it silently rewires every test's bindings.
        const std::vector<std::pair<int32_t, Props>> controls = {
            {kPushButton, at("Run", 10, {{"Caption", "Run"}})},
            {kDatabaseQuery, {{"Name", "Query"}, {"SQLQuery", "SELECT name, id FROM people ORDER BY id"}}},
            {kListbox, {{"Name", "People"}, {"Left", "170"}, {"Top", "10"}, {"Width", "200"}, {"Height", "120"},
                        {"ColumnCount", "2"}}},
            {kEditField, at("NameField", 40)},
            {kPushButton, at("Remove", 70, {{"Caption", "Remove"}})},
            {kPopupMenu, at("Picker", 100, {{"InitialValue", "Red\rGreen\rBlue"}})},
            {kEditField, at("PickedText", 130)},
            {kEditField, at("PickedTag", 160)},
            {kCheckBox, at("Enable", 190, {{"Caption", "Enable"}})},
            {kPushButton, at("Guarded", 220, {{"Caption", "Guarded"}})},
        };
        // Each group is preceded by its count, so the count must be written before the entries it
        // covers.
        d.integer(int32_t(controls.size()));
        for (const auto& [cls, props] : controls) d.integer(cls).pairs(props);
        d.integer(int32_t(bindings.size()));
        for (const Binding& b : bindings)
            d.integer(b.source).string("").integer(b.destination).string("").integer(b.binder)
                .string(b.sourceSelector).string(b.destinationSelector);
        // The bytes are kept in a local so that the data pointer stays valid for the whole call.
        // The second argument is null here.
        auto bytes = d.bytes();
        window = RuntimeCreateWindow(bytes.data(), nullptr);
    }
    // The window is closed only if it was made, but the unlock runs in both cases.
    ~BindingWindow() {
        if (window) RuntimeCloseWindow(window);
        rt::unlockObject(window);
    }
    // Looks a control up by its Name property. The key string lives until the fetch returns.
    ObjectInstance* control(const char* name) {
        Str key(name);
        return RuntimeControlFetch(window, key.get());
    }
};

// Copies the characters before unlocking, so the caller passes a reference this helper consumes
// and must not use the string afterwards.
std::string text(StringValue* s) {
    std::string out(rt::strView(s));
    rt::strUnlock(s);
    return out;
}
std::string fieldText(ObjectInstance* field) { return text(editTextGetter(field, 0)); }

// BM_CLICK goes through the native button and its message handling, unlike pushButtonPush. The
// ASSERT returns only from this helper, not from the calling test.
void click(ObjectInstance* button) {
    auto* pane = rt::controlPaneAs<rt::PushButtonPane>(button);
    ASSERT_NE(pane, nullptr);
    SendMessageA(pane->buttonHandle(), BM_CLICK, 0, 0);
}

// A database with three people, attached to the window's query.
ObjRef peopleDatabase() {
    // adopt takes over the references returned by the constructors without adding another one.
    ObjRef item = ObjRef::adopt(rt::newFolderItem(dbtest::freshPath("bindings.db")));
    ObjRef db = ObjRef::adopt(newMORXDatabase(item.get()));
    // Each statement must leave error code 0, and the failing SQL text is printed with the
    // failure.
    for (const char* sql : {"create table people (name varchar, id integer)",
                            "insert into people (name, id) values ('Ann', 7)",
                            "insert into people (name, id) values ('Bob', 8)",
                            "insert into people (name, id) values ('Cid', 9)"}) {
        Str s(sql);
        databaseSQLExecute(db.get(), s.get());
        EXPECT_EQ(databaseErrorCodeGetter(db.get(), 0), 0) << sql;
    }
    return db;
}

// Finds the query's Database field by its layout offset and assigns the database to it through
// objectAssign.
void attach(ObjectInstance* query, ObjectInstance* db) {
    rt::objectAssign(&rt::objectField<ObjectInstance*>(query, rt::layout::databaseQuery::Database), db);
}

struct ControlBindingsTest : WindowTest {
    void SetUp() override {
        // Sizes the table to the eleven classes before setting any entry.
        rt::resetClassTable(kClassCount);
        const char* names[] = {"Window", "PushButton", "CheckBox", "PopupMenu", "EditField", "Listbox",
                               "DatabaseQuery", "stringBinder", "actionBinder", "enablingBinder", "listBinder"};
        // Entry i takes names[i], so the enum and this array must stay in the same order.
        for (int i = 0; i < kClassCount; ++i) rt::setClassTableEntry(i, rt::builtInClass(names[i]));
        ensureInterfaceTables();
    }
};

// The rows arrive ordered by id (Ann 7, Bob 8, Cid 9). Row 1 column 0 is therefore "Bob", and row
// 2 column 1 is the id 9 as text.
TEST_F(ControlBindingsTest, AClickRunsTheBoundQueryWhoseRowsFillTheBoundList) {
    BindingWindow w({{kRun, kQuery, kActionBinder}, {kQuery, kPeople, kListBinder}});
    ASSERT_NE(w.window, nullptr);
    ObjRef db = peopleDatabase();
    attach(w.control("Query"), db.get());
    ObjectInstance* people = w.control("People");
    // Making the bindings does not run the query, so the list is still empty before the first
    // click.
    EXPECT_EQ(listCountGetter(people, 0), 0);
    click(w.control("Run"));
    ASSERT_EQ(listCountGetter(people, 0), 3);
    EXPECT_EQ(text(listGetCell(people, 1, 0)), "Bob");
    EXPECT_EQ(text(listGetCell(people, 2, 1)), "9");
    // Push runs the bound actions too; a removed receiver runs no more.
    Str insert("insert into people (name, id) values ('Dee', 10)");
    databaseSQLExecute(db.get(), insert.get());
    // After Dee is inserted, a push reruns the query and the list grows from 3 to 4.
    pushButtonPush(w.control("Run"));
    EXPECT_EQ(listCountGetter(people, 0), 4);
    // Removes the query from the button's receivers. After Eve is inserted, a click no longer
    // reruns it and the count stays at 4.
    pushButtonRemoveActionNotificationReceiver(w.control("Run"), w.control("Query"));
    Str insert2("insert into people (name, id) values ('Eve', 11)");
    databaseSQLExecute(db.get(), insert2.get());
    click(w.control("Run"));
    EXPECT_EQ(listCountGetter(people, 0), 4);
}

// The field's binding uses "getColumnValue" with no column number, and with Cid selected the field
// shows the name from column 0. The button's binding uses "getSelection".
TEST_F(ControlBindingsTest, TheListSelectionFeedsAnEditFieldAndEnablesAButton) {
    BindingWindow w({{kRun, kQuery, kActionBinder},
                     {kQuery, kPeople, kListBinder},
                     {kPeople, kNameField, kStringBinder, "getColumnValue"},
                     {kPeople, kRemove, kEnablingBinder, "getSelection"}});
    ASSERT_NE(w.window, nullptr);
    ObjRef db = peopleDatabase();
    attach(w.control("Query"), db.get());
    click(w.control("Run"));
    ObjectInstance* people = w.control("People");
    ObjectInstance* field = w.control("NameField");
    ObjectInstance* remove = w.control("Remove");
    // Nothing selected: no data, so the field is disabled and so is the button.
    EXPECT_EQ(fieldText(field), "");
    EXPECT_EQ(controlEnabledGetter(field, 0), 0);
    EXPECT_EQ(controlEnabledGetter(remove, 0), 0);
    // Index 2 selects the third row, Cid, which both enables the field and enables the button.
    listSelectionSetter(people, 0, 2);
    EXPECT_EQ(fieldText(field), "Cid");
    EXPECT_EQ(controlEnabledGetter(field, 0), 1);
    EXPECT_EQ(controlEnabledGetter(remove, 0), 1);
    listSelectionSetter(people, 0, 0);
    EXPECT_EQ(fieldText(field), "Ann");
    // Index -1 clears the selection, so both targets become disabled again.
    listSelectionSetter(people, 0, -1);
    EXPECT_EQ(controlEnabledGetter(field, 0), 0);
    EXPECT_EQ(controlEnabledGetter(remove, 0), 0);
}

// Builds a window with no bindings, and makes the parts directly from selector text.
// "getColumnValue1" names column 1, while "getColumnValueX" has no number and yields null.
TEST_F(ControlBindingsTest, ColumnValueAndSelectionPartsReadAndWriteTheList) {
    BindingWindow w({});
    ObjectInstance* people = w.control("People");
    Str sel("getSelection"), col1("getColumnValue1"), bad("getColumnValueX");
    ObjRef selection = ObjRef::adopt(rt::makeListBoundPart(people, sel.get()));
    ObjRef column = ObjRef::adopt(rt::makeListBoundPart(people, col1.get()));
    ASSERT_NE(selection.get(), nullptr);
    ASSERT_NE(column.get(), nullptr);
    EXPECT_EQ(rt::makeListBoundPart(people, bad.get()), nullptr);
    // These rows have text only in column 0, and none is selected yet.
    for (const char* row : {"a", "b"}) {
        Str s(row);
        RuntimeListAddRow(people, s.get());
    }
    // With no selection, the selection part reads false, the column part reports no data and its
    // string is null.
    EXPECT_EQ(listSelectionProviderGetBoolean(selection.get()), 0);
    EXPECT_EQ(listColumnValueProviderDataAvailable(column.get()), 0);
    EXPECT_EQ(listColumnValueProviderGetString(column.get()), nullptr);
    // Writing true selects row 0, so the column part then writes to row 0's column 1.
    listSelectionProviderSetBoolean(selection.get(), 1);  // selects the first row
    EXPECT_EQ(listSelectionProviderGetBoolean(selection.get()), 1);
    Str value("typed");
    listColumnValueProviderSetString(column.get(), value.get());
    EXPECT_EQ(text(listGetCell(people, 0, 1)), "typed");
    EXPECT_EQ(text(listColumnValueProviderGetString(column.get())), "typed");
    // Writing false clears the selection again.
    listSelectionProviderSetBoolean(selection.get(), 0);
    EXPECT_EQ(listSelectionProviderGetBoolean(selection.get()), 0);
}

// The picker starts with the rows Red, Green and Blue at indices 0 to 2. The text field is
// disabled until a row is selected.
TEST_F(ControlBindingsTest, APopupSelectionFeedsAnEditFieldAndItsRowTagAnother) {
    BindingWindow w({{kPicker, kPickedText, kStringBinder}, {kPicker, kPickedTag, kStringBinder, "getRowTag"}});
    ASSERT_NE(w.window, nullptr);
    ObjectInstance* picker = w.control("Picker");
    ObjectInstance* pickedText = w.control("PickedText");
    ObjectInstance* pickedTag = w.control("PickedTag");
    EXPECT_EQ(controlEnabledGetter(pickedText, 0), 0);
    // Index 1 is Green, so the text field shows it and becomes enabled.
    RuntimePopupSelectionSetter(picker, 0, 1);
    EXPECT_EQ(fieldText(pickedText), "Green");
    EXPECT_EQ(controlEnabledGetter(pickedText, 0), 1);
    // Rows without tags give the tag field no data.
    EXPECT_EQ(controlEnabledGetter(pickedTag, 0), 0);

    // The reverse direction: the popup as a list binder's target takes the
    // query's rows, showing the first field and tagging each row with it.
    ObjRef db = peopleDatabase();
    ObjectInstance* query = w.control("Query");
    attach(query, db.get());
    // The query is run directly, because this window has no action binding for it.
    databaseQueryRunQuery(query);
    // The binder is made outside the description and bound by hand. Its rows replace Red, Green
    // and Blue, which leaves a count of 3.
    ObjRef binder = ObjRef::adopt(rt::newObject(rt::builtInClass("listBinder")));
    listBinderBind(binder.get(), query, picker);
    EXPECT_EQ(RuntimePopupCountGetter(picker, 0), 3);
    // Row 1 is Bob. The tag field shows "8", Bob's id, and becomes enabled.
    RuntimePopupSelectionSetter(picker, 0, 1);
    EXPECT_EQ(fieldText(pickedText), "Bob");
    EXPECT_EQ(fieldText(pickedTag), "8");
    EXPECT_EQ(controlEnabledGetter(pickedTag, 0), 1);
    EXPECT_EQ(popupDataAvailable(picker), 1);
    Str other("other");
    // A part name the popup does not know gives null.
    EXPECT_EQ(popupGetBoundPart(picker, other.get()), nullptr);
}

TEST_F(ControlBindingsTest, APopupSelectionIsTheParameterOfABoundQuery) {
    BindingWindow w({{kQuery, kPeople, kListBinder}, {kPicker, kQuery, kStringBinder}});
    ASSERT_NE(w.window, nullptr);
    ObjRef db = peopleDatabase();
    ObjectInstance* query = w.control("Query");
    attach(query, db.get());
    // The %1 in the SQL is filled with the popup's selected text whenever the selection changes.
    Str sql("select name, id from people where id > %1 order by id");
    rt::strAssign(&rt::objectField<StringValue*>(query, rt::layout::databaseQuery::SQLQuery), sql.get());
    ObjectInstance* picker = w.control("Picker");
    // These rows follow Red, Green and Blue, so "7" is index 3 and "8" is index 4.
    for (const char* row : {"7", "8"}) {
        Str s(row);
        RuntimePopupAddRow(picker, s.get());
    }
    ObjectInstance* people = w.control("People");
    // With id > 7 the query returns Bob (8) and Cid (9), two rows with Bob first.
    RuntimePopupSelectionSetter(picker, 0, 3);  // "7": the query runs again with it
    ASSERT_EQ(listCountGetter(people, 0), 2);
    EXPECT_EQ(text(listGetCell(people, 0, 0)), "Bob");
    RuntimePopupSelectionSetter(picker, 0, 4);  // "8"
    // With id > 8 only Cid is left.
    ASSERT_EQ(listCountGetter(people, 0), 1);
    EXPECT_EQ(text(listGetCell(people, 0, 0)), "Cid");
}

// State 0 is unchecked, 1 is checked and 2 is mixed. Value reads 1 only in state 1, and the
// enabling binding follows Value, so the mixed state disables the guarded button.
TEST_F(ControlBindingsTest, CheckBoxStateHasAMixedThirdState) {
    BindingWindow w({{kEnable, kGuarded, kEnablingBinder}});
    ObjectInstance* box = w.control("Enable");
    ObjectInstance* guarded = w.control("Guarded");
    auto* pane = rt::controlPaneAs<rt::CheckBoxPane>(box);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(checkBoxStateGetter(box, 0), 0);
    checkBoxStateSetter(box, 0, 1);
    EXPECT_EQ(checkBoxValueGetter(box, 0), 1);
    EXPECT_EQ(controlEnabledGetter(guarded, 0), 1);
    checkBoxStateSetter(box, 0, 2);
    EXPECT_EQ(checkBoxStateGetter(box, 0), 2);
    EXPECT_EQ(checkBoxValueGetter(box, 0), 0);
    EXPECT_EQ(controlEnabledGetter(guarded, 0), 0);
    // The mixed state also reaches the native box as its indeterminate check.
    EXPECT_EQ(SendMessageA(pane->buttonHandle(), BM_GETCHECK, 0, 0), BST_INDETERMINATE);
    checkBoxStateSetter(box, 0, 7);  // not a state: ignored
    EXPECT_EQ(checkBoxStateGetter(box, 0), 2);
    // A click on the mixed box checks it.
    SendMessageA(pane->buttonHandle(), BM_CLICK, 0, 0);
    // The native click takes the box from mixed to checked, which enables the guarded button
    // again.
    EXPECT_EQ(checkBoxStateGetter(box, 0), 1);
    EXPECT_EQ(controlEnabledGetter(guarded, 0), 1);
    // Setting Value to 0 also brings State back to 0.
    checkBoxValueSetter(box, 0, 0);
    EXPECT_EQ(checkBoxStateGetter(box, 0), 0);
}

// Builds every kind of binding, including part selectors, and closes the window. The live object
// count must return to its value from before the window was made.
TEST_F(ControlBindingsTest, ClosingTheWindowReleasesEveryBindingAndPart) {
    int before = rt::liveObjectCount();
    {
        BindingWindow w({{kRun, kQuery, kActionBinder},
                         {kQuery, kPeople, kListBinder},
                         {kPeople, kNameField, kStringBinder, "getColumnValue1"},
                         {kPeople, kRemove, kEnablingBinder, "getSelection"},
                         {kPicker, kPickedText, kStringBinder},
                         {kPicker, kPickedTag, kStringBinder, "getRowTag"},
                         {kEnable, kGuarded, kEnablingBinder}});
        // The window is closed when w leaves this scope, before the count is compared.
        ASSERT_NE(w.window, nullptr);
    }
    EXPECT_EQ(rt::liveObjectCount(), before);
}

}  // namespace
