// Shared set-up of the file and stream tests: the object runtime with its
// built-in classes, a fresh real folder per test, and small helpers that own
// the references entry points hand back.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "io/builtin_instances.h"
#include "io/folder_item.h"
#include "io/folder_item_entry_points.h"
#include "object/class_registry.h"
#include "object/memory.h"
#include "object/object.h"
#include "object/string_value.h"

namespace filetest {

inline void ensureRuntime() {
    static bool ready = (rt::initGlobalLock(), rt::buildBuiltInClasses(), true);
    (void)ready;
}

// Adopts a returned object reference.
inline rt::ObjRef obj(ObjectInstance* o) { return rt::ObjRef::adopt(o); }
// Adopts a returned string reference and gives its bytes.
inline std::string text(StringValue* s) { return std::string(rt::Str::adopt(s).view()); }

inline std::string readBytes(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
}

// Removes a folder tree (files made read-only by a test included).
inline void removeTree(const std::string& path) {
    WIN32_FIND_DATAA e;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &e);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = e.cFileName;
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) removeTree(child);
            else DeleteFileA(child.c_str());
        } while (FindNextFileA(find, &e));
        FindClose(find);
    }
    RemoveDirectoryA(path.c_str());
}

// A fresh folder under the temp folder for each test.
struct FilesTest : ::testing::Test {
    static void SetUpTestSuite() { ensureRuntime(); }
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::string(temp) + "files_" + std::to_string(GetCurrentProcessId()) + "_" + info->name();
        removeTree(dir);
        ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    }
    void TearDown() override { removeTree(dir); }

    std::string path(const std::string& name) const { return dir + "\\" + name; }
    rt::ObjRef item(const std::string& name) const { return obj(rt::newFolderItem(path(name))); }

    std::string dir;
};

}  // namespace filetest
