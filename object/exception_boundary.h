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
// Unlinks the boundaries below stackAddress (in frames being abandoned), and
// forgets a redirected return there.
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

// Sends the return at *returnSlot (where a runtime or image routine that
// called into the system returns to its own caller) through a trampoline that
// raises the pending exception there. So the system's frames beyond a
// boundary return normally, keeping their state (Wine counts the nesting of
// window procedures and stops calling them when an exception jumps over its
// frames 32 times), and the exception still reaches the application's catch
// around the call that led into the system. False when a return is already
// redirected on this thread.
bool redirectReturnToRaise(uintptr_t* returnSlot);

// Takes over one reference. A second exception while one is pending is
// dropped: the first is the one the application has not seen yet.
void setPendingException(ObjectInstance* exception);
// Raises the pending exception, if any, from the caller's frame.
void raisePendingException();

}  // namespace rt
