// The core built-in classes: the application, menus, files and streams, dates,
// exceptions, system objects, threads, memory blocks, encodings, variants and
// collections, in the order they are built and entered in the dictionary.
#include "object/builtin_class_spec.h"
#include "object/builtin_layouts.h"

namespace rt {
namespace {

namespace L = layout;
using namespace params;

// ---- Application ----
constexpr PropertySpec kApplicationProperties[] = {
    {"MouseCursor", "MouseCursor", "objGetter", "appMouseCursorSetter", L::application::MouseCursor, 0},
    {"ResourceFork", "Object", "appResourceForkGetter", nullptr, 0, 0},
};
// The single FolderItem parameter matches the "item As FolderItem" signature of the OpenDocument
// event below, so the method and the event take the same argument.
constexpr ParameterSpec kOpenDocumentParams[] = {{"item", "FolderItem"}};
// Each entry pairs the script-visible name with the name of the routine that implements it and
// with its parameter list. Both methods share their names with Application events. The
// ResourceFork property above has no setter, so scripts can only read it.
constexpr MethodSpec kApplicationMethods[] = {
    {"NewDocument", "ApplicationNewDocument", kNoParams},
    {"OpenDocument", "ApplicationOpenDocument", kOpenDocumentParams},
};
::EventTableEntry kApplicationEvents[] = {
    {0, "Open", nullptr, nullptr, 0, nullptr},
    {0, "Close", nullptr, nullptr, 0, nullptr},
    {0, "EnableMenuItems", nullptr, nullptr, 0, nullptr},
    {0, "NewDocument", nullptr, nullptr, 0, nullptr},
    {0, "OpenDocument", "item As FolderItem", nullptr, 0, nullptr},
    {0, "HandleAppleEvent", "event As AppleEvent, eventClass As String, eventID As String", "Boolean", 0, nullptr},
    {0, "Activate", nullptr, nullptr, 0, nullptr},
    {0, "Deactivate", nullptr, nullptr, 0, nullptr},
};

// ---- MenuItem ----
// The menus synchronise the native menu from the wanted states at every pass,
// so Checked, Enabled and Visible are plain byte fields.
constexpr PropertySpec kMenuItemProperties[] = {
    {"Name", "String", "stringGetter", "stringSetter", L::menuItem::Name, 0},
    {"Index", "Integer", "intFieldGetter", "intFieldSetter", L::menuItem::Index, 0},
    {"Tag", "String", "stringGetter", "stringSetter", L::menuItem::Tag, 0},
    {"BalloonHelp", "String", "stringGetter", "stringSetter", L::menuItem::BalloonHelp, 0},
    {"DisabledBalloonHelp", "String", "stringGetter", "stringSetter", L::menuItem::DisabledBalloonHelp, 0},
    {"Text", "String", "menuItemTextGetter", "menuItemTextSetter", 0, 0},
    {"Checked", "Boolean", "byteFieldGetter", "byteFieldSetter", L::menuItem::Checked, 0},
    {"Enabled", "Boolean", "byteFieldGetter", "byteFieldSetter", L::menuItem::Enabled, 0},
    {"Visible", "Boolean", "byteFieldGetter", "byteFieldSetter", L::menuItem::Visible, 0},
    {"CommandKey", "String", "stringGetter", "menuItemCommandKeySetter", L::menuItem::CommandKey, 0},
};
// Neither method takes arguments. The Checked, Enabled and Visible parameter words above are the
// layout byte offsets 62, 60 and 64. The ShownChecked and ShownEnabled bytes at 63 and 61 have no
// property, so script access reaches only the wanted-state bytes.
constexpr MethodSpec kMenuItemMethods[] = {
    {"Enable", "RuntimeEnableMenu", kNoParams},
    {"Close", "RuntimeCloseMenuItem", kNoParams},
};
// Raised by the menus: "EnableMenu" before a menu opens, "Action" when the
// item is chosen and nobody else handled it.
::EventTableEntry kMenuItemEvents[] = {
    {0, "EnableMenu", nullptr, nullptr, 0, nullptr},
    {0, "Action", nullptr, "Boolean", 0, nullptr},
};

// ---- FolderItem ----
constexpr PropertySpec kFolderItemProperties[] = {
    {"AbsolutePath", "String", "fileAbsolutePathGetter", nullptr, 0, 0},
    {"Count", "Integer", "fileCountGetter", nullptr, 0, 0},
    {"Name", "String", "fileNameGetter", "fileNameSetter", 0, 0},
    {"Length", "Integer", "fileSizeGetter", nullptr, 0, 0},
    {"ResourceForkLength", "Integer", "fileRFSizeGetter", nullptr, 0, 0},
    {"Locked", "Boolean", "fileLockedGetter", "fileLockedSetter", 0, 0},
    {"Exists", "Boolean", "fileExistsGetter", nullptr, 0, 0},
    {"Alias", "Boolean", "fileAliasGetter", nullptr, 0, 0},
    {"Visible", "Boolean", "fileVisibleGetter", "fileVisibleSetter", 0, 0},
    {"Directory", "Boolean", "fileDirectoryGetter", nullptr, 0, 0},
    {"Type", "String", "fileTypeGetter", nullptr, 0, 0},
    {"Parent", "FolderItem", "folderParentGetter", nullptr, 0, 0},
    {"CreationDate", "Date", "folderGetCreation", "folderSetCreation", 0, 0},
    {"ModificationDate", "Date", "folderGetModified", "folderSetModified", 0, 0},
    {"MacType", "String", "fileMacTypeGetter", "fileMacTypeSetter", 0, 0},
    {"MacCreator", "String", "fileMacCreatorGetter", "fileMacCreatorSetter", 0, 0},
    {"DesktopFolder", "FolderItem", "getDesktopFolder", nullptr, 0, 0},
    {"TrashFolder", "FolderItem", "getTrashFolder", nullptr, 0, 0},
    {"SharedTrashFolder", "FolderItem", "getTrashFolder", nullptr, 0, 0},
    {"TemporaryFolder", "FolderItem", "getTemporaryItemsFolder", nullptr, 0, 0},
};
// The Boolean list of OpenAsBinaryFile. Like the four lists after it, it is local to this file and
// used only by FolderItem methods.
constexpr ParameterSpec kReadWrite[] = {{"readWrite", "Boolean"}};
// The type string of CreateBinaryFile. kMacType further down has the same shape but is a separate
// array, used by the Clipboard.
constexpr ParameterSpec kFileType[] = {{"type", "String"}};
// The target of CopyFileTo, which is itself a FolderItem.
constexpr ParameterSpec kDestination[] = {{"destination", "FolderItem"}};
// The one Picture argument of SaveAsPicture.
constexpr ParameterSpec kPictureParam[] = {{"pic", "Picture"}};
// Shared by OpenStyledEditField and SaveStyledEditField, which both take an EditField.
constexpr ParameterSpec kEditFieldParam[] = {{"field", "EditField"}};
// Item and TrueItem take the shared kIndex list, and Child and TrueChild take the shared kName
// list. Every FolderItem property above passes parameter word 0 and has accessors of its own, so
// no generic field accessor reads the HasPath and Path fields at 24 and 28. TrashFolder and
// SharedTrashFolder both go through getTrashFolder.
constexpr MethodSpec kFolderItemMethods[] = {
    {"Item", "FolderItemItem", kIndex},
    {"TrueItem", "FolderItemTrueItem", kIndex},
    {"Child", "FolderChild", kName},
    {"TrueChild", "FolderTrueChild", kName},
    {"OpenAsTextFile", "FolderItemOpenTextFile", kNoParams},
    {"AppendToTextFile", "FolderItemAppendTextFile", kNoParams},
    {"CreateTextFile", "FolderItemCreateTextFile", kNoParams},
    {"OpenAsBinaryFile", "FolderItemOpenBinaryFile", kReadWrite},
    {"CreateBinaryFile", "FolderItemCreateBinaryFile", kFileType},
    {"OpenResourceFork", "FolderItemOpenResourceFork", kNoParams},
    {"CreateResourceFork", "FolderItemCreateResourceFork", kNoParams},
    {"OpenAsPicture", "FolderItemOpenImage", kNoParams},
    {"OpenAsSound", "FolderItemOpenSound", kNoParams},
    {"OpenAsMovie", "FolderItemOpenMovie", kNoParams},
    {"Delete", "FolderItemDelete", kNoParams},
    {"CreateAsFolder", "FolderItemCreateAsFolder", kNoParams},
    {"Launch", "FolderItemLaunch", kNoParams},
    {"CopyFileTo", "FolderItemCopyFileTo", kDestination},
    {"SaveAsPicture", "FolderItemSaveAsPicture", kPictureParam},
    {"OpenStyledEditField", "FolderItemOpenStyledEditField", kEditFieldParam},
    {"SaveStyledEditField", "FolderItemSaveStyledEditField", kEditFieldParam},
};

// ---- streams ----
constexpr PropertySpec kTextInputStreamProperties[] = {
    {"EOF", "Boolean", "TextInputStreamEOF", nullptr, 0, 0},
};
// The read methods take no parameters, and EOF has no setter. Close stands beside
// textInputStreamDestructor in the class table, and the 1060-byte instance size given there is the
// largest in that table.
constexpr MethodSpec kTextInputStreamMethods[] = {
    {"ReadLine", "TextInputStreamReadLine", kNoParams},
    {"ReadAll", "TextInputStreamReadAll", kNoParams},
    {"Close", "TextInputStreamClose", kNoParams},
};
// The Delimiter string is served by the generic string accessors. Their parameter word is the
// layout offset 28, just after the File field at 24. The class's 32-byte size in the table is 24 +
// 4 + 4 for those two fields.
constexpr PropertySpec kTextOutputStreamProperties[] = {
    {"Delimiter", "String", "stringGetter", "stringSetter", L::textOutputStream::Delimiter, 0},
};
// WriteLine and Write share the kText list and differ only in the routine they call.
constexpr MethodSpec kTextOutputStreamMethods[] = {
    {"WriteLine", "TextOutputStreamWriteLine", kText},
    {"Write", "TextOutputStreamWrite", kText},
    {"Close", "TextOutputStreamClose", kNoParams},
};

// ---- Date: one getter per kind of value, the selector in the parameter word ----
constexpr PropertySpec kDateProperties[] = {
    {"Year", "Integer", "dateFieldGetter", "dateFieldSetter", 0, 0},
    {"Month", "Integer", "dateFieldGetter", "dateFieldSetter", 1, 0},
    {"Day", "Integer", "dateFieldGetter", "dateFieldSetter", 2, 0},
    {"Hour", "Integer", "dateFieldGetter", "dateFieldSetter", 3, 0},
    {"Minute", "Integer", "dateFieldGetter", "dateFieldSetter", 4, 0},
    {"Second", "Integer", "dateFieldGetter", "dateFieldSetter", 5, 0},
    {"DayOfWeek", "Integer", "dateFieldGetter", nullptr, 6, 0},
    {"DayOfYear", "Integer", "dateFieldGetter", nullptr, 7, 0},
    {"WeekOfYear", "Integer", "dateFieldGetter", nullptr, 8, 0},
    {"ShortDate", "String", "dateStringGetter", nullptr, 0, 0},
    {"LongDate", "String", "dateStringGetter", nullptr, 1, 0},
    {"AbbreviatedDate", "String", "dateStringGetter", nullptr, 2, 0},
    {"ShortTime", "String", "dateStringGetter", nullptr, 3, 0},
    {"LongTime", "String", "dateStringGetter", nullptr, 4, 0},
    {"TotalSeconds", "Double", "dateTotalSecondsGetter", "dateTotalSecondsSetter", 0, 0},
};

// ---- BinaryStream ----
constexpr PropertySpec kBinaryStreamProperties[] = {
    {"LittleEndian", "Boolean", "byteFieldGetter", "byteFieldSetter", L::binaryStream::LittleEndian, 0},
    {"EOF", "Boolean", "BinaryStreamEOF", nullptr, 0, 0},
    {"Length", "Integer", "BinaryStreamGetLength", "BinaryStreamSetLength", 0, 0},
    {"Position", "Integer", "BinaryStreamGetPosition", "BinaryStreamSetPosition", 0, 0},
};
// The script names ReadSingle and WriteSingle map to routines named with Float. Integer writes
// share kIntegerValue, floating-point writes share kDoubleValue, Read takes kCount, and every
// other read takes nothing. The LittleEndian byte above sits at layout offset 28, behind the File
// field at 24, inside the 32-byte instance.
constexpr MethodSpec kBinaryStreamMethods[] = {
    {"ReadByte", "BinaryStreamReadByte", kNoParams},
    {"ReadShort", "BinaryStreamReadShort", kNoParams},
    {"ReadLong", "BinaryStreamReadLong", kNoParams},
    {"ReadPString", "BinaryStreamReadPString", kNoParams},
    {"ReadSingle", "BinaryStreamReadFloat", kNoParams},
    {"ReadDouble", "BinaryStreamReadDouble", kNoParams},
    {"Read", "BinaryStreamRead", kCount},
    {"WriteByte", "BinaryStreamWriteByte", kIntegerValue},
    {"WriteShort", "BinaryStreamWriteShort", kIntegerValue},
    {"WriteLong", "BinaryStreamWriteLong", kIntegerValue},
    {"WritePString", "BinaryStreamWritePString", kText},
    {"WriteSingle", "BinaryStreamWriteFloat", kDoubleValue},
    {"WriteDouble", "BinaryStreamWriteDouble", kDoubleValue},
    {"Write", "BinaryStreamWrite", kText},
    {"Close", "BinaryStreamClose", kNoParams},
};

// ---- Clipboard ----
constexpr PropertySpec kClipboardProperties[] = {
    {"Text", "String", "clipboardTextGetter", "clipboardTextSetter", 0, 0},
    {"Picture", "Picture", "clipboardPictureGetter", "clipboardPictureSetter", 0, 0},
};
// The type-only list used by MacDataAvailable and MacData.
constexpr ParameterSpec kMacType[] = {{"type", "String"}};
// The list of AddMacData: the type first, then the data as a String.
constexpr ParameterSpec kMacTypeAndData[] = {{"type", "String"}, {"data", "String"}};
// SetText takes kText and calls its own routine, separate from clipboardTextSetter, which backs
// the Text property. The Open and Emptied bytes at 24 and 25 are not exposed as properties. The
// instance is 32 bytes and has clipboardDestructor.
constexpr MethodSpec kClipboardMethods[] = {
    {"SetText", "clipboardSetText", kText},
    {"Close", "clipboardClose", kNoParams},
    {"TextAvailable", "clipboardTextAvailable", kNoParams},
    {"PictureAvailable", "clipboardPictureAvailable", kNoParams},
    {"MacDataAvailable", "clipboardMacDataAvailable", kMacType},
    {"MacData", "clipboardMacData", kMacType},
    {"AddMacData", "clipboardAddMacData", kMacTypeAndData},
};

// ---- Screen ----
constexpr PropertySpec kScreenProperties[] = {
    {"Left", "Integer", "screenLeftGetter", nullptr, 0, 0},
    {"Top", "Integer", "screenTopGetter", nullptr, 0, 0},
    {"Width", "Integer", "screenWidthGetter", nullptr, 0, 0},
    {"Height", "Integer", "screenHeightGetter", nullptr, 0, 0},
    {"Depth", "Integer", "screenDepthGetter", nullptr, 0, 0},
};

// ---- threads and synchronisation ----
constexpr MethodSpec kThreadMethods[] = {{"Run", "threadRun", kNoParams}};
::EventTableEntry kThreadEvents[] = {{0, "Run", nullptr, nullptr, 0, nullptr}};
// Semaphore and CriticalSection are the only classes in this table with a constructor routine as
// well as a destructor. The 28-byte instance leaves four bytes for the Handle field at layout
// offset 24.
constexpr MethodSpec kSemaphoreMethods[] = {
    {"Signal", "semaphore_signal", kNoParams},
    {"Release", "semaphore_release", kNoParams},
};
// The critical section is embedded at layout offset 24 and takes 24 bytes, so the instance size is
// 24 + 24 = 48. Enter and Leave take no parameters, so each acts on the section inside the object
// it is called on.
constexpr MethodSpec kCriticalSectionMethods[] = {
    {"Enter", "criticalsection_enter", kNoParams},
    {"Leave", "criticalsection_leave", kNoParams},
};

// ---- MemoryBlock: each method reads through its routine and, in the
// assignment form, writes through its second routine ----
constexpr MethodSpec kMemoryBlockMethods[] = {
    {"Long", "memoryGetLong", kOffset, "memorySetLong"},
    {"Ptr", "memoryGetPtr", kOffset, "memorySetPtr"},
    {"Short", "memoryGetShort", kOffset, "memorySetShort"},
    {"UShort", "memoryGetUShort", kOffset},
    {"Byte", "memoryGetByte", kOffset, "memorySetByte"},
    {"PString", "memoryGetPString", kOffset, "memorySetPString"},
    {"CString", "memoryGetCString", kOffset, "memorySetCString"},
    {"SingleValue", "memoryGetSingle", kOffset, "memorySetSingle"},
};

// ---- Sys$Keyboard: modifier masks of the recorded input state (bit 0 Shift,
// bit 1 Control, which stands in for Command too, bit 2 Alt for Option) and
// the selectors of the asynchronous reads ----
constexpr PropertySpec kKeyboardProperties[] = {
    {"ShiftKey", "Boolean", "modifierKeyGetter", nullptr, 1, 0},
    {"CommandKey", "Boolean", "modifierKeyGetter", nullptr, 2, 0},
    {"ControlKey", "Boolean", "modifierKeyGetter", nullptr, 2, 0},
    {"OptionKey", "Boolean", "modifierKeyGetter", nullptr, 4, 0},
    {"AsyncShiftKey", "Boolean", "asyncModifierKeyGetter", nullptr, 1, 0},
    {"AsyncCommandKey", "Boolean", "asyncModifierKeyGetter", nullptr, 8, 0},
    {"AsyncControlKey", "Boolean", "asyncModifierKeyGetter", nullptr, 2, 0},
    {"AsyncOptionKey", "Boolean", "asyncModifierKeyGetter", nullptr, 4, 0},
};
// The key code is an Integer. The asynchronous modifier properties above pass 1, 2, 4 and 8 as
// selectors, while the recorded-state ones pass masks, with CommandKey and ControlKey both 2.
constexpr ParameterSpec kKeyCode[] = {{"code", "Integer"}};
// Sys$Keyboard is built with kNotInDictionary. Its properties all lack setters, and this is its
// one method.
constexpr MethodSpec kKeyboardMethods[] = {{"AsyncKeyDown", "keyboardAsyncKeyDown", kKeyCode}};

// ---- text encodings ----
constexpr PropertySpec kTextEncodingProperties[] = {
    {"base", "Integer", "textEncodingBaseGetter", nullptr, 0, 0},
    {"variant", "Integer", "textEncodingVariantGetter", nullptr, 0, 0},
    {"format", "Integer", "textEncodingFormatGetter", nullptr, 0, 0},
    {"internetName", "String", "textEncodingInternetName", nullptr, 0, 0},
};
// convert takes the shared kText list, and clear takes nothing. None of the TextEncoding
// properties above has a setter, so every encoding property is read-only.
constexpr MethodSpec kTextConverterMethods[] = {
    {"convert", "textConverterConvert", kText},
    {"clear", "textConverterClear", kNoParams},
};

// ---- Collection: the index forms; compiled code calls the key forms directly ----
constexpr PropertySpec kCollectionProperties[] = {
    {"Count", "Integer", "collectionCount", nullptr, 0, 0},
};
// The value comes first, typed Object, and the String key second.
constexpr ParameterSpec kCollectionAddParams[] = {{"value", "Object"}, {"key", "String"}};
// Item and Remove take an index through kIndex. The Entries word at layout offset 24 stays null
// until the first add, and the 28-byte instance holds just that word after the 24 leading bytes.
// Count has no setter.
constexpr MethodSpec kCollectionMethods[] = {
    {"Item", "collectionIdxItem", kIndex},
    {"Add", "collectionAdd", kCollectionAddParams},
    {"Remove", "collectionIdxRemove", kIndex},
};

// ---- ObjectCursor ----
constexpr PropertySpec kObjectCursorProperties[] = {
    {"Count", "Integer", "objectCursorCountGetter", nullptr, 0, 0},
};
// The events below include one also named NextObject, which returns Object. The other events
// return Boolean, Integer or String and declare no parameters.
constexpr MethodSpec kObjectCursorMethods[] = {
    {"NextObject", "ObjectCursorNextObject", kNoParams},
    {"GetItem", "ObjectCursorGetItem", kIndex},
};
::EventTableEntry kObjectCursorEvents[] = {
    {0, "NextObject", nullptr, "Object", 0, nullptr},
    {0, "Remove", nullptr, "Boolean", 0, nullptr},
    {0, "PropertyCount", nullptr, "Integer", 0, nullptr},
    {0, "PropertyName", nullptr, "String", 0, nullptr},
    {0, "GetPropertyValue", nullptr, "String", 0, nullptr},
};

// Each entry gives, in order: the class name, a second name string, the instance size in bytes,
// the superclass name, properties, methods, events, interfaces, the dictionary flag, and the
// constructor and destructor routine names. Sizes follow the layout: 24 is kFirstField,
// Application's 28 adds the MouseCursor word, MenuItem's 72 is CommandId at 68 plus 4, and
// Variant's 40 is Value at 32 plus 8. The exceptions name RuntimeException as superclass before
// its own entry appears, so superclasses are not listed first.
constexpr ClassSpec kCoreClasses[] = {
    {"Application", "VYApplication", 28, nullptr, kApplicationProperties, kApplicationMethods, kApplicationEvents, {}, kInDictionary, nullptr, nullptr},
    {"MenuItem", nullptr, 72, nullptr, kMenuItemProperties, kMenuItemMethods, kMenuItemEvents, {}, kInDictionary, nullptr, "menuItemDestructor"},
    {"QuitMenuItem", nullptr, 72, "MenuItem", {}, {}, {}, {}, kInDictionary, nullptr, nullptr},
    {"FolderItem", nullptr, 32, nullptr, kFolderItemProperties, kFolderItemMethods, {}, {}, kInDictionary, nullptr, "folderItemDestructor"},
    {"TextInputStream", nullptr, 1060, nullptr, kTextInputStreamProperties, kTextInputStreamMethods, {}, {}, kInDictionary, nullptr, "textInputStreamDestructor"},
    {"TextOutputStream", nullptr, 32, nullptr, kTextOutputStreamProperties, kTextOutputStreamMethods, {}, {}, kInDictionary, nullptr, "textOutputStreamDestructor"},
    {"Date", "java/util/Date", 36, nullptr, kDateProperties, {}, {}, {}, kInDictionary, nullptr, nullptr},
    {"BinaryStream", nullptr, 32, nullptr, kBinaryStreamProperties, kBinaryStreamMethods, {}, {}, kInDictionary, nullptr, "binaryStreamDestructor"},
    {"NilObjectException", "java/lang/NullPointerException", 24, "RuntimeException", {}, {}, {}, {}, kInDictionary, nullptr, nullptr},
    {"IllegalCastException", nullptr, 24, "RuntimeException", {}, {}, {}, {}, kInDictionary, nullptr, nullptr},
    {"stackOverflowException", nullptr, 24, "RuntimeException", {}, {}, {}, {}, kInDictionary, nullptr, nullptr},
    {"typeMismatchException", nullptr, 24, "RuntimeException", {}, {}, {}, {}, kInDictionary, nullptr, nullptr},
    {"OutOfBoundsException", "java/lang/IndexOutOfBoundsException", 24, "RuntimeException", {}, {}, {}, {}, kInDictionary, nullptr, nullptr},
    {"EndException", nullptr, 24, "RuntimeException", {}, {}, {}, {}, kInDictionary, nullptr, nullptr},
    {"RuntimeException", "java/lang/RuntimeException", 24, nullptr, {}, {}, {}, {}, kInDictionary, nullptr, nullptr},
    {"Clipboard", nullptr, 32, nullptr, kClipboardProperties, kClipboardMethods, {}, {}, kInDictionary, nullptr, "clipboardDestructor"},
    {"Screen", nullptr, 44, nullptr, kScreenProperties, {}, {}, {}, kInDictionary, nullptr, nullptr},
    {"Thread", nullptr, 28, nullptr, {}, kThreadMethods, kThreadEvents, {}, kInDictionary, nullptr, nullptr},
    {"Semaphore", nullptr, 28, nullptr, {}, kSemaphoreMethods, {}, {}, kInDictionary, "semaphoreConstructor", "semaphoreDestructor"},
    {"CriticalSection", nullptr, 48, nullptr, {}, kCriticalSectionMethods, {}, {}, kInDictionary, "criticalSectionConstructor", "criticalSectionDestructor"},
    {"MemoryBlock", nullptr, 36, nullptr, {}, kMemoryBlockMethods, {}, {}, kInDictionary, nullptr, "memoryBlockDestructor"},
    {"Sys$Keyboard", nullptr, 24, nullptr, kKeyboardProperties, kKeyboardMethods, {}, {}, kNotInDictionary, nullptr, nullptr},
    {"CollectionElement", nullptr, 24, nullptr, {}, {}, {}, {}, kInDictionary, nullptr, nullptr},
    {"Variant", nullptr, 40, nullptr, {}, {}, {}, {}, kInDictionary, nullptr, "variantDestructor"},
    {"TextEncoding", nullptr, 44, nullptr, kTextEncodingProperties, {}, {}, {}, kInDictionary, nullptr, nullptr},
    {"TextConverter", nullptr, 36, nullptr, {}, kTextConverterMethods, {}, {}, kInDictionary, nullptr, nullptr},
    {"Collection", nullptr, 28, nullptr, kCollectionProperties, kCollectionMethods, {}, {}, kInDictionary, nullptr, "collectionDestructor"},
    {"ObjectCursor", nullptr, 32, nullptr, kObjectCursorProperties, kObjectCursorMethods, kObjectCursorEvents, {}, kInDictionary, nullptr, "objectCursorDestructor"},
    // The three unnamed classes of the project items of kinds 6, 7 and 8: no
    // name, no members, the default size; their objects hold one value word.
    {nullptr, nullptr, 24, nullptr, {}, {}, {}, {}, kNotInDictionary, nullptr, nullptr},
    {nullptr, nullptr, 24, nullptr, {}, {}, {}, {}, kNotInDictionary, nullptr, nullptr},
    {nullptr, nullptr, 24, nullptr, {}, {}, {}, {}, kNotInDictionary, nullptr, nullptr},
};

}  // namespace

// Returns a view over the static table, valid for the whole run, holding its 31 entries in the
// order above.
std::span<const ClassSpec> coreClassSpecs() { return kCoreClasses; }

}  // namespace rt
