// Every routine that a built-in class table names is a real routine: none is
// bound to the "not available" stand-in, and each can be called once through
// its class record, on a fresh instance of its class with plausible
// arguments, without ending the process. Runtime exceptions raised on the
// way (an index out of range, a nil object) are caught and are fine; a call
// that ended the process or crashed would take the test program down.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "io/folder_item.h"
#include "library_raise_probe.h"
#include "object/builtin_routines.h"
#include "object/class_registry.h"
#include "object/memory.h"
#include "object/process_hooks.h"
#include "object/object.h"
#include "object/string_value.h"
#include "object/type_descriptors.h"
#include "ui/window_pane.h"

namespace {

struct ClassRoutineSweepTest : ::testing::Test {
    static void SetUpTestSuite() {
        static bool ready = (rt::initGlobalLock(), rt::buildBuiltInClasses(), rt::registerWindowClasses(), true);
        (void)ready;
        // Unattended, as the runtime runs under a test: messages go to a file
        // and dialogs (the print dialog of a styled field's printer, ...) are
        // answered as cancelled instead of waiting for a user.
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        messageFile() = std::string(folder) + "sweep_messages_" + std::to_string(GetCurrentProcessId()) + ".txt";
        SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", messageFile().c_str());
    }
    static void TearDownTestSuite() {
        SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", nullptr);
        DeleteFileA(messageFile().c_str());
    }
    static std::string& messageFile() {
        static std::string path;
        return path;
    }
};

std::string className(const ClassRecord* cls) {
    return cls->name ? std::string(rt::strView(cls->name)) : std::string("(unnamed)");
}

// One routine of a class record and what it is called with.
struct RoutineCall {
    std::string label;
    void* code;
    int32_t parameter;        // property parameter word
    bool setter;              // getter(object, parameter) / setter(object, parameter, value)
    const void* valueType;    // setter value type
    const ParameterRecord* params = nullptr;
    int32_t paramCount = 0;
    bool writeRoutine = false;  // an accessor method's second routine: the value comes last
};

std::vector<RoutineCall> routinesOf(const ClassRecord* cls) {
    std::vector<RoutineCall> out;
    std::string name = className(cls);
    for (const PropertyNode* p = cls->properties.first; p; p = p->next) {
        std::string label = name + "." + std::string(rt::strView(p->name));
        if (p->getter) out.push_back({label + " get", p->getter, p->parameter, false, nullptr});
        if (p->setter) out.push_back({label + " set", p->setter, p->parameter, true, p->type});
    }
    for (const MethodNode* m = cls->methods.first; m; m = m->next) {
        std::string label = name + "." + std::string(rt::strView(m->name));
        if (m->entry.routine)
            out.push_back({label, m->entry.routine, 0, false, nullptr, m->entry.parameters, m->entry.parameterCount});
        if (m->entry.secondRoutine)
            out.push_back({label + " write", m->entry.secondRoutine, 0, false, nullptr, m->entry.parameters,
                           m->entry.parameterCount, true});
    }
    return out;
}

// The argument words for a value of the type: strings are "1", numbers 1,
// objects nil; a Double takes two words.
void pushValue(std::vector<int32_t>& words, const void* type, StringValue* one) {
    if (type == &rt::kStringType) {
        words.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(one)));
    } else if (type == &rt::kDoubleType) {
        double d = 1.0;
        int32_t w[2];
        std::memcpy(w, &d, sizeof d);
        words.push_back(w[0]);
        words.push_back(w[1]);
    } else if (type == &rt::kSingleType) {
        float f = 1.0f;
        int32_t w;
        std::memcpy(&w, &f, sizeof f);
        words.push_back(w);
    } else if (type == &rt::kIntegerType || type == &rt::kBooleanType || type == &rt::kColorType) {
        words.push_back(1);
    } else {
        words.push_back(0);  // an object: nil
    }
}

using Routine8 = void(__cdecl*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);

