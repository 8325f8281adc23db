// The routines plug-ins call back: the resolver, strings and references, new
// instances by name, interface routines, defaults and the character set.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/settings_stream.h"
#include "object/class_registry.h"
#include "object/memory.h"
#include "object/object.h"
#include "plugins/callback_entry_points.h"
#include "plugins/registration_entry_points.h"

// Declared here so the resolver's answers can be compared with the real addresses and the strings'
// bytes read back.
extern "C" StringValue* StringLeft(StringValue*, int);
extern "C" const char* StringGetCString(StringValue* s);
extern "C" const unsigned char* StringGetPString(StringValue* s);

namespace {

struct PluginCallbacksTest : ::testing::Test {
    static void SetUpTestSuite() {
        // The static local makes the global lock start once per process, however often suite setup
        // runs; the built-in classes are built on each run.
        static bool ready = (rt::initGlobalLock(), true);
        (void)ready;
        rt::buildBuiltInClasses();
    }
};

// Matching ignores ASCII case but nothing else: a hyphen or a trailing space fails, and empty or
// null names give null.
TEST_F(PluginCallbacksTest, ResolverAnswersEntryNamesInAnyAsciiCase) {
    EXPECT_EQ(pluginResolver("stringleft"), reinterpret_cast<void*>(&StringLeft));
    EXPECT_EQ(pluginResolver("StringLeft"), reinterpret_cast<void*>(&StringLeft));
    EXPECT_EQ(pluginResolver("PLUGINREGISTERCLASS"), reinterpret_cast<void*>(&PluginRegisterClass));
    for (const char* unknown : {"NoSuchRoutine", "", "String-Left", "StringLeft "})
        EXPECT_EQ(pluginResolver(unknown), nullptr) << unknown;
    EXPECT_EQ(pluginResolver(nullptr), nullptr);
}

TEST_F(PluginCallbacksTest, BuildStringCopiesBytesAndGivesNilForNoLength) {
    EXPECT_EQ(MORXBuildString("abc", 0), nullptr);
    EXPECT_EQ(MORXBuildString("abc", -3), nullptr);
    EXPECT_STREQ(StringGetCString(nullptr), "");
    EXPECT_EQ(StringGetPString(nullptr)[0], 0);
    // A length of 4 takes "a", the embedded NUL, "b" and "c" and leaves out "d".
    rt::Str s = rt::Str::adopt(MORXBuildString("a\0bcd", 4));
    ASSERT_EQ(s.length(), 4);
    // Comparing five bytes checks the NUL terminator after the four copied bytes too.
    EXPECT_EQ(std::memcmp(StringGetCString(s.get()), "a\0bc", 5), 0);
    EXPECT_EQ(StringGetPString(s.get())[0], 4);
    EXPECT_EQ(s.get()->refCount, 1);
    MORXLockString(s.get());
    EXPECT_EQ(s.get()->refCount, 2);
    MORXUnlockString(s.get());
    EXPECT_EQ(s.get()->refCount, 1);
    // The constant comes back as the same string with one more reference, which same releases at
    // scope end.
    rt::Str same = rt::Str::adopt(PluginInterpretConstantValue(s.get()));
    EXPECT_EQ(same.get(), s.get());
    EXPECT_EQ(s.get()->refCount, 2);
}

TEST_F(PluginCallbacksTest, NewInstanceByClassNameAndReferenceCounting) {
    EXPECT_EQ(PluginNewInstance("NoSuchClass"), nullptr);
    EXPECT_EQ(PluginNewInstance(nullptr), nullptr);
    // Class names are looked up regardless of case, so "date" gives a Date with one reference for
    // the caller.
    ObjectInstance* date = PluginNewInstance("date");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->cls, rt::builtInClass("Date"));
    EXPECT_EQ(date->refCount, 1);
    MORXLockObject(date);
    EXPECT_EQ(date->refCount, 2);
    MORXUnlockObject(date);
    // The second unlock drops the reference PluginNewInstance handed over; the null calls must
    // simply return.
    MORXUnlockObject(date);
    MORXLockObject(nullptr);
    MORXUnlockObject(nullptr);
}

