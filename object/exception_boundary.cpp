// Boundaries and the pending exception of each thread. See exception_boundary.h.
#include "object/exception_boundary.h"

#include "object/exception_unwinder.h"

namespace rt {
namespace {
thread_local ExceptionBoundary* innermost = nullptr;
thread_local ObjectInstance* pending = nullptr;
thread_local uintptr_t redirectedReturn = 0;
thread_local uintptr_t* redirectedSlot = nullptr;
}  // namespace
}  // namespace rt

extern "C" {
uintptr_t rtTakeRedirectedReturn() {
    uintptr_t original = rt::redirectedReturn;
    rt::redirectedReturn = 0;
    rt::redirectedSlot = nullptr;
    return original;
}
void rtRaisePendingAfterReturn() { rt::raisePendingException(); }
void rtRedirectedReturnTrampoline();
}

// Reached by a routine's `ret` in place of its caller: the stack and EBP are
// the caller's as after the call. The trampoline puts the original return
// address back on the stack and makes a frame as if the caller had called
// it, so that the raise walks from the caller's own frame. When nothing is
// pending (the event loop raised it first) it returns to the caller with the
// call's result registers intact.
__asm__(
    ".text\n"
    ".globl _rtRedirectedReturnTrampoline\n"
    "_rtRedirectedReturnTrampoline:\n"
    "    subl $4, %esp\n"
    "    pushl %eax\n"
    "    pushl %edx\n"
    "    pushl %ecx\n"
    "    call _rtTakeRedirectedReturn\n"
    "    movl %eax, 12(%esp)\n"
    "    popl %ecx\n"
    "    popl %edx\n"
    "    popl %eax\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %eax\n"
    "    pushl %edx\n"
    "    call _rtRaisePendingAfterReturn\n"
    "    popl %edx\n"
    "    popl %eax\n"
    "    popl %ebp\n"
    "    ret\n");

namespace rt {

ExceptionBoundary::ExceptionBoundary() : outer_(innermost) { innermost = this; }
ExceptionBoundary::~ExceptionBoundary() {
    if (innermost == this) innermost = outer_;
}

ExceptionBoundary* innermostBoundary() { return innermost; }

void leaveAbandonedBoundaries(uintptr_t stackAddress) {
    while (innermost && reinterpret_cast<uintptr_t>(innermost) < stackAddress) innermost = innermost->outer_;
    // A redirected return in an abandoned frame will never be taken.
    if (redirectedSlot && reinterpret_cast<uintptr_t>(redirectedSlot) < stackAddress) {
        redirectedSlot = nullptr;
        redirectedReturn = 0;
    }
}

bool redirectReturnToRaise(uintptr_t* returnSlot) {
    if (redirectedReturn) return false;
    redirectedReturn = *returnSlot;
    redirectedSlot = returnSlot;
    *returnSlot = reinterpret_cast<uintptr_t>(&rtRedirectedReturnTrampoline);
    return true;
}

void setPendingException(ObjectInstance* exception) {
    if (pending) unlockObject(exception);
    else pending = exception;
}

[[gnu::noinline]] void raisePendingException() {
    ObjectInstance* exception = pending;
    if (!exception) return;
    pending = nullptr;
    raiseOwnedException(exception);
}

}  // namespace rt
