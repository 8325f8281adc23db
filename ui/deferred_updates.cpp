/*
 * The batch being run is swapped out of the queue and reached through running, so objects queued
 * during a run wait for the next pass, and unqueueing during a run blanks their slots in the
 * batch.
 */
#include "ui/deferred_updates.h"

#include <algorithm>
#include <vector>

namespace rt {
namespace {
std::vector<DeferredUpdate*> queued;
std::vector<DeferredUpdate*>* running = nullptr;
}  // namespace

void queueDeferredUpdate(DeferredUpdate* object) {
    if (object) queued.push_back(object);
}

void unqueueDeferredUpdate(DeferredUpdate* object) {
    std::erase(queued, object);
    // Slots are set to null rather than erased, so the index loop in runDeferredUpdates keeps its
    // place and skips them.
    if (running) std::replace(running->begin(), running->end(), object, static_cast<DeferredUpdate*>(nullptr));
}

void runDeferredUpdates() {
    if (queued.empty() || running) return;
    std::vector<DeferredUpdate*> batch;
    batch.swap(queued);
    running = &batch;
    for (size_t i = 0; i < batch.size(); ++i)
        if (DeferredUpdate* o = batch[i]) o->RunDeferredUpdate();
    running = nullptr;
}

}  // namespace rt
