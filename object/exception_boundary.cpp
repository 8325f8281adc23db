// Boundaries and the pending exception of each thread. See exception_boundary.h.
#include "object/exception_boundary.h"

#include "object/exception_unwinder.h"

namespace rt {
namespace {
thread_local ExceptionBoundary* innermost = nullptr;
thread_local ObjectInstance* pending = nullptr;
}  // namespace

ExceptionBoundary::ExceptionBoundary() : outer_(innermost) { innermost = this; }
ExceptionBoundary::~ExceptionBoundary() {
    if (innermost == this) innermost = outer_;
}

ExceptionBoundary* innermostBoundary() { return innermost; }

void leaveAbandonedBoundaries(uintptr_t stackAddress) {
    while (innermost && reinterpret_cast<uintptr_t>(innermost) < stackAddress) innermost = innermost->outer_;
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
