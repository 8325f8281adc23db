#include "database/lock_lease.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "database/page_store.h"

namespace rt::db::LockLease {
namespace {

struct Watch {
    std::mutex lock;
    std::vector<PageStore*> stores;
    HANDLE wake = nullptr;
    bool started = false;
};

// Never destroyed: the thread may still run while the process ends.
Watch& watchList() {
    static Watch* w = new Watch;
    return *w;
}

DWORD WINAPI leaseThread(void*) {
    Watch& w = watchList();
    for (;;) {
        bool any;
        {
            std::lock_guard<std::mutex> g(w.lock);
            auto done = std::remove_if(w.stores.begin(), w.stores.end(),
                                       [](PageStore* s) { return s->releaseIdleLock(); });
            w.stores.erase(done, w.stores.end());
            any = !w.stores.empty();
        }
        WaitForSingleObject(w.wake, any ? PageStore::kLeaseMs / 2 : INFINITE);
    }
}

}  // namespace

void watch(PageStore* store) {
    Watch& w = watchList();
    std::lock_guard<std::mutex> g(w.lock);
    if (!w.started) {
        w.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        HANDLE thread = w.wake ? CreateThread(nullptr, 64 * 1024, leaseThread, nullptr, 0, nullptr) : nullptr;
        if (!thread) return;  // without the thread, leases end at the next statement only
        CloseHandle(thread);
        w.started = true;
    }
    w.stores.push_back(store);
    SetEvent(w.wake);
}

void forget(PageStore* store) {
    Watch& w = watchList();
    // The thread holds the list only for a moment. While the process ends it
    // may have been stopped holding it: then it will never look again, and
    // waiting for it would hang the exit.
    std::unique_lock<std::mutex> g(w.lock, std::defer_lock);
    for (int attempt = 0; !g.try_lock(); ++attempt) {
        if (attempt == 200) return;
        Sleep(1);
    }
    w.stores.erase(std::remove(w.stores.begin(), w.stores.end(), store), w.stores.end());
}

}  // namespace rt::db::LockLease
