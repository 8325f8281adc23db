// The control and device classes: pictures and movies, windows, the control
// hierarchy with its helper classes for data binding, graphics and printing,
// sockets, timers, serial ports, the movie player, the note player, cursors
// and the database query control.
//
// Plain stored properties of controls go through the pane accessors with the
// field offset as parameter, so that changing one repaints the control.
#include "object/builtin_class_spec.h"
#include "object/builtin_layouts.h"

namespace rt {
namespace {

namespace L = layout;
using namespace params;

// An event the runtime raises for its own purposes, not one an application writes.
constexpr uint32_t kInternalEvent = 8;

// Fills the four fields after the event name for an event with no parameters and no result:
// parameter text, result type, a zero word and a null last word. Rows that have parameters spell
// these fields out. KeyDown, for example, gives "Key As String" and a "Boolean" result.
#define NO_EVENT_PARAMS nullptr, nullptr, 0, nullptr
// Parameter text shared by the mouse events of Window, RectControl and Canvas. Events declare
// their parameters as source-style text, not as ParameterSpec lists.
constexpr const char* kXY = "X As Integer, Y As Integer";

// ---- Picture, Movie ----
constexpr PropertySpec kPictureProperties[] = {
    {"Width", "Integer", "pictureWidthGetter", nullptr, 0, 0},
    {"Height", "Integer", "pictureHeightGetter", nullptr, 0, 0},
    {"Graphics", "Graphics", "pictureGraphicsGetter", nullptr, 0, 0},
    {"Transparent", "Integer", "pictureTransparentGetter", "pictureTransparentSetter", 0, 0},
    {"RGBSurface", "RGBSurface", "pictureRGBSurfaceGetter", nullptr, 0, 0},
    {"ImageCount", "Integer", "pictureImageCountGetter", nullptr, 0, 0},
};
// Movie's properties are all read-only, since each row has a null setter. In the Picture table
// above, Transparent is the only property with a setter.
constexpr PropertySpec kMovieProperties[] = {
    {"MovieWidth", "Integer", "movieWidthGetter", nullptr, 0, 0},
    {"MovieHeight", "Integer", "movieHeightGetter", nullptr, 0, 0},
    {"BaseMovieWidth", "Integer", "movieBaseWidthGetter", nullptr, 0, 0},
    {"BaseMovieHeight", "Integer", "movieBaseHeightGetter", nullptr, 0, 0},
};

// ---- Window: position selectors 0 left, 1 top, 2 width, 3 height ----
constexpr PropertySpec kWindowProperties[] = {
    {"Visible", "Boolean", "WindowVisibleGetter", "WindowVisibleSetter", 0, 0},
    {"Left", "Integer", "windowPosGetter", "windowPosSetter", 0, 0},
    {"Top", "Integer", "windowPosGetter", "windowPosSetter", 1, 0},
    {"Width", "Integer", "windowPosGetter", "windowPosSetter", 2, 0},
    {"Height", "Integer", "windowPosGetter", "windowPosSetter", 3, 0},
    {"Placement", "Integer", "windowPlacementGetter", "windowPlacementSetter", 0, 0},
    {"Title", "String", "windowTitleGetter", "windowTitleSetter", 0, 0},
    {"CloseBox", "Boolean", "windowCloseBoxGetter", "windowCloseBoxSetter", 0, 0},
    {"GrowIcon", "Boolean", "windowGrowIconGetter", "windowGrowIconSetter", 0, 0},
    {"ZoomIcon", "Boolean", "windowZoomIconGetter", "windowZoomIconSetter", 0, 0},
    {"Frame", "Integer", "windowFrameGetter", "windowFrameSetter", 0, 0},
    {"Backdrop", "Picture", "windowBackdropGetter", "windowBackdropSetter", 0, 0},
    {"HasBackColor", "Boolean", "windowHasBackColorGetter", "windowHasBackColorSetter", 0, 0},
    {"BackColor", "Color", "windowBackColorGetter", "windowBackColorSetter", 0, 0},
    {"BalloonHelp", "String", "stringGetter", "windowBalloonHelpSetter", L::window::BalloonHelp, 0},
    {"MinWidth", "Integer", "intFieldGetter", "intFieldSetter", L::window::MinWidth, 0},
    {"MinHeight", "Integer", "intFieldGetter", "intFieldSetter", L::window::MinHeight, 0},
    {"MaxWidth", "Integer", "intFieldGetter", "intFieldSetter", L::window::MaxWidth, 0},
    {"MaxHeight", "Integer", "intFieldGetter", "intFieldSetter", L::window::MaxHeight, 0},
    {"MacProcId", "Integer", "intFieldGetter", "intFieldSetter", L::window::MacProcId, 0},
    {"MouseCursor", "MouseCursor", "objGetter", "formMouseCursorSetter", L::window::MouseCursor, 0},
    {"ControlCount", "Integer", "windowControlCountGetter", nullptr, 0, 0},
    {"FloaterProcess", "Integer", "intFieldGetter", "intFieldSetter", L::window::FloaterProcess, 0},
    {"MouseX", "Integer", "windowMouseXGetter", nullptr, 0, 0},
    {"MouseY", "Integer", "windowMouseYGetter", nullptr, 0, 0},
};
::EventTableEntry kWindowEvents[] = {
    {0, "Open", NO_EVENT_PARAMS},
    {0, "Close", NO_EVENT_PARAMS},
    {0, "CancelClose", nullptr, "Boolean", 0, nullptr},
    {0, "KeyDown", "Key As String", "Boolean", 0, nullptr},
    {0, "MouseMove", kXY, nullptr, 0, nullptr},
    {0, "MouseEnter", NO_EVENT_PARAMS},
    {0, "MouseExit", NO_EVENT_PARAMS},
    {0, "Paint", "g As Graphics", nullptr, 0, nullptr},
    {0, "MouseDown", kXY, "Boolean", 0, nullptr},
    {0, "MouseDrag", kXY, nullptr, 0, nullptr},
    {0, "MouseUp", kXY, nullptr, 0, nullptr},
    {0, "EnableMenuItems", NO_EVENT_PARAMS},
    {0, "Resized", NO_EVENT_PARAMS},
    {0, "Moved", NO_EVENT_PARAMS},
    {0, "DropObject", "obj As DragItem", nullptr, 0, nullptr},
    {0, "Activate", NO_EVENT_PARAMS},
    {0, "Deactivate", NO_EVENT_PARAMS},
};

// ---- Control, RectControl ----
constexpr PropertySpec kControlProperties[] = {
    {"Name", "String", "stringGetter", "stringSetter", L::control::Name, 0},
    {"Index", "Integer", "intFieldGetter", "intFieldSetter", L::control::Index, 0},
    {"BalloonHelp", "String", "stringGetter", "controlBalloonHelpSetter", L::control::BalloonHelp, 0},
    {"DisabledBalloonHelp", "String", "stringGetter", "controlDisabledBalloonHelpSetter", L::control::DisabledBalloonHelp, 0},
    {"TabPanelIndex", "Integer", "intFieldGetter", "intFieldSetter", L::control::TabPanelIndex, 0},
    {"MouseCursor", "MouseCursor", "objGetter", "controlMouseCursorSetter", L::control::MouseCursor, 0},
    {"MouseX", "Integer", "controlMouseXGetter", nullptr, 0, 0},
    {"MouseY", "Integer", "controlMouseYGetter", nullptr, 0, 0},
    {"Window", "Window", "controlWindowGetter", nullptr, 0, 0},
};
::EventTableEntry kControlEvents[] = {
    {kInternalEvent, "CreatePane", NO_EVENT_PARAMS},
    {0, "Open", NO_EVENT_PARAMS},
    {0, "Close", NO_EVENT_PARAMS},
    {0, "DropObject", "obj As DragItem", nullptr, 0, nullptr},
};
// The position properties share ctlPosGetter and ctlPosSetter, and param selects the side with
// Window's numbering: Left 0, Top 1, Width 2, Height 3. Visible uses ControlVisibleSetter, which
// Line also uses even though Line derives from Control, not RectControl.
constexpr PropertySpec kRectControlProperties[] = {
    {"Visible", "Boolean", "controlVisibleGetter", "ControlVisibleSetter", 0, 0},
    {"Left", "Integer", "ctlPosGetter", "ctlPosSetter", 0, 0},
    {"Top", "Integer", "ctlPosGetter", "ctlPosSetter", 1, 0},
    {"Width", "Integer", "ctlPosGetter", "ctlPosSetter", 2, 0},
    {"Height", "Integer", "ctlPosGetter", "ctlPosSetter", 3, 0},
    {"Enabled", "Boolean", "controlEnabledGetter", "controlEnabledSetter", 0, 0},
    {"LockLeft", "Boolean", "controlLockLeftGetter", "controlLockLeftSetter", 0, 0},
    {"LockTop", "Boolean", "controlLockTopGetter", "controlLockTopSetter", 0, 0},
    {"LockRight", "Boolean", "controlLockRightGetter", "controlLockRightSetter", 0, 0},
    {"LockBottom", "Boolean", "controlLockBottomGetter", "controlLockBottomSetter", 0, 0},
};
::EventTableEntry kRectControlEvents[] = {
    {0, "MouseMove", kXY, nullptr, 0, nullptr},
    {0, "MouseEnter", NO_EVENT_PARAMS},
    {0, "MouseExit", NO_EVENT_PARAMS},
};
::EventTableEntry kPushButtonEvents[] = {{0, "Action", NO_EVENT_PARAMS}};
::EventTableEntry kCheckBoxEvents[] = {{0, "Action", NO_EVENT_PARAMS}};
::EventTableEntry kRadioButtonEvents[] = {{0, "Action", NO_EVENT_PARAMS}};

// ---- PushButton ----
constexpr PropertySpec kPushButtonProperties[] = {
    {"Caption", "String", "pushButtonTitleGetter", "pushButtonTitleSetter", 0, 0},
    {"Default", "Boolean", "pushButtonDefaultGetter", "pushButtonDefaultSetter", 0, 0},
    {"Cancel", "Boolean", "pushButtonCancelGetter", "pushButtonCancelSetter", 0, 0},
    {"TextFont", "String", "pushButtonTextFontGetter", "pushButtonTextFontSetter", 0, 0},
    {"TextSize", "Integer", "pushButtonTextSizeGetter", "pushButtonTextSizeSetter", 0, 0},
    {"Bold", "Boolean", "pushButtonBoldGetter", "pushButtonBoldSetter", 0, 0},
    {"Italic", "Boolean", "pushButtonItalicGetter", "pushButtonItalicSetter", 0, 0},
    {"Underline", "Boolean", "pushButtonUnderlineGetter", "pushButtonUnderlineSetter", 0, 0},
};
// PushButton implements actionSource, so its add and remove rows use kActionReceiver, the list the
// interface declares, which gives matching counts and types. Push has no interface behind it and
// takes no parameters.
constexpr MethodSpec kPushButtonMethods[] = {
    {"addActionNotificationReceiver", "pushButtonAddActionNotificationReceiver", kActionReceiver},
    {"removeActionNotificationReceiver", "pushButtonRemoveActionNotificationReceiver", kActionReceiver},
    {"Push", "pushButtonPush", kNoParams},
};
// Shared by PushButton and the three hidden action classes Sys$CheckBoxAction,
// Sys$RadioButtonAction and Sys$ListboxAction.
constexpr const char* kActionSourceOnly[] = {"actionSource"};

// ---- CheckBox and its bound action part ----
constexpr PropertySpec kCheckBoxProperties[] = {
    {"Caption", "String", "checkBoxTitleGetter", "checkBoxTitleSetter", 0, 0},
    {"Value", "Boolean", "checkBoxValueGetter", "checkBoxValueSetter", 0, 0},
    {"State", "Integer", "checkBoxStateGetter", "checkBoxStateSetter", 0, 0},
    {"TextFont", "String", "checkBoxTextFontGetter", "checkBoxTextFontSetter", 0, 0},
    {"TextSize", "Integer", "checkBoxTextSizeGetter", "checkBoxTextSizeSetter", 0, 0},
    {"Bold", "Boolean", "checkBoxBoldGetter", "checkBoxBoldSetter", 0, 0},
    {"Italic", "Boolean", "checkBoxItalicGetter", "checkBoxItalicSetter", 0, 0},
    {"Underline", "Boolean", "checkBoxUnderlineGetter", "checkBoxUnderlineSetter", 0, 0},
};
// CheckBox carries the BooleanProvider, dataNotifier and bindingPartInterface methods itself. Its
// actionSource pair lives on the separate hidden class Sys$CheckBoxAction, which has no superclass
// and is 32 bytes.
constexpr MethodSpec kCheckBoxMethods[] = {
    {"getBoolean", "checkBoxGetBoolean", kNoParams},
    {"setBoolean", "checkBoxSetBoolean", kBooleanValue},
    {"addDataNotificationReceiver", "checkBoxAddDataNotificationReceiver", kDataReceiver},
    {"removeDataNotificationReceiver", "checkBoxRemoveDataNotificationReceiver", kDataReceiver},
    {"getBoundPart", "checkBoxGetBoundPart", kSelector},
};
// Interfaces in declaration order. Each method they declare appears in kCheckBoxMethods above with
// the shared parameter list.
constexpr const char* kCheckBoxInterfaces[] = {"BooleanProvider", "dataNotifier", "bindingPartInterface"};
// Routines for Sys$CheckBoxAction. It is hidden from the class dictionary and is destroyed through
// actionPartDestructor, like the other two hidden action classes.
constexpr MethodSpec kCheckBoxActionMethods[] = {
    {"addActionNotificationReceiver", "checkBoxActionAddActionNotificationReceiver", kActionReceiver},
    {"removeActionNotificationReceiver", "checkBoxActionRemoveActionNotificationReceiver", kActionReceiver},
};

// ---- RadioButton ----
constexpr PropertySpec kRadioButtonProperties[] = {
    {"Caption", "String", "radioTitleGetter", "radioTitleSetter", 0, 0},
    {"Value", "Boolean", "radioValueGetter", "radioValueSetter", 0, 0},
    {"TextFont", "String", "radioTextFontGetter", "radioTextFontSetter", 0, 0},
    {"TextSize", "Integer", "radioTextSizeGetter", "radioTextSizeSetter", 0, 0},
    {"Bold", "Boolean", "radioBoldGetter", "radioBoldSetter", 0, 0},
    {"Italic", "Boolean", "radioItalicGetter", "radioItalicSetter", 0, 0},
    {"Underline", "Boolean", "radioUnderlineGetter", "radioUnderlineSetter", 0, 0},
};
// RadioButton implements only bindingPartInterface itself; its actionSource pair is on
// Sys$RadioButtonAction.
constexpr MethodSpec kRadioButtonMethods[] = {{"getBoundPart", "radioGetBoundPart", kSelector}};
// Shared by RadioButton and MoviePlayer, whose only interface method is getBoundPart with
// kSelector.
constexpr const char* kBindingPartOnly[] = {"bindingPartInterface"};
// Routines for the hidden Sys$RadioButtonAction class. They follow the same add-and-remove shape
// as the CheckBox action part.
constexpr MethodSpec kRadioButtonActionMethods[] = {
    {"addActionNotificationReceiver", "radioActionAddActionNotificationReceiver", kActionReceiver},
    {"removeActionNotificationReceiver", "radioActionRemoveActionNotificationReceiver", kActionReceiver},
};

// ---- Listbox and its helpers ----
constexpr MethodSpec kListSelectionProviderMethods[] = {
    {"addDataNotificationReceiver", "listSelectionProviderAddDataNotificationReceiver", kDataReceiver},
    {"removeDataNotificationReceiver", "listSelectionProviderRemoveDataNotificationReceiver", kDataReceiver},
    {"getBoolean", "listSelectionProviderGetBoolean", kNoParams},
    {"setBoolean", "listSelectionProviderSetBoolean", kBooleanValue},
    {"selectionChanging", "listSelectionProviderSelectionChanging", kNoParams},
    {"selectionChanged", "listSelectionProviderSelectionChanged", kNoParams},
};
// The interface order of the hidden listSelectionProvider class. Its six methods cover all three
// interfaces: the BooleanProvider getter and setter, the dataNotifier pair, and the two selection
// callbacks.
constexpr const char* kListSelectionProviderInterfaces[] = {"BooleanProvider", "dataNotifier",
                                                            "listSelectionNotificationReceiver"};
// Two property styles are mixed here. Some rows use dedicated list routines with param 0, and
// others use pane accessors whose param is a listbox field offset from the layout table, so
// Hierarchical reads L::listbox::Hierarchical. EnableDrag reads through paneBoolGetter but writes
// through its own listEnableDragSetter. Six properties have no pane offset and no setter beyond
// their own routines, and ListCount, LastIndex and SelCount are read-only.
constexpr PropertySpec kListboxProperties[] = {
    {"TextFont", "String", "listTextFontGetter", "listTextFontSetter", 0, 0},
    {"TextSize", "Integer", "listTextSizeGetter", "listTextSizeSetter", 0, 0},
    {"Bold", "Boolean", "listBoldGetter", "listBoldSetter", 0, 0},
    {"Italic", "Boolean", "listItalicGetter", "listItalicSetter", 0, 0},
    {"Underline", "Boolean", "listUnderlineGetter", "listUnderlineSetter", 0, 0},
    {"ListCount", "Integer", "listCountGetter", nullptr, 0, 0},
    {"ListIndex", "Integer", "listSelectionGetter", "listSelectionSetter", 0, 0},
    {"Text", "String", "listTextGetter", "listTextSetter", 0, 0},
    {"ColumnCount", "Integer", "listColumnCountGetter", "listColumnCountSetter", 0, 0},
    {"ColumnWidths", "String", "listColumnWidthsGetter", "listColumnWidthsSetter", 0, 0},
    {"Hierarchical", "Boolean", "paneBoolGetter", "paneBoolSetter", L::listbox::Hierarchical, 0},
    {"LastIndex", "Integer", "listLastIndexGetter", nullptr, 0, 0},
    {"EnableDrag", "Boolean", "paneBoolGetter", "listEnableDragSetter", L::listbox::EnableDrag, 0},
    {"SelectionType", "Integer", "paneIntGetter", "paneIntSetter", L::listbox::SelectionType, 0},
    {"SelCount", "Integer", "listSelCountGetter", nullptr, 0, 0},
    {"InitialValue", "String", "paneStringGetter", "paneStringSetter", L::listbox::InitialValue, 0},
    {"HasHeading", "Boolean", "paneBoolGetter", "paneBoolSetter", L::listbox::HasHeading, 0},
    {"UseFocusRing", "Boolean", "paneBoolGetter", "paneBoolSetter", L::listbox::UseFocusRing, 0},
    {"HeadingIndex", "Integer", "listHeadingIndexGetter", "listHeadingIndexSetter", 0, 0},
};
// Rows with a fourth entry are accessor methods. Cell(row, column) reads through listGetCell and,
// when assigned to, writes through listSetCell. List is the one-parameter form keyed by row,
// handled by RuntimeGetRow and RuntimeSetRow. The rows from addListSelectionNotificationReceiver
// on, together with getBoundPart, serve the four interfaces below with their shared parameter
// lists.
constexpr MethodSpec kListboxMethods[] = {
    {"DeleteAllRows", "RuntimeListEmpty", kNoParams},
    {"AddRow", "RuntimeListAddRow", kText},
    {"AddFolder", "RuntimeListAddParent", kText},
    {"InsertRow", "RuntimeListInsertRow", kRowText},
    {"RemoveRow", "RuntimeRemoveRow", kRow},
    {"List", "RuntimeGetRow", kRow, "RuntimeSetRow"},
    {"Cell", "listGetCell", kRowColumn, "listSetCell"},
    {"CellBold", "listGetCellBold", kRowColumn, "listSetCellBold"},
    {"CellItalic", "listGetCellItalic", kRowColumn, "listSetCellItalic"},
    {"CellUnderline", "listGetCellUnderline", kRowColumn, "listSetCellUnderline"},
    {"RowPicture", "listGetRowPicture", kRow, "listSetRowPicture"},
    {"Selected", "listGetSelected", kRow, "listSetSelected"},
    {"Expanded", "listGetExpanded", kRow, "listSetExpanded"},
    {"Heading", "listGetHeading", kColumn, "listSetHeading"},
    {"addListSelectionNotificationReceiver", "listAddLSNR", kListSelectionReceiver},
    {"removeListSelectionNotificationReceiver", "listRemoveLSNR", kListSelectionReceiver},
    {"BindList", "listBindList", kListData},
    {"listDataInsertedRow", "listListDataInsertedRow", kRow},
    {"listDataRemovedRow", "listListDataRemovedRow", kRow},
    {"listDataReload", "listListDataReload", kNoParams},
    {"CellCheck", "listCellCheckGetter", kRowColumn, "listCellCheckSetter"},
    {"CellType", "listCellTypeGetter", kRowColumn, "listCellTypeSetter"},
    {"ColumnType", "listColumnTypeGetter", kColumn, "listColumnTypeSetter"},
    {"getBoundPart", "listGetBoundPart", kSelector},
};
// Listbox's four interfaces. Each method they declare appears in kListboxMethods, including
// BindList with kListData for ListInterface.
constexpr const char* kListboxInterfaces[] = {"listSelectionNotifier", "listDataNotificationReceiver",
                                              "bindingPartInterface", "ListInterface"};
::EventTableEntry kListboxEvents[] = {
    {0, "Change", NO_EVENT_PARAMS},
    {0, "DoubleClick", NO_EVENT_PARAMS},
    {0, "KeyDown", "Key As String", "Boolean", 0, nullptr},
    {0, "EnableMenuItems", NO_EVENT_PARAMS},
    {0, "ExpandRow", "Row As Integer", nullptr, 0, nullptr},
    {0, "CollapseRow", "Row As Integer", nullptr, 0, nullptr},
    {0, "DragRow", "drag As DragItem, row As Integer", "Boolean", 0, nullptr},
    {0, "SortColumn", "column As Integer", "Boolean", 0, nullptr},
    {0, "CellAction", "Row As Integer, Column As Integer", nullptr, 0, nullptr},
    {0, "GotFocus", NO_EVENT_PARAMS},
    {0, "LostFocus", NO_EVENT_PARAMS},
};
// Methods of the hidden Sys$ListboxAction class: only the actionSource pair.
constexpr MethodSpec kListboxActionMethods[] = {
    {"addActionNotificationReceiver", "listboxActionAddActionNotificationReceiver", kActionReceiver},
    {"removeActionNotificationReceiver", "listboxActionRemoveActionNotificationReceiver", kActionReceiver},
};
// listColumnValueProvider implements five interfaces with seven methods: getString, setString, the
// data-notifier pair, the two selection callbacks and dataAvailable. At 36 bytes it is four bytes
// larger than the other hidden list helper, and both are destroyed through listPartDestructor.
constexpr MethodSpec kListColumnValueProviderMethods[] = {
    {"getString", "listColumnValueProviderGetString", kNoParams},
    {"setString", "listColumnValueProviderSetString", kStringValue},
    {"addDataNotificationReceiver", "listColumnValueProviderAddDataNotificationReceiver", kDataReceiver},
    {"removeDataNotificationReceiver", "listColumnValueProviderRemoveDataNotificationReceiver", kDataReceiver},
    {"selectionChanging", "listColumnValueProviderSelectionChanging", kNoParams},
    {"selectionChanged", "listColumnValueProviderSelectionChanged", kNoParams},
    {"dataAvailable", "listColumnValueProviderDataAvailable", kNoParams},
};
// In declaration order; each name has at least one matching row in the method table above.
constexpr const char* kListColumnValueProviderInterfaces[] = {"listSelectionNotificationReceiver", "StringProvider",
                                                              "StringInterface", "dataNotifier",
                                                              "DataAvailableProvider"};

// ---- EditField ----
constexpr PropertySpec kEditFieldProperties[] = {
    {"Text", "String", "editTextGetter", "editTextSetter", 0, 0},
    {"TextStyleData", "String", "editTextStyleDataGetter", nullptr, 0, 0},
    {"Border", "Boolean", "editBorderGetter", "editBorderSetter", 0, 0},
    {"MultiLine", "Boolean", "editMultiLineGetter", "editMultiLineSetter", 0, 0},
    {"ReadOnly", "Boolean", "editReadOnlyGetter", "editReadOnlySetter", 0, 0},
    {"Password", "Boolean", "editPasswordGetter", "editPasswordSetter", 0, 0},
    {"Styled", "Boolean", "paneBoolGetter", "paneBoolSetter", L::editField::Styled, 0},
    {"AcceptTabs", "Boolean", "paneBoolGetter", "paneBoolSetter", L::editField::AcceptTabs, 0},
    {"TextColor", "Color", "paneIntGetter", "editTextColorSetter", L::editField::TextColor, 0},
    {"BackColor", "Color", "paneIntGetter", "editBackColorSetter", L::editField::BackColor, 0},
    {"ScrollBar", "Boolean", "editScrollBarGetter", "editScrollBarSetter", 0, 0},
    {"TextFont", "String", "editTextFontGetter", "editTextFontSetter", 0, 0},
    {"TextSize", "Integer", "editTextSizeGetter", "editTextSizeSetter", 0, 0},
    {"Bold", "Boolean", "editBoldGetter", "editBoldSetter", 0, 0},
    {"Italic", "Boolean", "editItalicGetter", "editItalicSetter", 0, 0},
    {"Underline", "Boolean", "editUnderlineGetter", "editUnderlineSetter", 0, 0},
    {"SelStart", "Integer", "editSelStartGetter", "editSelStartSetter", 0, 0},
    {"SelLength", "Integer", "editSelLengthGetter", "editSelLengthSetter", 0, 0},
    {"SelText", "String", "editSelTextGetter", "editSelTextSetter", 0, 0},
    {"LimitText", "Integer", "editLimitTextGetter", "editLimitTextSetter", 0, 0},
    {"SelBold", "Boolean", "editSelBoldGetter", "editSelBoldSetter", 0, 0},
    {"SelUnderline", "Boolean", "editSelUnderlineGetter", "editSelUnderlineSetter", 0, 0},
    {"SelItalic", "Boolean", "editSelItalicGetter", "editSelItalicSetter", 0, 0},
    {"SelOutline", "Boolean", "editSelOutlineGetter", "editSelOutlineSetter", 0, 0},
    {"SelShadow", "Boolean", "editSelShadowGetter", "editSelShadowSetter", 0, 0},
    {"SelCondense", "Boolean", "editSelCondenseGetter", "editSelCondenseSetter", 0, 0},
    {"SelExtend", "Boolean", "editSelExtendGetter", "editSelExtendSetter", 0, 0},
    {"SelPlain", "Boolean", "editSelPlainGetter", "editSelPlainSetter", 0, 0},
    {"SelTextFont", "String", "editSelTextFontGetter", "editSelTextFontSetter", 0, 0},
    {"SelTextSize", "Integer", "editSelTextSizeGetter", "editSelTextSizeSetter", 0, 0},
    {"SelTextColor", "Color", "editSelTextColorGetter", "editSelTextColorSetter", 0, 0},
    {"LiveUpdate", "Boolean", "paneBoolGetter", "paneBoolSetter", L::editField::LiveUpdate, 0},
    {"UseFocusRing", "Boolean", "paneBoolGetter", "paneBoolSetter", L::editField::UseFocusRing, 0},
};
// A local parameter list, because SetTextAndStyle belongs to no interface and needs no list shared
// with one.
constexpr ParameterSpec kTextAndStyle[] = {{"text", "String"}, {"style", "String"}};
// Only setString serves an interface (StringInterface), so it must use kStringValue. The seven
// toggles and styledTextPrinter take no parameters.
constexpr MethodSpec kEditFieldMethods[] = {
    {"ToggleSelectionBold", "editToggleSelectionBold", kNoParams},
    {"ToggleSelectionUnderline", "editToggleSelectionUnderline", kNoParams},
    {"ToggleSelectionItalic", "editToggleSelectionItalic", kNoParams},
    {"ToggleSelectionShadow", "editToggleSelectionShadow", kNoParams},
    {"ToggleSelectionOutline", "editToggleSelectionOutline", kNoParams},
    {"ToggleSelectionCondense", "editToggleSelectionCondense", kNoParams},
    {"ToggleSelectionExtend", "editToggleSelectionExtend", kNoParams},
    {"SetTextAndStyle", "editSetTextAndStyle", kTextAndStyle},
    {"setString", "editSetString", kStringValue},
    {"styledTextPrinter", "editStyledTextPrinter", kNoParams},
};
// Used by EditField only.
constexpr const char* kStringInterfaceOnly[] = {"StringInterface"};
::EventTableEntry kEditFieldEvents[] = {
    {0, "KeyDown", "Key As String", "Boolean", 0, nullptr},
    {0, "GotFocus", NO_EVENT_PARAMS},
    {0, "LostFocus", NO_EVENT_PARAMS},
    {0, "SelChange", NO_EVENT_PARAMS},
    {0, "TextChange", NO_EVENT_PARAMS},
    {0, "EnableMenuItems", NO_EVENT_PARAMS},
};

// ---- drawn controls ----
constexpr PropertySpec kLineProperties[] = {
    {"Visible", "Boolean", "controlVisibleGetter", "ControlVisibleSetter", 0, 0},
    {"X1", "Integer", "paneIntGetter", "linePosSetter", L::line::X1, 0},
    {"X2", "Integer", "paneIntGetter", "linePosSetter", L::line::X2, 0},
    {"Y1", "Integer", "paneIntGetter", "linePosSetter", L::line::Y1, 0},
    {"Y2", "Integer", "paneIntGetter", "linePosSetter", L::line::Y2, 0},
    {"BorderWidth", "Integer", "paneIntGetter", "paneIntSetter", L::line::BorderWidth, 0},
    {"LineColor", "Color", "paneIntGetter", "paneIntSetter", L::line::LineColor, 0},
};
// Scroll bars and sliders: selectors 0 minimum, 1 value, 2 maximum, 3 line
// step, 4 page step, 5 live scroll.
constexpr PropertySpec kScrollerProperties[] = {
    {"Minimum", "Integer", "scrollerPropGetter", "scrollerPropSetter", 0, 0},
    {"Value", "Integer", "scrollerPropGetter", "scrollerPropSetter", 1, 0},
    {"Maximum", "Integer", "scrollerPropGetter", "scrollerPropSetter", 2, 0},
    {"LineStep", "Integer", "scrollerPropGetter", "scrollerPropSetter", 3, 0},
    {"PageStep", "Integer", "scrollerPropGetter", "scrollerPropSetter", 4, 0},
    {"LiveScroll", "Boolean", "scrollerPropGetter", "scrollerPropSetter", 5, 0},
};
::EventTableEntry kScrollBarEvents[] = {{0, "ValueChanged", NO_EVENT_PARAMS}};
::EventTableEntry kSliderEvents[] = {{0, "ValueChanged", NO_EVENT_PARAMS}};
// Text and Caption are two names for one field, L::staticText::Text, read and written by the same
// routines. Bold, Italic and Underline share staticAttributeSetter, which receives each property's
// own field offset as param. MultiLine is the only row written by the plain paneBoolSetter.
constexpr PropertySpec kStaticTextProperties[] = {
    {"Text", "String", "paneStringGetter", "staticCaptionSetter", L::staticText::Text, 0},
    {"Caption", "String", "paneStringGetter", "staticCaptionSetter", L::staticText::Text, 0},
    {"TextAlign", "Integer", "paneIntGetter", "staticTextAlignSetter", L::staticText::TextAlign, 0},
    {"TextColor", "Color", "paneIntGetter", "staticTextColorSetter", L::staticText::TextColor, 0},
    {"TextFont", "String", "paneStringGetter", "staticTextFontSetter", L::staticText::TextFont, 0},
    {"TextSize", "Integer", "paneIntGetter", "staticTextSizeSetter", L::staticText::TextSize, 0},
    {"Bold", "Boolean", "paneBoolGetter", "staticAttributeSetter", L::staticText::Bold, 0},
    {"Italic", "Boolean", "paneBoolGetter", "staticAttributeSetter", L::staticText::Italic, 0},
    {"Underline", "Boolean", "paneBoolGetter", "staticAttributeSetter", L::staticText::Underline, 0},
    {"MultiLine", "Boolean", "paneBoolGetter", "paneBoolSetter", L::staticText::MultiLine, 0},
};
// GroupBox goes through dedicated group routines with param 0 rather than through pane accessors
// and layout offsets.
constexpr PropertySpec kGroupBoxProperties[] = {
    {"Caption", "String", "groupCaptionGetter", "groupCaptionSetter", 0, 0},
    {"TextFont", "String", "groupTextFontGetter", "groupTextFontSetter", 0, 0},
    {"TextSize", "Integer", "groupTextSizeGetter", "groupTextSizeSetter", 0, 0},
    {"Bold", "Boolean", "groupBoldGetter", "groupBoldSetter", 0, 0},
    {"Italic", "Boolean", "groupItalicGetter", "groupItalicSetter", 0, 0},
    {"Underline", "Boolean", "groupUnderlineGetter", "groupUnderlineSetter", 0, 0},
};
// Every value is a pane integer at the rectangle's own layout offset, with the generic setter.
// Rectangle has separate top-left and bottom-right colours where Oval and RoundRectangle have a
// single BorderColor.
constexpr PropertySpec kRectangleProperties[] = {
    {"FillColor", "Color", "paneIntGetter", "paneIntSetter", L::rectangle::FillColor, 0},
    {"BorderWidth", "Integer", "paneIntGetter", "paneIntSetter", L::rectangle::BorderWidth, 0},
    {"TopLeftColor", "Color", "paneIntGetter", "paneIntSetter", L::rectangle::TopLeftColor, 0},
    {"BottomRightColor", "Color", "paneIntGetter", "paneIntSetter", L::rectangle::BottomRightColor, 0},
};
// Same pattern as Rectangle, with offsets from L::oval.
constexpr PropertySpec kOvalProperties[] = {
    {"FillColor", "Color", "paneIntGetter", "paneIntSetter", L::oval::FillColor, 0},
    {"BorderWidth", "Integer", "paneIntGetter", "paneIntSetter", L::oval::BorderWidth, 0},
    {"BorderColor", "Color", "paneIntGetter", "paneIntSetter", L::oval::BorderColor, 0},
};
// OvalWidth and OvalHeight go through paneShortGetter and paneShortSetter, unlike the int
// accessors of the other rows.
constexpr PropertySpec kRoundRectangleProperties[] = {
    {"FillColor", "Color", "paneIntGetter", "paneIntSetter", L::roundRectangle::FillColor, 0},
    {"BorderWidth", "Integer", "paneIntGetter", "paneIntSetter", L::roundRectangle::BorderWidth, 0},
    {"BorderColor", "Color", "paneIntGetter", "paneIntSetter", L::roundRectangle::BorderColor, 0},
    {"OvalWidth", "Integer", "paneShortGetter", "paneShortSetter", L::roundRectangle::OvalWidth, 0},
    {"OvalHeight", "Integer", "paneShortGetter", "paneShortSetter", L::roundRectangle::OvalHeight, 0},
};
// Graphics is read-only. Backdrop reads through paneObjGetter at L::canvas::Backdrop and writes
// through its own canvasBackdropSetter.
constexpr PropertySpec kCanvasProperties[] = {
    {"Graphics", "Graphics", "canvasGraphicsGetter", nullptr, 0, 0},
    {"Backdrop", "Picture", "paneObjGetter", "canvasBackdropSetter", L::canvas::Backdrop, 0},
};
::EventTableEntry kCanvasEvents[] = {
    {0, "Paint", "g As Graphics", nullptr, 0, nullptr},
    {0, "MouseDown", kXY, "Boolean", 0, nullptr},
    {0, "MouseDrag", kXY, nullptr, 0, nullptr},
    {0, "MouseUp", kXY, nullptr, 0, nullptr},
};

// ---- PopupMenu and its row-tag helper ----
constexpr MethodSpec kPopupRowTagMethods[] = {
    {"getString", "popupRowTagGetString", kNoParams},
    {"addDataNotificationReceiver", "popupRowTagAddDataNotificationReceiver", kDataReceiver},
    {"removeDataNotificationReceiver", "popupRowTagRemoveDataNotificationReceiver", kDataReceiver},
    {"dataAvailable", "popupRowTagDataAvailable", kNoParams},
    {"dataChanged", "popupRowTagDataChanged", kNoParams},
};
// The interface order of sys$popupRowTag. Its five methods are getString, the dataNotifier pair,
// dataAvailable and the receiver's dataChanged. It implements StringProvider but not
// StringInterface, so it has no setString.
constexpr const char* kPopupRowTagInterfaces[] = {"StringProvider", "dataNotifier", "DataAvailableProvider",
                                                  "dataNotificationReceiver"};
// Text is read-only here, unlike Listbox's. ListCount and ListIndex use the RuntimePopup routines,
// and InitialValue is a pane string at L::popupMenu::InitialValue.
constexpr PropertySpec kPopupMenuProperties[] = {
    {"TextFont", "String", "popupTextFontGetter", "popupTextFontSetter", 0, 0},
    {"TextSize", "Integer", "popupTextSizeGetter", "popupTextSizeSetter", 0, 0},
    {"Bold", "Boolean", "popupBoldGetter", "popupBoldSetter", 0, 0},
    {"Italic", "Boolean", "popupItalicGetter", "popupItalicSetter", 0, 0},
    {"Underline", "Boolean", "popupUnderlineGetter", "popupUnderlineSetter", 0, 0},
    {"ListCount", "Integer", "RuntimePopupCountGetter", nullptr, 0, 0},
    {"ListIndex", "Integer", "RuntimePopupSelectionGetter", "RuntimePopupSelectionSetter", 0, 0},
    {"Text", "String", "popupTextGetter", nullptr, 0, 0},
    {"InitialValue", "String", "paneStringGetter", "paneStringSetter", L::popupMenu::InitialValue, 0},
};
// PopupMenu's InsertRow takes an index and then the text, while Listbox's takes a row and then the
// text through kRowText.
constexpr ParameterSpec kIndexText[] = {{"index", "Integer"}, {"text", "String"}};
// List and RowTag are accessor methods: reading calls the first routine and assigning calls the
// second. getString reads through RuntimePopupGetString to serve StringProvider. RemoveRow takes
// kIndex here, where Listbox uses kRow.
constexpr MethodSpec kPopupMenuMethods[] = {
    {"DeleteAllRows", "RuntimePopupEmpty", kNoParams},
    {"AddRow", "RuntimePopupAddRow", kText},
    {"AddSeparator", "RuntimePopupAddSeparator", kNoParams},
    {"RemoveRow", "RuntimePopupRemoveRow", kIndex},
    {"List", "RuntimePopupGetRow", kIndex, "RuntimePopupSetRow"},
    {"InsertRow", "RuntimePopupInsertRow", kIndexText},
    {"getString", "RuntimePopupGetString", kNoParams},
    {"addDataNotificationReceiver", "popupAddDataNotificationReceiver", kDataReceiver},
    {"removeDataNotificationReceiver", "popupRemoveDataNotificationReceiver", kDataReceiver},
    {"dataAvailable", "popupDataAvailable", kNoParams},
    {"BindList", "popupBindList", kListData},
    {"listDataInsertedRow", "popupListDataInsertedRow", kRow},
    {"listDataRemovedRow", "popupListDataRemovedRow", kRow},
    {"listDataReload", "popupListDataReload", kNoParams},
    {"RowTag", "RuntimePopupGetRowTag", kIndex, "RuntimePopupSetRowTag"},
    {"getBoundPart", "popupGetBoundPart", kSelector},
};
// Six interfaces. Each method they declare appears in kPopupMenuMethods above with the shared
// parameter list.
constexpr const char* kPopupMenuInterfaces[] = {"StringProvider", "dataNotifier", "DataAvailableProvider",
                                                "ListInterface", "bindingPartInterface",
                                                "listDataNotificationReceiver"};
::EventTableEntry kPopupMenuEvents[] = {{0, "Change", NO_EVENT_PARAMS}};

// ---- ProgressBar, TabPanel ----
constexpr PropertySpec kProgressBarProperties[] = {
    {"Value", "Integer", "progressValueGetter", "progressValueSetter", 0, 0},
    {"Maximum", "Integer", "progressMaximumGetter", "progressMaximumSetter", 0, 0},
};
// TabPanel declares Enabled again with the routines RectControl uses. Value has dedicated
// routines, and the rest are pane fields at L::tabPanel offsets.
constexpr PropertySpec kTabPanelProperties[] = {
    {"Enabled", "Boolean", "controlEnabledGetter", "controlEnabledSetter", 0, 0},
    {"TabDefinition", "String", "paneStringGetter", "paneStringSetter", L::tabPanel::TabDefinition, 0},
    {"Value", "Integer", "tabPanelValueGetter", "tabPanelValueSetter", 0, 0},
    {"Facing", "Integer", "paneIntGetter", "paneIntSetter", L::tabPanel::Facing, 0},
    {"SmallTabs", "Boolean", "paneBoolGetter", "paneBoolSetter", L::tabPanel::SmallTabs, 0},
    {"TextFont", "String", "paneStringGetter", "paneStringSetter", L::tabPanel::TextFont, 0},
    {"TextSize", "Integer", "paneIntGetter", "paneIntSetter", L::tabPanel::TextSize, 0},
    {"Bold", "Boolean", "paneBoolGetter", "paneBoolSetter", L::tabPanel::Bold, 0},
    {"Italic", "Boolean", "paneBoolGetter", "paneBoolSetter", L::tabPanel::Italic, 0},
    {"Underline", "Boolean", "paneBoolGetter", "paneBoolSetter", L::tabPanel::Underline, 0},
};
::EventTableEntry kTabPanelEvents[] = {{0, "Change", NO_EVENT_PARAMS}};

// ---- Graphics, PrinterSetup ----
constexpr PropertySpec kGraphicsProperties[] = {
    {"ForeColor", "Color", "graphicsForeColorGetter", "graphicsForeColorSetter", 0, 0},
    {"Width", "Integer", "graphicsWidthGetter", nullptr, 0, 0},
    {"Height", "Integer", "graphicsHeightGetter", nullptr, 0, 0},
    {"TextFont", "String", "graphicsTextFontGetter", "graphicsTextFontSetter", 0, 0},
    {"TextSize", "Integer", "graphicsTextSizeGetter", "graphicsTextSizeSetter", 0, 0},
    {"Copies", "Integer", "graphicsCopiesGetter", nullptr, 0, 0},
    {"FirstPage", "Integer", "graphicsFirstPageGetter", nullptr, 0, 0},
    {"LastPage", "Integer", "graphicsLastPageGetter", nullptr, 0, 0},
    {"Bold", "Boolean", "graphicsBoldGetter", "graphicsBoldSetter", 0, 0},
    {"Italic", "Boolean", "graphicsItalicGetter", "graphicsItalicSetter", 0, 0},
    {"Underline", "Boolean", "graphicsUnderlineGetter", "graphicsUnderlineSetter", 0, 0},
    {"PenWidth", "Integer", "graphicsPenWidthGetter", "graphicsPenWidthSetter", 0, 0},
    {"PenHeight", "Integer", "graphicsPenHeightGetter", "graphicsPenHeightSetter", 0, 0},
};
// The page measures by index.
constexpr PropertySpec kPrinterSetupProperties[] = {
    {"VerticalResolution", "Integer", "printerSetupInfoGetter", nullptr, 0, 0},
    {"HorizontalResolution", "Integer", "printerSetupInfoGetter", nullptr, 1, 0},
    {"Left", "Integer", "printerSetupInfoGetter", nullptr, 2, 0},
    {"Top", "Integer", "printerSetupInfoGetter", nullptr, 3, 0},
    {"Width", "Integer", "printerSetupInfoGetter", nullptr, 4, 0},
    {"Height", "Integer", "printerSetupInfoGetter", nullptr, 5, 0},
    {"PageLeft", "Integer", "printerSetupInfoGetter", nullptr, 6, 0},
    {"PageTop", "Integer", "printerSetupInfoGetter", nullptr, 7, 0},
    {"PageWidth", "Integer", "printerSetupInfoGetter", nullptr, 8, 0},
    {"PageHeight", "Integer", "printerSetupInfoGetter", nullptr, 9, 0},
    {"SetupString", "String", "printerSetupStringGetter", "printerSetupStringSetter", 0, 0},
};

// ---- devices ----
constexpr PropertySpec kSocketProperties[] = {
    {"Address", "String", "stringGetter", "stringSetter", L::socket::Address, 0},
    {"Port", "Integer", "intFieldGetter", "intFieldSetter", L::socket::Port, 0},
    {"LocalAddress", "String", "socketLocalAddressGetter", nullptr, 0, 0},
    {"RemoteAddress", "String", "socketRemoteAddressGetter", nullptr, 0, 0},
    {"LastErrorCode", "Integer", "socketLastErrorCode", nullptr, 0, 0},
    {"Lookahead", "String", "socketLookahead", nullptr, 0, 0},
    {"PPPStatus", "Integer", "socketPPPStatus", nullptr, 0, 0},
};
::EventTableEntry kSocketEvents[] = {
    {0, "Connected", NO_EVENT_PARAMS},
    {0, "DataAvailable", NO_EVENT_PARAMS},
    {0, "Error", NO_EVENT_PARAMS},
    {0, "SendComplete", NO_EVENT_PARAMS},
};
// Mode and Period go through dedicated routines with param 0.
constexpr PropertySpec kTimerProperties[] = {
    {"Mode", "Integer", "timerModeGetter", "timerModeSetter", 0, 0},
    {"Period", "Integer", "timerPeriodGetter", "timerPeriodSetter", 0, 0},
};
::EventTableEntry kTimerEvents[] = {{0, "Action", NO_EVENT_PARAMS}};
// Serial keeps its settings in its own instance fields. Baud, Bits, Stop, Parity and Port use the
// short-field accessors, the three Boolean flags use the byte-field accessors, and SerialPort uses
// the object-field accessors. Lookahead is read-only.
constexpr PropertySpec kSerialProperties[] = {
    {"Baud", "Integer", "shortFieldGetter", "shortFieldSetter", L::serial::Baud, 0},
    {"Bits", "Integer", "shortFieldGetter", "shortFieldSetter", L::serial::Bits, 0},
    {"Stop", "Integer", "shortFieldGetter", "shortFieldSetter", L::serial::Stop, 0},
    {"Parity", "Integer", "shortFieldGetter", "shortFieldSetter", L::serial::Parity, 0},
    {"Port", "Integer", "shortFieldGetter", "shortFieldSetter", L::serial::Port, 0},
    {"XON", "Boolean", "byteFieldGetter", "byteFieldSetter", L::serial::XON, 0},
    {"CTS", "Boolean", "byteFieldGetter", "byteFieldSetter", L::serial::CTS, 0},
    {"DTR", "Boolean", "byteFieldGetter", "byteFieldSetter", L::serial::DTR, 0},
    {"Lookahead", "String", "serialLookaheadGetter", nullptr, 0, 0},
    {"SerialPort", "SerialPort", "objGetter", "objSetter", L::serial::SerialPort, 0},
};
::EventTableEntry kSerialEvents[] = {{0, "DataAvailable", NO_EVENT_PARAMS}};

// ---- movies ----
constexpr MethodSpec kMoviePlayerActionMethods[] = {{"PerformAction", "moviePlayerActionPerformAction", kNoParams}};
// Used by MoviePlayerAction only, whose PerformAction matches the interface's single method with
// no parameters.
constexpr const char* kActionReceiverOnly[] = {"actionNotificationReceiver"};
// Most properties are pane fields at L::moviePlayer offsets. Movie is an object field written by
// mediaMovieSetter, and ControllerWidth and ControllerHeight are read-only.
constexpr PropertySpec kMoviePlayerProperties[] = {
    {"Controller", "Integer", "paneIntGetter", "paneIntSetter", L::moviePlayer::Controller, 0},
    {"Looping", "Boolean", "paneBoolGetter", "paneBoolSetter", L::moviePlayer::Looping, 0},
    {"Palindrome", "Boolean", "paneBoolGetter", "paneBoolSetter", L::moviePlayer::Palindrome, 0},
    {"AutoResize", "Boolean", "paneBoolGetter", "paneBoolSetter", L::moviePlayer::AutoResize, 0},
    {"Border", "Boolean", "paneBoolGetter", "paneBoolSetter", L::moviePlayer::Border, 0},
    {"Speaker", "Boolean", "paneBoolGetter", "paneBoolSetter", L::moviePlayer::Speaker, 0},
    {"HasStep", "Boolean", "paneBoolGetter", "paneBoolSetter", L::moviePlayer::HasStep, 0},
    {"Movie", "Movie", "paneObjGetter", "mediaMovieSetter", L::moviePlayer::Movie, 0},
    {"ControllerWidth", "Integer", "mediaControllerWidthGetter", nullptr, 0, 0},
    {"ControllerHeight", "Integer", "mediaControllerHeightGetter", nullptr, 0, 0},
};
// Play and Stop take no parameters. getBoundPart serves bindingPartInterface, as it does for the
// other bound controls.
constexpr MethodSpec kMoviePlayerMethods[] = {
    {"Play", "RuntimeMediaPlay", kNoParams},
    {"Stop", "RuntimeMediaStop", kNoParams},
    {"getBoundPart", "mediaGetBoundPart", kSelector},
};
::EventTableEntry kMoviePlayerEvents[] = {
    {0, "Play", NO_EVENT_PARAMS},
    {0, "Stop", NO_EVENT_PARAMS},
    {0, "ControllerSizeChanged", NO_EVENT_PARAMS},
};

// All read-only, since every row has a null setter. The string fields use stringGetter and the
// speeds use intFieldGetter at L::serialPort offsets.
constexpr PropertySpec kSerialPortProperties[] = {
    {"Name", "String", "stringGetter", nullptr, L::serialPort::Name, 0},
    {"InputDriverName", "String", "stringGetter", nullptr, L::serialPort::InputDriverName, 0},
    {"OutputDriverName", "String", "stringGetter", nullptr, L::serialPort::OutputDriverName, 0},
    {"RatedSpeed", "Integer", "intFieldGetter", nullptr, L::serialPort::RatedSpeed, 0},
    {"MaximumSpeed", "Integer", "intFieldGetter", nullptr, L::serialPort::MaximumSpeed, 0},
};
// Instrument is read with intFieldGetter at its layout offset but written through
// notePlayerInstrumentSetter.
constexpr PropertySpec kNotePlayerProperties[] = {
    {"Instrument", "Integer", "intFieldGetter", "notePlayerInstrumentSetter", L::notePlayer::Instrument, 0},
};

// ---- DatabaseQuery ----
constexpr PropertySpec kDatabaseQueryProperties[] = {
    {"Database", "Database", "objGetter", "objSetter", L::databaseQuery::Database, 0},
    {"SQLQuery", "String", "stringGetter", "stringSetter", L::databaseQuery::SQLQuery, 0},
};
// setString is bound to databaseQuerySetParameter, so an interface method name can map to a
// routine with another name. The remaining rows cover listDataProvider, listDataNotifier and
// actionNotificationReceiver.
constexpr MethodSpec kDatabaseQueryMethods[] = {
    {"GetCount", "databaseQueryGetCount", kNoParams},
    {"GetRow", "databaseQueryGetRow", kIndex},
    {"RunQuery", "databaseQueryRunQuery", kNoParams},
    {"addListDataNotificationReceiver", "databaseQueryAddListDataNotificationReceiver", kListDataReceiver},
    {"removeListDataNotificationReceiver", "databaseQueryRemoveListDataNotificationReceiver", kListDataReceiver},
    {"PerformAction", "databaseQueryPerformAction", kNoParams},
    {"setString", "databaseQuerySetParameter", kStringValue},
};
// Four interfaces. Each method they declare appears in kDatabaseQueryMethods, and RunQuery is the
// one method outside them.
constexpr const char* kDatabaseQueryInterfaces[] = {"listDataProvider", "listDataNotifier",
                                                    "actionNotificationReceiver", "StringInterface"};

// Short aliases for the traits column: kNamed rows go into the class dictionary, and kHidden rows
// are the helper classes used by controls.
constexpr uint32_t kNamed = kInDictionary;
constexpr uint32_t kHidden = kNotInDictionary;

// A row naming a superclass comes after that superclass: Window before Applet and Dialog, Control
// before RectControl, Line and NotePlayer, and RectControl before its subclasses. Applet and
// Dialog are 112 bytes like Window and add no properties, methods or events. Only Socket, Serial
// and NotePlayer name a constructor. Object is 24 bytes with no members, the same size as the
// interface classes.
constexpr ClassSpec kControlClasses[] = {
    {"Object", nullptr, 24, nullptr, {}, {}, {}, {}, kNamed, nullptr, nullptr},
    {"Picture", nullptr, 36, nullptr, kPictureProperties, {}, {}, {}, kNamed, nullptr, "pictureDestructor"},
    {"Movie", nullptr, 40, nullptr, kMovieProperties, {}, {}, {}, kNamed, nullptr, "movieDestructor"},
    {"RGBSurface", nullptr, 44, nullptr, {}, {}, {}, {}, kNamed, nullptr, "rgbSurfaceDestructor"},
    {"Window", nullptr, 112, nullptr, kWindowProperties, {}, kWindowEvents, {}, kNamed, nullptr, "windowDestructor"},
    {"Applet", nullptr, 112, "Window", {}, {}, {}, {}, kNamed, nullptr, nullptr},
    {"Dialog", nullptr, 112, "Window", {}, {}, {}, {}, kNamed, nullptr, nullptr},
    {"Control", nullptr, 88, nullptr, kControlProperties, {}, kControlEvents, {}, kNamed, nullptr, "controlDestructor"},
    {"RectControl", nullptr, 88, "Control", kRectControlProperties, {}, kRectControlEvents, {}, kNamed, nullptr, nullptr},
    {"PushButton", nullptr, 116, "RectControl", kPushButtonProperties, kPushButtonMethods, kPushButtonEvents, kActionSourceOnly, kNamed, nullptr, nullptr},
    {"CheckBox", nullptr, 128, "RectControl", kCheckBoxProperties, kCheckBoxMethods, kCheckBoxEvents, kCheckBoxInterfaces, kNamed, nullptr, nullptr},
    {"Sys$CheckBoxAction", nullptr, 32, nullptr, {}, kCheckBoxActionMethods, {}, kActionSourceOnly, kHidden, nullptr, "actionPartDestructor"},
    {"RadioButton", nullptr, 120, "RectControl", kRadioButtonProperties, kRadioButtonMethods, kRadioButtonEvents, kBindingPartOnly, kNamed, nullptr, nullptr},
    {"Sys$RadioButtonAction", nullptr, 32, nullptr, {}, kRadioButtonActionMethods, {}, kActionSourceOnly, kHidden, nullptr, "actionPartDestructor"},
    {"listSelectionProvider", nullptr, 32, nullptr, {}, kListSelectionProviderMethods, {}, kListSelectionProviderInterfaces, kHidden, nullptr, "listPartDestructor"},
    {"Listbox", nullptr, 332, "RectControl", kListboxProperties, kListboxMethods, kListboxEvents, kListboxInterfaces, kNamed, nullptr, "listboxDestructor"},
    {"Sys$ListboxAction", nullptr, 32, nullptr, {}, kListboxActionMethods, {}, kActionSourceOnly, kHidden, nullptr, "actionPartDestructor"},
    {"listColumnValueProvider", nullptr, 36, nullptr, {}, kListColumnValueProviderMethods, {}, kListColumnValueProviderInterfaces, kHidden, nullptr, "listPartDestructor"},
    {"EditField", nullptr, 136, "RectControl", kEditFieldProperties, kEditFieldMethods, kEditFieldEvents, kStringInterfaceOnly, kNamed, nullptr, "editFieldDestructor"},
    {"Line", nullptr, 112, "Control", kLineProperties, {}, {}, {}, kNamed, nullptr, nullptr},
    {"ScrollBar", nullptr, 116, "RectControl", kScrollerProperties, {}, kScrollBarEvents, {}, kNamed, nullptr, nullptr},
    {"Slider", nullptr, 116, "RectControl", kScrollerProperties, {}, kSliderEvents, {}, kNamed, nullptr, nullptr},
    {"StaticText", nullptr, 116, "RectControl", kStaticTextProperties, {}, {}, {}, kNamed, nullptr, nullptr},
    {"GroupBox", nullptr, 104, "RectControl", kGroupBoxProperties, {}, {}, {}, kNamed, nullptr, nullptr},
    {"Rectangle", nullptr, 104, "RectControl", kRectangleProperties, {}, {}, {}, kNamed, nullptr, nullptr},
    {"Oval", nullptr, 100, "RectControl", kOvalProperties, {}, {}, {}, kNamed, nullptr, nullptr},
    {"RoundRectangle", nullptr, 104, "RectControl", kRoundRectangleProperties, {}, {}, {}, kNamed, nullptr, nullptr},
    {"Canvas", nullptr, 100, "RectControl", kCanvasProperties, {}, kCanvasEvents, {}, kNamed, nullptr, nullptr},
    {"sys$popupRowTag", nullptr, 32, nullptr, {}, kPopupRowTagMethods, {}, kPopupRowTagInterfaces, kHidden, nullptr, "popupRowTagDestructor"},
    {"PopupMenu", nullptr, 116, "RectControl", kPopupMenuProperties, kPopupMenuMethods, kPopupMenuEvents, kPopupMenuInterfaces, kNamed, nullptr, nullptr},
    {"ProgressBar", nullptr, 96, "RectControl", kProgressBarProperties, {}, {}, {}, kNamed, nullptr, nullptr},
    {"TabPanel", nullptr, 120, "RectControl", kTabPanelProperties, {}, kTabPanelEvents, {}, kNamed, nullptr, nullptr},
    {"Graphics", nullptr, 40, nullptr, kGraphicsProperties, {}, {}, {}, kNamed, nullptr, "graphicsDestructor"},
    {"PrinterSetup", nullptr, 32, nullptr, kPrinterSetupProperties, {}, {}, {}, kNamed, nullptr, "printerSetupDestructor"},
    {"Socket", nullptr, 36, nullptr, kSocketProperties, {}, kSocketEvents, {}, kNamed, "socketConstructor", "socketDestructor"},
    {"Timer", nullptr, 40, nullptr, kTimerProperties, {}, kTimerEvents, {}, kNamed, nullptr, "timerDestructor"},
    {"Serial", nullptr, 64, nullptr, kSerialProperties, {}, kSerialEvents, {}, kNamed, "serialConstructor", "serialDestructor"},
    {"MoviePlayerAction", nullptr, 32, nullptr, {}, kMoviePlayerActionMethods, {}, kActionReceiverOnly, kHidden, nullptr, "moviePlayerActionDestructor"},
    {"MoviePlayer", nullptr, 108, "RectControl", kMoviePlayerProperties, kMoviePlayerMethods, kMoviePlayerEvents, kBindingPartOnly, kNamed, nullptr, "moviePlayerDestructor"},
    {"SerialPort", nullptr, 44, nullptr, kSerialPortProperties, {}, {}, {}, kNamed, nullptr, "serialPortDestructor"},
    {"NotePlayer", nullptr, 100, "Control", kNotePlayerProperties, {}, {}, {}, kNamed, "notePlayerConstructor", "notePlayerDestructor"},
    {"MouseCursor", nullptr, 28, nullptr, {}, {}, {}, {}, kNamed, nullptr, "mouseCursorDestructor"},
    {"DatabaseQuery", nullptr, 48, nullptr, kDatabaseQueryProperties, kDatabaseQueryMethods, {}, kDatabaseQueryInterfaces, kNamed, nullptr, "databaseQueryDestructor"},
};

}  // namespace

// The last family the builder runs; the span covers the whole table.
std::span<const ClassSpec> controlClassSpecs() { return kControlClasses; }

}  // namespace rt
