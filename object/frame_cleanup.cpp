// The per-thread list of cleanups. See frame_cleanup.h.
#include "object/frame_cleanup.h"

namespace rt {
namespace {
thread_local FrameCleanup* newestCleanup = nullptr;
}

FrameCleanup::FrameCleanup(Undo undo) : next_(newestCleanup), undo_(undo) { newestCleanup = this; }

FrameCleanup::~FrameCleanup() {
    if (newestCleanup == this) newestCleanup = next_;
}

void undoAbandonedFrames(uintptr_t catchingFrame) {
    // Unlinked before it runs: an undo that calls out again starts from the
    // cleanups still owed, never from its own.
    while (FrameCleanup* c = newestCleanup) {
        if (reinterpret_cast<uintptr_t>(c) >= catchingFrame) break;
        newestCleanup = c->next_;
        c->undo_(c);
    }
}

ScopedFlag::ScopedFlag(bool& flag, bool value) : FrameCleanup(&ScopedFlag::undo), flag_(flag), saved_(flag) {
    flag_ = value;
}

void ScopedFlag::undo(FrameCleanup* self) {
    auto* s = static_cast<ScopedFlag*>(self);
    s->flag_ = s->saved_;
}

HeldObjectFlag::HeldObjectFlag(ObjectInstance* object, int32_t offset)
    : FrameCleanup(&HeldObjectFlag::undo),
      object_(object),
      flag_(reinterpret_cast<uint8_t*>(object)[offset]),
      saved_(flag_) {
    lockObject(object_);
    flag_ = 1;
}

void HeldObjectFlag::Restore() {
    flag_ = saved_;
    unlockObject(object_);
}

void HeldObjectFlag::undo(FrameCleanup* self) { static_cast<HeldObjectFlag*>(self)->Restore(); }

}  // namespace rt