// Calls with the words (cdecl: extra words are harmless) and clears the x87
// stack afterwards, since a routine answering a floating-point value leaves
// it there when called as one answering nothing.
void callWithWords(void* code, std::vector<int32_t> words) {
    words.resize(8, 0);
    reinterpret_cast<Routine8>(code)(words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]);
    asm volatile("fninit");
}

// A fresh instance to call on: a folder item points into a scratch folder,
// so that its file methods act on nothing that matters.
ObjectInstance* instanceFor(ClassRecord* cls, const std::string& scratch) {
    if (cls == rt::folderItemClass()) return rt::newFolderItem(scratch + "\\item.txt");
    return rt::newObject(cls);
}

// Routines whose effect reaches outside this test process: starting another
// program for a file.
bool leavesTheProcess(const std::string& label) { return label == "FolderItem.Launch"; }

// A routine that ends the process does so with exit code 0 after showing its
// message, which a test run would count as success. While the sweep runs, the
// message instead names what ended the process and exits with code 3.
struct ProcessEndIsAFailure {
    static inline std::string current;
    decltype(rt::ProcessHooks::showMessage) saved = rt::processHooks().showMessage;
    ProcessEndIsAFailure() { rt::processHooks().showMessage = &fail; }
    ~ProcessEndIsAFailure() { rt::processHooks().showMessage = saved; }
    static void fail(const char*, const char* text) {
        std::fprintf(stderr, "FAILED: calling %s ended the process: %s\n", current.c_str(), text ? text : "");
        std::fflush(stderr);
        ExitProcess(3);
    }
};

std::string scratchFolder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "kx_sweep_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

TEST_F(ClassRoutineSweepTest, NoClassTableNamesARoutineBoundToTheStandIn) {
    int routines = 0;
    for (int i = 0; i < rt::builtInClassCount(); ++i) {
        const ClassRecord* cls = rt::builtInClassAt(i);
        for (const RoutineCall& r : routinesOf(cls)) {
            ++routines;
            EXPECT_EQ(rt::unavailableRoutineName(r.code), nullptr) << r.label;
        }
    }
    EXPECT_GT(routines, 500);
    // The stand-in stays for names that a damaged or foreign image asks for.
    void* foreign = rt::unavailableRoutine("SomeForeignRoutine");
    EXPECT_STREQ(rt::unavailableRoutineName(foreign), "SomeForeignRoutine");
}

TEST_F(ClassRoutineSweepTest, EveryClassRoutineCanBeCalledOnceThroughItsClassRecord) {
    std::string scratch = scratchFolder();
    libtest::RaiseProbe probe;
    ProcessEndIsAFailure guard;
    StringValue* one = rt::strFromC("1");
    int called = 0;
    for (int i = 0; i < rt::builtInClassCount(); ++i) {
        ClassRecord* cls = rt::builtInClassAt(i);
        if (cls->isInterface) continue;
        for (const RoutineCall& r : routinesOf(cls)) {
            if (leavesTheProcess(r.label)) continue;
            SCOPED_TRACE(r.label);
            ProcessEndIsAFailure::current = r.label;
            ObjectInstance* object = instanceFor(cls, scratch);
            std::vector<int32_t> words{static_cast<int32_t>(reinterpret_cast<intptr_t>(object))};
            if (r.params || r.paramCount) {
                for (int p = 0; p < r.paramCount; ++p) pushValue(words, r.params[p].type, one);
                if (r.writeRoutine) words.push_back(0);
            } else {
                words.push_back(r.parameter);
                if (r.setter) pushValue(words, r.valueType, one);
            }
            ObjectInstance* raised = probe.caughtFrom([code = r.code, &words] { callWithWords(code, words); });
            rt::unlockObject(raised);
            rt::unlockObject(object);
            ++called;
        }
    }
    rt::strUnlock(one);
    EXPECT_GT(called, 500);
}

}  // namespace
