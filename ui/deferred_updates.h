// The deferred update queue: objects that want work done once per pass of
// the message loop (a list that scrolled, say) queue themselves; the loop
// runs every queued object's deferred operation in queue order and empties
// the queue. An object destroyed while queued must unqueue itself.
#pragma once

namespace rt {

class DeferredUpdate {
public:
    virtual void RunDeferredUpdate() = 0;

protected:
    ~DeferredUpdate() = default;
};

// Appends (an object queued twice runs twice).
void queueDeferredUpdate(DeferredUpdate* object);
// Removes every occurrence, also from a run in progress.
void unqueueDeferredUpdate(DeferredUpdate* object);
// The loop step. Objects queued while it runs wait for the next pass.
void runDeferredUpdates();

}  // namespace rt
