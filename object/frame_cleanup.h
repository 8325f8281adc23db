// State that the runtime holds for the length of a call into application code
// (a pane kept alive, a re-entrancy flag raised) is given back by the
// destructor of the object holding it. A raised exception jumps from the
// raising frame straight to the catching one and runs no destructor of the
// frames between, so such objects also sit on a list of this thread, newest
// first, and the unwinder gives back every one that lies in a frame it leaves
// before it resumes at the catching frame.
#pragma once

#include <cstdint>

#include "object/object.h"

namespace rt {

class FrameCleanup {
public:
    using Undo = void (*)(FrameCleanup* self);
    explicit FrameCleanup(Undo undo);
    // Only unlinks: the holder gave its state back in its own destructor.
    ~FrameCleanup();
    FrameCleanup(const FrameCleanup&) = delete;
    FrameCleanup& operator=(const FrameCleanup&) = delete;

private:
    friend void undoAbandonedFrames(uintptr_t catchingFrame);
    FrameCleanup* next_;
    Undo undo_;
};

// Gives back and unlinks, newest first, every cleanup of this thread that
// lies below catchingFrame (the stack grows down: they are in the frames an
// exception resuming there abandons).
void undoAbandonedFrames(uintptr_t catchingFrame);

// Sets a flag for the length of a scope and then restores its earlier value.
class ScopedFlag : private FrameCleanup {
public:
    ScopedFlag(bool& flag, bool value = true);
    ~ScopedFlag() { flag_ = saved_; }

private:
    static void undo(FrameCleanup* self);
    bool& flag_;
    bool saved_;
};

// Keeps a reference to an object and sets one of its byte flags for the
// length of a scope; then restores the flag and drops the reference.
class HeldObjectFlag : private FrameCleanup {
public:
    HeldObjectFlag(ObjectInstance* object, int32_t offset);
    ~HeldObjectFlag() { Restore(); }

private:
    static void undo(FrameCleanup* self);
    void Restore();
    ObjectInstance* object_;
    uint8_t& flag_;
    uint8_t saved_;
};

}  // namespace rt
