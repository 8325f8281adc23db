// Shared set-up for the device tests: the built-in classes, application
// subclasses of the device classes with handlers that record the events they
// receive, and a message pump that runs the real event loop.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/event_loop.h"
#include "object/class_record.h"
#include "object/class_registry.h"
#include "object/memory.h"
#include "object/object.h"
#include "object/string_value.h"

namespace devtest {

inline void ensureRuntime() {
    static bool ready = (rt::initGlobalLock(), rt::buildBuiltInClasses(), true);
    (void)ready;
}

// Events handlers saw, as "Name" strings, in order.
inline std::vector<std::string>& seenEvents() {
    static std::vector<std::string> events;
    return events;
}

template <const char* Name>
void recordEvent(ObjectInstance*) {
    seenEvents().emplace_back(Name);
}

// An application class below the built-in one, handling the given events.
inline ClassRecord* subclassWithHandlers(const char* builtIn, const char* name,
                                         const std::vector<std::pair<const char*, void (*)(ObjectInstance*)>>& handlers) {
    ClassRecord* base = rt::builtInClass(builtIn);
    ClassRecord* cls = rt::newClassRecord(name, base->instanceSize);
    cls->superclass = base;
    for (auto& [event, code] : handlers) {
        rt::Str n(event);
        rt::addEventHandler(cls, n.get(), reinterpret_cast<void*>(code), 0);
    }
    return cls;
}

inline int count(const std::string& event) {
    int n = 0;
    for (const auto& e : seenEvents()) n += e == event;
    return n;
}

// Runs event-loop iterations until done() holds or the time is up.
inline bool pumpUntil(const std::function<bool()>& done, DWORD milliseconds = 5000) {
    DWORD start = GetTickCount();
    for (;;) {
        // A posted message keeps the loop's wait from blocking.
        PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
        rt::runLoopIteration();
        rt::clearQuitFlag();
        if (done()) return true;
        if (GetTickCount() - start > milliseconds) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

inline void setString(ObjectInstance* o, int32_t offset, const char* text) {
    rt::Str s(text);
    rt::strAssign(reinterpret_cast<StringValue**>(reinterpret_cast<char*>(o) + offset), s.get());
}

template <typename T>
void setField(ObjectInstance* o, int32_t offset, T value) {
    *reinterpret_cast<T*>(reinterpret_cast<char*>(o) + offset) = value;
}

// Takes the caller's reference to a returned string.
inline std::string take(StringValue* s) { return std::string(rt::Str::adopt(s).view()); }

}  // namespace devtest
