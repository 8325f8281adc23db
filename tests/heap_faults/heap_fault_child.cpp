// Misuses one of the runtime's two allocators as its argument says and
// reports what happened; the heap fault test runs it as a child process and
// expects the allocator to end it. "sound" uses both allocators correctly
// and ends normally.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "object/memory.h"

namespace {

// Keeps the compiler from seeing through the pointers it is given.
template <typename T>
T* launder(T* p) {
    T* volatile copy = p;
    return copy;
}

alignas(16) char notAllocated[64];

int run(const char* fault) {
    rt::initGlobalLock();
    if (!std::strcmp(fault, "sound")) {
        char* a = launder(new char[40]);
        char* b = launder(new char[40]);
        delete[] a;
        delete[] b;
        char* large = launder(new char[5000]);
        delete[] large;
        void* m = rt::memAllocate(28);
        void* n = rt::memAllocate(28);
        rt::memFree(m, 28);
        rt::memFree(n, 28);
        rt::memFree(rt::memAllocate(28), 28);
        std::puts("sound");
        return 0;
    }
    // operator new and delete: the small-block heap.
    if (!std::strcmp(fault, "new-freed-twice")) {
        char* p = launder(new char[24]);
        delete[] p;
        delete[] launder(p);
    } else if (!std::strcmp(fault, "new-large-freed-twice")) {
        char* p = launder(new char[5000]);
        delete[] p;
        delete[] launder(p);
    } else if (!std::strcmp(fault, "new-interior")) {
        char* p = launder(new char[64]);
        delete[] launder(p + 16);
    } else if (!std::strcmp(fault, "new-foreign")) {
        delete[] launder(notAllocated + 16);
    } else if (!std::strcmp(fault, "new-damaged-link")) {
        char* a = launder(new char[40]);
        char* b = launder(new char[40]);
        delete[] a;
        delete[] b;  // b heads the list and links to a
        std::memset(launder(b), 0x41, 4);  // written after it was freed
        char* first = launder(new char[40]);  // b again: its link is read now
        std::printf("handed out %p\n", static_cast<void*>(first));
    // The memory manager of compiled code.
    } else if (!std::strcmp(fault, "mem-freed-twice")) {
        void* p = rt::memAllocate(28);
        rt::memFree(p, 28);
        rt::memFree(launder(p), 28);
    } else if (!std::strcmp(fault, "mem-interior")) {
        auto* p = static_cast<char*>(rt::memAllocate(28));
        rt::memFree(launder(p + 8), 20);
    } else if (!std::strcmp(fault, "mem-misaligned")) {
        auto* p = static_cast<char*>(rt::memAllocate(28));
        rt::memFree(launder(p + 1), 27);
    } else if (!std::strcmp(fault, "mem-foreign")) {
        rt::memFree(launder(notAllocated), 28);
    } else if (!std::strcmp(fault, "mem-damaged-link")) {
        void* a = rt::memAllocate(28);
        void* b = rt::memAllocate(28);
        rt::memFree(a, 28);
        rt::memFree(b, 28);
        std::memset(launder(b), 0x41, 4);
        std::printf("handed out %p\n", rt::memAllocate(28));
    } else {
        std::printf("unknown fault %s\n", fault);
        return 2;
    }
    std::puts("the allocator went on");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    return run(argc > 1 ? argv[1] : "");
}
