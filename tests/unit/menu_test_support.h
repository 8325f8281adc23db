// Shared set-up for the menu and edit-field tests: a menu bar built from a
// description, application classes whose handlers write to a log, and a
// class table extended by those classes for the length of a test.
#pragma once

#include <string>
#include <vector>

#include "runtime/runtime_state.h"
#include "object/class_registry.h"
#include "object/class_table.h"
#include "ui/menu_bar.h"
#include "window_test_support.h"

namespace menutest {

// Class-table indices beyond those of the window tests.
enum : int32_t { kTestWindowClass = 4, kEditFieldClass = 5, kTestItemClass = 6, kTestFieldClass = 7, kTableSize = 8 };

inline std::vector<std::string>& eventLog() {
    static std::vector<std::string> log;
    return log;
}

// Describes item lists: kind, text, name, index, command key, two strings,
// an unused flag, the submenu flag and the class number.
struct MenuNode {
    std::string text, name;
    int32_t index = rt::kNoMenuIndex;
    int32_t kind = 0;
    int32_t cls = -1;
    std::vector<MenuNode> submenu;
};

inline void writeItems(wintest::DescriptionWriter& w, const std::vector<MenuNode>& items) {
    w.integer(int32_t(items.size()));
    for (const MenuNode& n : items) {
        w.integer(n.kind).string(n.text).string(n.name).integer(n.index).string("K").string("help").string("");
        w.flag(false).flag(!n.submenu.empty()).integer(n.cls);
        if (!n.submenu.empty()) writeItems(w, n.submenu);
    }
}

struct MenuTitle {
    std::string text;
    int32_t kind;
    std::vector<MenuNode> items;
};

inline std::vector<uint8_t> describeMenuBar(const std::vector<MenuTitle>& titles) {
    wintest::DescriptionWriter w;
    w.integer(int32_t(titles.size()));
    for (const MenuTitle& t : titles) {
        w.integer(t.kind).string(t.text).string(t.text).integer(rt::kNoMenuIndex);
        w.string("").string("").string("").flag(false).flag(false).integer(-1);
        writeItems(w, t.items);
    }
    return w.body();
}

// The class table of the window tests plus the test classes; restored after.
struct MenuFixture : wintest::WindowTest {
    std::vector<ClassRecord*> saved;

    static ClassRecord* makeClass(const char* name, ClassRecord* superclass, int32_t size) {
        ClassRecord* cls = rt::newClassRecord(name, size);
        cls->superclass = superclass;
        return cls;
    }
    static void addHandler(ClassRecord* cls, const char* event, void* code) {
        rt::Str n(event);
        rt::addEventHandler(cls, n.get(), code, 0);
    }
    static void addMenuHandler(ClassRecord* cls, const char* item, void* code) {
        rt::Str n(item);
        rt::addMenuHandler(cls, n.get(), code);
    }

    void SetUp() override {
        for (int32_t i = 0; i < rt::classTableSize(); ++i) saved.push_back(rt::classAt(i));
        rt::resetClassTable(kTableSize);
        for (int32_t i = 0; i < int32_t(saved.size()) && i < kTableSize; ++i) rt::setClassTableEntry(i, saved[i]);
        rt::setClassTableEntry(kEditFieldClass, rt::builtInClass("EditField"));
        eventLog().clear();
    }
    void TearDown() override {
        rt::destroyMenuBar();
        rt::setApplicationObject(nullptr);
        rt::resetClassTable(int32_t(saved.size()));
        for (int32_t i = 0; i < int32_t(saved.size()); ++i) rt::setClassTableEntry(i, saved[i]);
    }
};

}  // namespace menutest
