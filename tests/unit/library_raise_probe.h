// Catching what a library entry point raises: a small routine with a real
// exception table, copied into executable memory that stands in for the
// image's code, calls the code under test and catches any RuntimeException.
//
// The code under test runs below that catching frame; when it raises, the
// C++ frames between are abandoned without running destructors, so the
// callable must not own anything itself.
#pragma once

#include <windows.h>

#include <utility>

#include "loader/image_loader.h"
#include "object/object.h"

namespace libtest {

class RaiseProbe {
public:
    RaiseProbe();
    ~RaiseProbe();
    RaiseProbe(const RaiseProbe&) = delete;
    RaiseProbe& operator=(const RaiseProbe&) = delete;

    // The exception f raised (one reference, the caller's), or null when it returned.
    template <typename F>
    ObjectInstance* caughtFrom(F&& f) {
        using Fn = std::remove_reference_t<F>;
        ObjectInstance* caught = nullptr;
        call(&trampoline<Fn>, &f, &caught);
        return caught;
    }

    // Whether f raised an exception of exactly that built-in class; the
    // exception is released.
    template <typename F>
    bool raises(rt::BuiltinException which, F&& f) {
        ObjectInstance* caught = caughtFrom(std::forward<F>(f));
        bool match = caught && caught->cls == rt::builtinExceptionClass(which);
        rt::unlockObject(caught);
        return match;
    }

private:
    template <typename Fn>
    static void __cdecl trampoline(void* context) { (*static_cast<Fn*>(context))(); }
    void call(void (__cdecl*fn)(void*), void* context, ObjectInstance** caught);

    uint8_t* memory_ = nullptr;
    uint32_t size_ = 0;
    rt::ImageBlock saved_{};
};

}  // namespace libtest
