// FolderItem against real files and folders: properties, renaming, copying,
// deleting, folder listing, dates, volumes, file types and special folders.
#include "files_test_support.h"

#include <algorithm>
#include <set>

#include "io/date_value.h"
#include "io/project_file_types.h"

namespace {

using filetest::FilesTest;
using filetest::obj;
using filetest::readBytes;
using filetest::text;
using filetest::writeBytes;

// Returns the item's absolute path as std::string, used for the comparisons below.
std::string pathOf(ObjectInstance* f) { return text(fileAbsolutePathGetter(f, 0)); }

// Checks an existing five-byte file, a missing file and the test folder itself.
TEST_F(FilesTest, FileAndFolderProperties) {
    writeBytes(path("a.txt"), "hello");
    rt::ObjRef file = item("a.txt");
    rt::ObjRef missing = item("none.txt");
    rt::ObjRef folder = obj(rt::newFolderItem(dir));

    EXPECT_EQ(text(fileNameGetter(file.get(), 0)), "a.txt");
    EXPECT_EQ(pathOf(file.get()), path("a.txt"));
    EXPECT_EQ(fileExistsGetter(file.get(), 0), 1);
    EXPECT_EQ(fileSizeGetter(file.get(), 0), 5);
    EXPECT_EQ(fileDirectoryGetter(file.get(), 0), 0);
    EXPECT_EQ(fileDirectoryGetter(folder.get(), 0), 1);
    EXPECT_EQ(fileVisibleGetter(file.get(), 0), 1);
    // Resource size, alias, type and creator have no source here, so they read as 0 or empty.
    EXPECT_EQ(fileRFSizeGetter(file.get(), 0), 0);
    EXPECT_EQ(fileAliasGetter(file.get(), 0), 0);
    EXPECT_EQ(text(fileMacTypeGetter(file.get(), 0)), "");
    EXPECT_EQ(text(fileMacCreatorGetter(file.get(), 0)), "");

    EXPECT_EQ(fileExistsGetter(missing.get(), 0), 0);
    EXPECT_EQ(fileSizeGetter(missing.get(), 0), 0);
    // A missing file still reads as visible.
    EXPECT_EQ(fileVisibleGetter(missing.get(), 0), 1);
    EXPECT_EQ(folderGetModified(missing.get(), 0), nullptr);

    fileLockedSetter(file.get(), 0, 1);
    EXPECT_EQ(fileLockedGetter(file.get(), 0), 1);
    // Locked is checked against the raw read-only attribute, not only through its own getter.
    EXPECT_NE(GetFileAttributesA(path("a.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    fileLockedSetter(file.get(), 0, 0);
    EXPECT_EQ(fileLockedGetter(file.get(), 0), 0);
    fileVisibleSetter(file.get(), 0, 0);
    EXPECT_EQ(fileVisibleGetter(file.get(), 0), 0);
    fileVisibleSetter(file.get(), 0, 1);
    EXPECT_EQ(fileVisibleGetter(file.get(), 0), 1);
    // Changing an attribute on a missing path does not create the file.
    fileLockedSetter(missing.get(), 0, 1);  // nothing to change: nothing made
    EXPECT_EQ(fileExistsGetter(missing.get(), 0), 0);
}

// An item built without a path resolves to the running executable's folder. The expected value is
// cut at the last backslash, so C:\x\t.exe gives C:\x with the name x.
TEST_F(FilesTest, ItemWithoutPathIsTheExecutablesFolder) {
    rt::ObjRef f = obj(rt::newBuiltIn("FolderItem"));
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string folder(exe);
    folder.resize(folder.rfind('\\'));
    EXPECT_EQ(pathOf(f.get()), folder);
    EXPECT_EQ(text(fileNameGetter(f.get(), 0)), folder.substr(folder.rfind('\\') + 1));

    rt::Str relative("data\\a.txt"), absolute("D:\\a.txt"), empty;
    // A relative path is joined to that folder, an absolute path is kept, and empty text gives the
    // folder itself. FolderItemFromPath keeps its text exactly, even on a drive that may not
    // exist, and nil gives nil.
    EXPECT_EQ(pathOf(obj(RuntimeGetFolderItem(relative.get())).get()), folder + "\\data\\a.txt");
    EXPECT_EQ(pathOf(obj(RuntimeGetTrueFolderItem(absolute.get())).get()), "D:\\a.txt");
    EXPECT_EQ(pathOf(obj(RuntimeGetFolderItem(empty.get())).get()), folder);
    EXPECT_EQ(pathOf(obj(FolderItemFromPath("Q:\\exact\\path")).get()), "Q:\\exact\\path");
    EXPECT_EQ(FolderItemFromPath(nullptr), nullptr);
}

TEST_F(FilesTest, RenameCopyDeleteAndCreateFolder) {
    writeBytes(path("a.txt"), "one");
    rt::ObjRef f = item("a.txt");
    rt::Str newName("b.txt");
    // A rename moves the file on disk and updates the item's path to the new name.
    fileNameSetter(f.get(), 0, newName.get());
    EXPECT_EQ(pathOf(f.get()), path("b.txt"));
    EXPECT_EQ(readBytes(path("b.txt")), "one");
    EXPECT_EQ(readBytes(path("a.txt")), "<missing>");

    // Renaming onto an existing file leaves both files alone.
    writeBytes(path("c.txt"), "other");
    rt::Str taken("c.txt");
    fileNameSetter(f.get(), 0, taken.get());
    EXPECT_EQ(readBytes(path("b.txt")), "one");
    EXPECT_EQ(readBytes(path("c.txt")), "other");

    rt::ObjRef b = item("b.txt");
    rt::ObjRef sub = item("sub");
    FolderItemCreateAsFolder(sub.get());
    EXPECT_EQ(fileDirectoryGetter(sub.get(), 0), 1);
    // Copying into a folder keeps the source name. Copying onto a file replaces its bytes, and
    // copying onto the same path changes nothing.
    FolderItemCopyFileTo(b.get(), sub.get());  // into a folder: keeps the name
    EXPECT_EQ(readBytes(path("sub\\b.txt")), "one");
    rt::ObjRef c = item("c.txt");
    FolderItemCopyFileTo(b.get(), c.get());    // onto a file: overwrites it
    EXPECT_EQ(readBytes(path("c.txt")), "one");
    FolderItemCopyFileTo(c.get(), c.get());    // onto itself: untouched
    EXPECT_EQ(readBytes(path("c.txt")), "one");

    FolderItemDelete(c.get());
    EXPECT_EQ(fileExistsGetter(c.get(), 0), 0);
    // Delete removes only files, so the folder still exists afterwards.
    FolderItemDelete(sub.get());               // folders are not removed
    EXPECT_EQ(fileExistsGetter(sub.get(), 0), 1);
}

TEST_F(FilesTest, ListsAFolder) {
    for (const char* name : {"x.txt", "y.bin", "z"}) writeBytes(path(name), name);
    CreateDirectoryA(path("folder").c_str(), nullptr);
    writeBytes(path("hidden"), "h");
    // The hidden attribute does not keep a file out of the listing, and subfolders are listed too.
    SetFileAttributesA(path("hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);

    rt::ObjRef folder = obj(rt::newFolderItem(dir));
    // The count is five: three plain files, the folder and the hidden file.
    ASSERT_EQ(fileCountGetter(folder.get(), 0), 5);
    std::set<std::string> names;
    // Items are numbered from 1 and come in no fixed order, so names are collected in a set. Each
    // entry's path must be its name inside the listed folder.
    for (int i = 1; i <= 5; ++i) {
        rt::ObjRef entry = obj(FolderItemItem(folder.get(), i));
        ASSERT_NE(entry.get(), nullptr) << i;
        EXPECT_EQ(pathOf(entry.get()), path(text(fileNameGetter(entry.get(), 0))));
        names.insert(text(fileNameGetter(entry.get(), 0)));
    }
    EXPECT_EQ(names, (std::set<std::string>{"x.txt", "y.bin", "z", "folder", "hidden"}));
    // Index 0 and an index past the count both give nil.
    EXPECT_EQ(FolderItemItem(folder.get(), 0), nullptr);
    EXPECT_EQ(FolderItemTrueItem(folder.get(), 6), nullptr);

    // The count lists afresh; Item keeps the listing while the folder is the same.
    writeBytes(path("new"), "n");
    // The count rereads the folder, so the file added just above is included.
    EXPECT_EQ(fileCountGetter(folder.get(), 0), 6);
    rt::ObjRef missing = item("no such folder");
    EXPECT_EQ(fileCountGetter(missing.get(), 0), 0);
    EXPECT_EQ(FolderItemItem(missing.get(), 1), nullptr);

    rt::Str childName("x.txt");
    rt::ObjRef child = obj(FolderChild(folder.get(), childName.get()));
    EXPECT_EQ(pathOf(child.get()), path("x.txt"));
    rt::ObjRef parent = obj(folderParentGetter(child.get(), 0));
    EXPECT_EQ(pathOf(parent.get()), dir);
    rt::ObjRef drive = obj(rt::newFolderItem("C:"));
    // A drive root has no parent.
    EXPECT_EQ(folderParentGetter(drive.get(), 0), nullptr);
}

TEST_F(FilesTest, ReadsAndSetsFileDates) {
    writeBytes(path("d.txt"), "d");
    rt::ObjRef f = item("d.txt");
    rt::ObjRef date = obj(rt::newBuiltIn("Date"));
    dateTotalSecondsSetter(date.get(), 0, 3171777011.0);  // 2004-07-04 09:10:11 local
    // Both times are written from the same Date and must read back to the exact second. A nil Date
    // leaves the modified time unchanged.
    folderSetModified(f.get(), 0, date.get());
    folderSetCreation(f.get(), 0, date.get());
    rt::ObjRef modified = obj(folderGetModified(f.get(), 0));
    rt::ObjRef created = obj(folderGetCreation(f.get(), 0));
    ASSERT_NE(modified.get(), nullptr);
    ASSERT_NE(created.get(), nullptr);
    EXPECT_EQ(dateTotalSecondsGetter(modified.get(), 0), 3171777011.0);
    EXPECT_EQ(dateTotalSecondsGetter(created.get(), 0), 3171777011.0);
    folderSetModified(f.get(), 0, nullptr);  // nil date: nothing
    EXPECT_EQ(dateTotalSecondsGetter(obj(folderGetModified(f.get(), 0)).get(), 0), 3171777011.0);
}

TEST(FilesVolumes, OrderedFromCThenAThenB) {
    // Bit i of the mask is drive letter A plus i. Drives run from C upward, then A and B. For
    // example, a|c|d gives C:, D:, A:, and a|b|c|z gives C:, Z:, A:, B:.
    const uint32_t a = 1, b = 2, c = 4, d = 8, z = 1u << 25;
    struct Case {
        uint32_t mask;
        std::vector<std::string> volumes;
    } cases[] = {
        {a | c | d, {"C:", "D:", "A:"}},
        {a | b | c | z, {"C:", "Z:", "A:", "B:"}},
        {0, {}},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(rt::volumeCount(k.mask), static_cast<int>(k.volumes.size()));
        for (size_t i = 0; i < k.volumes.size(); ++i) EXPECT_EQ(rt::volumeAt(k.mask, int(i)), k.volumes[i]);
        // Indexes are zero-based. -1 and the count itself both give empty text.
        EXPECT_EQ(rt::volumeAt(k.mask, -1), "");
        EXPECT_EQ(rt::volumeAt(k.mask, int(k.volumes.size())), "");
    }
    filetest::ensureRuntime();
    EXPECT_GE(getVolumeCount(), 1);
    // getVolume is zero-based as well, so the count is one past the last volume.
    EXPECT_EQ(getVolume(getVolumeCount()), nullptr);
}

TEST(FilesTypes, BestMatchingProjectFileType) {
    filetest::ensureRuntime();
    // The fourth field is a semicolon list of extensions. Matching ignores case, so .TXT fits
    // a.txt and .text fits A.TEXT. A type with no extensions matches any file but scores lower.
    // When scores tie, the first listed type wins, which is why Text beats Also text.
    rt::setProjectFileTypes({
        {"Any", "", "", ""},
        {"Text", "ttxt", "TEXT", ".txt;.text"},
        {"Also text", "", "", ".TXT"},
        {"Image", "", "", ".png"},
    });
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\a.txt", "Text"},  // first of the best
        {"C:\\A.TEXT", "Text"},
        {"C:\\b.PNG", "Image"},
        {"C:\\c.doc", "Any"},   // only the catch-all scores
    };
    for (const auto& [p, type] : cases) {
        rt::ObjRef f = obj(rt::newFolderItem(p));
        EXPECT_EQ(text(fileTypeGetter(f.get(), 0)), type) << p;
    }
    rt::setProjectFileTypes({{"Image", "", "", ".png"}});
    // Without a catch-all type, a file that matches nothing has an empty type.
    EXPECT_EQ(text(fileTypeGetter(obj(rt::newFolderItem("C:\\c.doc")).get(), 0)), "");

    rt::setProjectFileTypes({{"Text", "", "", ".txt;.text"}, {"Any", "", "", ""}, {"Image", "", "", "png"}});
    // The names are matched without regard to case. The result follows project order, so Text
    // comes before Image even though image was asked for first.
    auto named = rt::fileTypesNamed("image;TEXT");
    // Each type contributes its name, a NUL, its patterns and a NUL, and a final NUL ends the
    // list, so the string is 4+1+12+1+5+1+5+1+1 = 31 bytes. The bare png becomes *.png. The
    // default extension is the first type's first extension without its dot.
    EXPECT_EQ(rt::dialogFilter(named), std::string("Text\0*.txt;*.text\0Image\0*.png\0\0", 31));
    EXPECT_EQ(rt::defaultExtension(named), "txt");
    // A type with no extensions gets the pattern *.*, and names matching nothing give an empty
    // filter.
    EXPECT_EQ(rt::dialogFilter(rt::fileTypesNamed("Any")), std::string("Any\0*.*\0\0", 9));
    EXPECT_EQ(rt::dialogFilter(rt::fileTypesNamed("nothing")), "");
    // The list is emptied so later tests start with no project file types.
    rt::setProjectFileTypes({});
}

TEST_F(FilesTest, DialogsAreAnsweredAsCancelledWhenMessagesAreDiverted) {
    std::string log = path("messages.txt");
    // While this variable names a file, the open and save dialogs write a line to it instead of
    // appearing, and then return nil as a cancel would. It is cleared before the file is read.
    SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", log.c_str());
    rt::Str types("Text");
    EXPECT_EQ(RuntimeGetOpenFolderItem(types.get()), nullptr);
    EXPECT_EQ(RuntimeGetSaveFolderItem(types.get()), nullptr);
    SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", nullptr);
    std::string messages = readBytes(log);
    EXPECT_NE(messages.find("Open dialog: "), std::string::npos) << messages;
    EXPECT_NE(messages.find("Save dialog: "), std::string::npos) << messages;
}

TEST(FilesSpecialFolders, SystemAndTemporaryFoldersExist) {
    filetest::ensureRuntime();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    rt::ObjRef t = obj(getTemporaryItemsFolder());
    ASSERT_NE(t.get(), nullptr);
    // The temporary folder keeps the trailing backslash that GetTempPath returns. The other four
    // special folders must exist as directories.
    EXPECT_EQ(text(fileAbsolutePathGetter(t.get(), 0)), temp);  // keeps its trailing "\"
    for (ObjectInstance* (*get)() : {&getSystemFolder, &getExtensionsFolder, &getPreferencesFolder, &getFontsFolder}) {
        rt::ObjRef f = obj(get());
        ASSERT_NE(f.get(), nullptr);
        EXPECT_EQ(fileDirectoryGetter(f.get(), 0), 1) << text(fileAbsolutePathGetter(f.get(), 0));
    }
    // The shutdown items folder and folderFindFolder give nil.
    EXPECT_EQ(getShutdownItemsFolder(), nullptr);
    EXPECT_EQ(folderFindFolder(), nullptr);
    // A child of the temporary folder does not double the "\".
    rt::Str name("x");
    EXPECT_EQ(text(fileAbsolutePathGetter(obj(FolderChild(t.get(), name.get())).get(), 0)), std::string(temp) + "x");
}

TEST_F(FilesTest, LaunchOpensTheFileWithItsProgram) {
    // A batch file's program is the command interpreter: it leaves a mark.
    std::string mark = path("mark.txt");
    writeBytes(path("go.bat"), "@echo launched> \"" + mark + "\"\r\n");
    FolderItemLaunch(item("go.bat").get());
    // Launching does not wait for the program, so the mark is polled up to 100 times at 100 ms
    // each, for about ten seconds. rfind with position 0 tests whether the file starts with the
    // word.
    for (int i = 0; i < 100 && readBytes(mark).rfind("launched", 0) != 0; ++i) Sleep(100);
    EXPECT_EQ(readBytes(mark).substr(0, 8), "launched");
    FolderItemLaunch(item("missing.bat").get());  // nothing to open: no crash, no window
}

}  // namespace