TEST_F(PluginCallbacksTest, DefaultsAndFixedAnswers) {
    rt::Str font = rt::Str::adopt(PluginDefaultControlFont());
    rt::Str caption = rt::Str::adopt(PluginDefaultControlCaption());
    EXPECT_EQ(font.view(), "System");
    EXPECT_EQ(caption.view(), "Untitled");
    EXPECT_EQ(PluginDefaultControlFontSize(), 12);
    EXPECT_EQ(GetEventInstancePPC(), nullptr);
    EXPECT_EQ(MORXBuildPictureFromPictureDescription(), nullptr);
    MORXPictureClearCache(nullptr);
    // Registration outside a plug-in's MORXPluginMain does nothing.
    RegisterPluginVersion(4);
    PluginMarkSocketUsage();
    PluginRegisterClass(nullptr);
}

TEST_F(PluginCallbacksTest, CharsetFollowsTheScriptCode) {
    const struct { uint32_t script; int32_t charset; } cases[] = {{0, 1}, {13, 128}, {34, 204}, {99, 1}};
    uint32_t saved = rt::runtimeSettings().scriptCode;
    // Script code 99 has no own charset and gets the same answer as 0; the saved code is put back
    // so later tests see the original setting.
    for (const auto& c : cases) {
        rt::runtimeSettings().scriptCode = c.script;
        EXPECT_EQ(MORXGetWin32Charset(), c.charset) << c.script;
    }
    rt::runtimeSettings().scriptCode = saved;
}

TEST_F(PluginCallbacksTest, InterfaceRoutineComesFromTheFirstClassThatListsTheInterface) {
    // An interface with two methods and a class (with a subclass) implementing it.
    static int first, second;
    // Captureless lambdas convert to plain function pointers, and the counters are static so the
    // lambdas can reach them without capture.
    void (*one)() = [] { ++first; };
    void (*two)() = [] { ++second; };
    ClassRecord* iface = rt::newClassRecord("PluginTestShape");
    iface->isInterface = 1;
    rt::Str area(std::string_view("Area")), name(std::string_view("Name"));
    rt::addMethod(iface, area.get(), nullptr);
    rt::addMethod(iface, name.get(), nullptr);
    rt::registerClass(iface);
    ClassRecord* square = rt::newClassRecord("PluginTestSquare");
    rt::addMethod(square, area.get(), reinterpret_cast<void*>(one));
    rt::addMethod(square, name.get(), reinterpret_cast<void*>(two));
    rt::addInterface(square, iface);
    ClassRecord* bigSquare = rt::newClassRecord("PluginTestBigSquare");
    // The subclass lists no interface of its own, so its routines must come through square's
    // entry.
    bigSquare->superclass = square;
    // Interface tables are built only after every class and its interfaces are in place.
    rt::buildInterfaceTables();
    rt::ObjRef big = rt::ObjRef::adopt(rt::newObject(bigSquare));
    rt::ObjRef plain = rt::ObjRef::adopt(rt::newObject(rt::builtInClass("Date")));
    // Interface and method names match regardless of case; a missing method, an unknown interface,
    // a class that does not implement it, and null all give null.
    EXPECT_EQ(GetInterfaceRoutine(big.get(), "plugintestshape", "name"), reinterpret_cast<void*>(two));
    EXPECT_EQ(GetInterfaceRoutine(big.get(), "PluginTestShape", "Area"), reinterpret_cast<void*>(one));
    EXPECT_EQ(GetInterfaceRoutine(big.get(), "PluginTestShape", "Volume"), nullptr);
    EXPECT_EQ(GetInterfaceRoutine(big.get(), "NoSuchInterface", "Area"), nullptr);
    EXPECT_EQ(GetInterfaceRoutine(plain.get(), "PluginTestShape", "Area"), nullptr);
    EXPECT_EQ(GetInterfaceRoutine(nullptr, "PluginTestShape", "Area"), nullptr);
}

}  // namespace
