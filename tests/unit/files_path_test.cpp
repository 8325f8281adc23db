// Splitting and combining Windows paths, and the parent of a path.
#include <gtest/gtest.h>

#include "io/path_split.h"

namespace {

struct SplitCase {
    const char* path;
    const char* root;
    const char* folder;
    const char* name;
};

TEST(FilesPath, SplitsIntoRootFolderAndName) {
    const SplitCase cases[] = {
        {"C:\\dir\\sub\\file.txt", "C:\\", "dir\\sub\\", "file.txt"},
        {"\\\\server\\share\\x", "\\\\server\\", "share\\", "x"},
        {"C:\\", "C:\\", "", ""},
        {"C:", "C:", "", ""},                 // no "\" after the root: all root
        {"\\\\server", "\\\\server", "", ""},
        {"C:\\a", "C:\\", "", "a"},
        {"dir\\a.txt", "", "dir\\", "a.txt"},
        {"\\dir\\a.txt", "", "\\dir\\", "a.txt"},
        {"a.txt", "", "", "a.txt"},
        {"x", "", "", "x"},                   // one character never has a root
        {"", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        rt::PathParts p = rt::splitPath(c.path);
        EXPECT_EQ(p.root, c.root) << c.path;
        EXPECT_EQ(p.folder, c.folder) << c.path;
        EXPECT_EQ(p.name, c.name) << c.path;
    }
}

struct CombineCase {
    const char* base;
    const char* relative;
    bool append;
    const char* expected;
};

TEST(FilesPath, CombinesOntoABase) {
    const CombineCase cases[] = {
        {"C:\\app", "D:\\a.txt", true, "D:\\a.txt"},                  // a rooted path is kept
        {"C:\\app", "\\\\srv\\s\\a", false, "\\\\srv\\s\\a"},
        {"C:\\app\\bin", "\\data\\a.txt", true, "C:\\data\\a.txt"},   // leading "\": below the base's root
        {"C:\\app", "data\\a.txt", true, "C:\\app\\data\\a.txt"},     // appended
        {"C:\\dir\\a.txt", "b.txt", false, "C:\\dir\\b.txt"},         // the name replaces the base's name
        {"C:\\dir\\a.txt", "sub\\b.txt", false, "C:\\dir\\sub\\b.txt"},
        {"C:\\a.txt", "b.txt", false, "C:\\b.txt"},
    };
    for (const CombineCase& c : cases)
        EXPECT_EQ(rt::combinePath(c.base, c.relative, c.append), c.expected) << c.base << " + " << c.relative;
}

TEST(FilesPath, ParentDropsTheLastComponent) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\dir\\sub\\file.txt", "C:\\dir\\sub"},
        {"C:\\dir", "C:"},  // the root without its last character
        {"C:\\", "C:"},
        {"C:", "C:"},       // a bare drive has no parent: given back
        {"\\\\server\\share", "\\\\server"},
        {"name", "name"},
    };
    for (const auto& [path, parent] : cases) EXPECT_EQ(rt::parentPath(path), parent) << path;
}

}  // namespace
