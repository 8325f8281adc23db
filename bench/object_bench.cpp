// Object runtime speed, as ratios against plain baselines:
//  - creating and releasing small objects vs the same count of malloc/free;
//  - taking and dropping a reference to a live object vs a call that does
//    nothing (what a reference costs beyond the call itself);
//    both with the main thread alone and after a Thread has started;
//  - event lookup on a class five levels below the declaring class vs a
//    direct call of the handler's address through a table.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_clock.h"
#include "ratio_line.h"
#include "object/class_record.h"
#include "object/memory.h"
#include "object/object.h"
#include "object/reference_count.h"

namespace {

// Best of ten runs of a tenth of the work, scaled to the whole: the run least
// disturbed by other work on the machine.
template <typename F>
double timed(F&& f) {
    return bench::bestOf(10, f) * 10;
}

volatile uintptr_t sink;

}  // namespace

int main() {
    rt::initGlobalLock();
    const int rounds = 200000;  // per run; timed() scales to ten times this

    ClassRecord* small = rt::newClassRecord("Small", 28);
    double mallocs = timed([&] {
        for (int i = 0; i < rounds; ++i) {
            void* p = std::malloc(28);
            std::memset(p, 0, 28);
            sink = reinterpret_cast<uintptr_t>(p);
            std::free(p);
        }
    });
    ObjectInstance* held = rt::newObject(small);
    void (*volatile nothing)(ObjectInstance*) = [](ObjectInstance* o) { sink = reinterpret_cast<uintptr_t>(o); };
    double calls = timed([&] {
        for (int i = 0; i < rounds; ++i) {
            nothing(held);
            nothing(held);
        }
    });
    // Once a Thread has started, counts and the live list are changed with
    // interlocked operations: both costs, before and after.
    for (const char* phase : {"main thread alone", "threads started"}) {
        if (phase[0] == 't') rt::shareObjectsAcrossThreads();
        double objects = timed([&] {
            for (int i = 0; i < rounds; ++i) {
                ObjectInstance* o = rt::newObject(small);
                sink = reinterpret_cast<uintptr_t>(o);
                rt::unlockObject(o);
            }
        });
        std::printf("create+release of 28-byte objects vs malloc+memset+free (%s): %.2f (%.1f ns per object)\n", phase,
                    objects / mallocs, objects / (rounds * 10) * 1e9);
        const bool alone = phase[0] == 'm';
        bench::printRatio(alone ? "object.create_release_vs_malloc" : "object.create_release_vs_malloc.threads",
                          objects / mallocs, "-");
        double references = timed([&] {
            for (int i = 0; i < rounds; ++i) {
                RuntimeLockObject(held);
                RuntimeUnlockObject(held);
            }
        });
        std::printf("lock+unlock of an object vs two empty calls (%s): %.2f (%.1f ns per pair)\n", phase,
                    references / calls, references / (rounds * 10) * 1e9);
        bench::printRatio(alone ? "object.lock_unlock_vs_empty_calls" : "object.lock_unlock_vs_empty_calls.threads",
                          references / calls, "-");
    }
    rt::unlockObject(held);

    // Declaring class, then five subclasses; a handler two levels up from the leaf.
    ClassRecord* cls = rt::newClassRecord("Level0");
    EventDefinition* event = rt::addEventDefinition(cls, "Action");
    rt::addEventDefinition(cls, "Open");
    const char* names[] = {"Level1", "Level2", "Level3", "Level4", "Level5"};
    for (const char* name : names) {
        ClassRecord* sub = rt::newClassRecord(name);
        sub->superclass = cls;
        rt::Str other("MouseDown");
        rt::addEventHandler(sub, other.get(), reinterpret_cast<void*>(0x1234), 0);
        cls = sub;
    }
    rt::Str action("Action");
    rt::addEventHandler(cls->superclass->superclass, action.get(), reinterpret_cast<void*>(0x5678), 0);
    ObjectInstance* leaf = rt::newObject(cls);
    double lookups = timed([&] {
        for (int i = 0; i < rounds; ++i) sink = reinterpret_cast<uintptr_t>(rt::findEventHandler(leaf, event));
    });
    void* volatile table[8] = {};
    table[3] = reinterpret_cast<void*>(0x5678);
    double direct = timed([&] {
        for (int i = 0; i < rounds; ++i) sink = reinterpret_cast<uintptr_t>(table[i & 7]);
    });
    std::printf("event lookup five levels deep vs a table read: %.2f (%.1f ns per lookup)\n", lookups / direct,
                lookups / (rounds * 10) * 1e9);
    bench::printRatio("object.event_lookup_vs_table_read", lookups / direct, "-");
    rt::unlockObject(leaf);
    return 0;
}
