// Where the runtime is entered from system code (a window procedure called by
// the system's message dispatch), an exception raised below must not jump
// over the system's frames unless it can: the chain of saved frame pointers
// need not lead through them at all. When the unwinder finds no catching frame
// on its walk, it stops at the innermost boundary instead: the entry returns
// to the system as if its work were done, and the exception stays pending
// until the runtime raises it again where it has control of its own (the
// event loop, after each of its steps).
#pragma once

#include <windows.h>

#include <cstdint>

#include "object/object.h"

namespace rt {

class ExceptionBoundary {
public:
    ExceptionBoundary();
    ~ExceptionBoundary();
    ExceptionBoundary(const ExceptionBoundary&) = delete;
    ExceptionBoundary& operator=(const ExceptionBoundary&) = delete;
    void* jump[5];  // __builtin_setjmp buffer

private:
    friend ExceptionBoundary* innermostBoundary();
    friend void leaveAbandonedBoundaries(uintptr_t);
    ExceptionBoundary* outer_;
};

ExceptionBoundary* innermostBoundary();
// Unlinks the boundaries below stackAddress (in frames being abandoned).
void leaveAbandonedBoundaries(uintptr_t stackAddress);

// Runs body() with a boundary around it; when an exception stopped there,
// gives fallback and leaves the exception pending.
template <typename Result, typename Body>
Result callAsSystemEntry(Result fallback, Body&& body) {
    ExceptionBoundary boundary;
    if (__builtin_setjmp(boundary.jump)) return fallback;
    return body();
}

// A window procedure of the runtime, as the system calls it: Body behind a
// boundary, 0 for a message whose handling an exception stopped.
template <LRESULT (*Body)(HWND, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK systemEntry(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return callAsSystemEntry(LRESULT(0), [&] { return Body(window, message, wParam, lParam); });
}

// Takes over one reference. A second exception while one is pending is
// dropped: the first is the one the application has not seen yet.
void setPendingException(ObjectInstance* exception);
// Raises the pending exception, if any, from the caller's frame.
void raisePendingException();

}  // namespace rt
