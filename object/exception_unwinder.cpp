// The frame walk of a raised exception. See exception_unwinder.h.
//
// Nothing in the walk owns a C++ object with a destructor when it jumps to a
// handler, and no lock is held: the jump abandons every frame below the
// catching one.
#include "object/exception_unwinder.h"

#include <windows.h>

#include <string>

#include "object/class_table.h"
#include "object/exception_boundary.h"
#include "object/frame_cleanup.h"
#include "object/process_hooks.h"
#include "object/runtime_messages.h"

namespace rt {
namespace {

struct CodeRange {
    uintptr_t begin;
    uintptr_t end;
    bool contains(uintptr_t p, uintptr_t n = 1) const { return p >= begin && p <= end && n <= end - p; }
};

CodeRange imageCode() {
    CodeSpan code = loadedImageCode();
    return {code.begin, code.begin + code.length};
}

// The module the runtime's own code is in.
CodeRange runtimeModule() {
    static const CodeRange range = [] {
        HMODULE module = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&imageCode), &module);
        auto base = reinterpret_cast<uintptr_t>(module);
        if (!base) return CodeRange{0, 0};
        auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        return CodeRange{base, base + nt->OptionalHeader.SizeOfImage};
    }();
    return range;
}

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// Whether [p, p + n) is committed memory with the wanted access, region by region.
bool accessible(uintptr_t p, uintptr_t n, DWORD wanted) {
    if (p == 0 || p + n < p) return false;
    uintptr_t end = p + n;
    while (p < end) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(reinterpret_cast<void*>(p), &info, sizeof info) != sizeof info) return false;
        if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) || !(info.Protect & wanted))
            return false;
        uintptr_t regionEnd = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
        if (regionEnd <= p) return false;
        p = regionEnd;
    }
    return true;
}
bool readable(uintptr_t p, uintptr_t n) { return accessible(p, n, kReadable); }
bool writable(uintptr_t p, uintptr_t n) { return accessible(p, n, kWritable); }

// Reads table bytes inside the image's code; every read is checked.
class TableReader {
public:
    TableReader(const CodeRange& code, uintptr_t at) : code_(code), at_(at) {}
    bool u8(uint8_t& v) {
        if (!code_.contains(at_, 1) || !readable(at_, 1)) return false;
        v = *reinterpret_cast<const uint8_t*>(at_++);
        return true;
    }
    bool i16(int16_t& v) {
        uint8_t hi, lo;
        if (!u8(hi) || !u8(lo)) return false;
        v = static_cast<int16_t>((hi << 8) | lo);
        return true;
    }
    bool i32(int32_t& v) {
        uint32_t r = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!u8(b)) return false;
            r = (r << 8) | b;
        }
        v = static_cast<int32_t>(r);
        return true;
    }
    uintptr_t position() const { return at_; }
private:
    CodeRange code_;
    uintptr_t at_;
};

void releaseStringSlot(uintptr_t slot) {
    if (!writable(slot, 4)) return;
    auto** p = reinterpret_cast<StringValue**>(slot);
    StringValue* s = *p;
    *p = nullptr;
    strUnlock(s);
}

void releaseObjectSlot(uintptr_t slot) {
    if (!writable(slot, 4)) return;
    auto** p = reinterpret_cast<ObjectInstance**>(slot);
    ObjectInstance* o = *p;
    *p = nullptr;
    unlockObject(o);
}

// Runs the call-site table at the return address. Returns false when the bytes
// there are not a call-site table; tableEnd is where its terminating 0 ended.
bool runCallSiteTable(const CodeRange& code, uintptr_t returnAddress, uintptr_t argumentArea, bool& noCatch,
                      uintptr_t& tableEnd) {
    TableReader r(code, returnAddress);
    uint8_t jump, length, slash;
    if (!r.u8(jump) || !r.u8(length) || !r.u8(slash) || jump != 0xEB || slash != 0x2F) return false;
    noCatch = false;
    for (;;) {
        uint8_t op;
        if (!r.u8(op) || op == 0) break;
        if (op == 1 || op == 2) {
            uint8_t offset;
            if (!r.u8(offset)) break;
            if (op == 1) releaseStringSlot(argumentArea + offset);
            else releaseObjectSlot(argumentArea + offset);
        } else if (op == 7) {
            noCatch = true;
        } else if (op < 3 || op > 6) {
            break;  // not an operation: the table is damaged, stop reading it
        }
    }
    tableEnd = r.position();
    return true;
}

// The function table follows the first LEAVE, RET, "/" at or after from.
bool findFunctionTable(const CodeRange& code, uintptr_t from, uintptr_t& table) {
    if (from < code.begin || from >= code.end || !readable(from, code.end - from)) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(from);
    uintptr_t n = code.end - from;
    for (uintptr_t i = 0; i + 3 <= n; ++i)
        if (bytes[i] == 0xC9 && bytes[i + 1] == 0xC3 && bytes[i + 2] == 0x2F) {
            table = from + i + 3;
            return true;
        }
    return false;
}

// Structured-exception records of the abandoned frames (system code between
// the raise and the catching frame registers them) must not stay in the
// thread's chain: unlink every record that lies below the catching frame.
void dropAbandonedSehRecords(uintptr_t framePointer) {
    uintptr_t record;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(record));
    while (record != 0xFFFFFFFF && record < framePointer && readable(record, 8))
        record = *reinterpret_cast<const uintptr_t*>(record);
    __asm__ volatile("movl %0, %%fs:0" : : "r"(record) : "memory");
}

[[noreturn]] void resumeAt(uintptr_t framePointer, uintptr_t handler) {
    // The runtime's frames below the catching one are still intact here.
    undoAbandonedFrames(framePointer);
    leaveAbandonedBoundaries(framePointer);
    dropAbandonedSehRecords(framePointer);
    // The handler re-establishes its stack pointer from the frame pointer.
    __asm__ volatile("movl %0, %%ebp\n\tjmp *%1" : : "r"(framePointer), "r"(handler) : "memory");
    __builtin_unreachable();
}

// No frame on the walk caught the exception: it waits at the innermost
// boundary, whose entry returns to the system that called it.
[[noreturn]] void stopAtBoundary(ExceptionBoundary* boundary, ObjectInstance* exception) {
    auto at = reinterpret_cast<uintptr_t>(boundary);
    undoAbandonedFrames(at);
    leaveAbandonedBoundaries(at);
    setPendingException(exception);
    dropAbandonedSehRecords(at);
    __builtin_longjmp(boundary->jump, 1);
}

// Runs the function table of the frame P. Jumps to the handler when a catch
// entry takes the exception; returns otherwise.
void runFunctionTable(const CodeRange& code, uintptr_t table, uintptr_t frame, bool noCatch,
                      ObjectInstance* exception) {
    TableReader r(code, table);
    for (;;) {
        uint8_t op;
        if (!r.u8(op) || op == 0) break;
        if (op == 4) {
            int16_t classIndex;
            if (!r.i16(classIndex)) break;
            uintptr_t field = r.position();
            int32_t displacement;
            if (!r.i32(displacement)) break;
            if (noCatch || !objectIsa(exception, classAt(classIndex))) continue;
            uintptr_t handler = field + static_cast<uintptr_t>(displacement);
            if (!code.contains(handler) || !writable(frame - 4, 4)) continue;
            *reinterpret_cast<ObjectInstance**>(frame - 4) = exception;
            resumeAt(frame, handler);
        } else if (op == 5 || op == 6) {
            int16_t offset;
            if (!r.i16(offset)) break;
            uintptr_t slot = frame + static_cast<intptr_t>(offset);
            if (op == 5) releaseStringSlot(slot);
            else releaseObjectSlot(slot);
        } else {
            break;  // not an operation of a function table
        }
    }
    releaseObjectSlot(frame - 4);
}

// Frames of image code are at most 4096 bytes apart; runtime frames (passed
// over) may hold larger buffers, so they get the stack's own bound.
constexpr uintptr_t kImageFrameSpan = 4096;
constexpr uintptr_t kRuntimeFrameSpan = 1u << 20;

// The frames from `frame` outward are those of whoever called a boundary's
// entry: the entry's own runtime frames, then the system's, then the runtime
// or image routine that called into the system. That routine's return to its
// own caller is redirected to raise the pending exception (the system's
// return into it is not: Wine returns through its system-call and callback
// dispatch from saved contexts). False when no system frame lies beyond
// (runtime code called the entry itself), so the walk may go on through.
bool redirectSystemReturn(const CodeRange& code, uintptr_t frame) {
    auto ours = [&](uintptr_t address) { return code.contains(address, 1) || runtimeModule().contains(address, 1); };
    bool inSystem = false;
    for (int depth = 0; depth < 256 && readable(frame, 8); ++depth) {
        const uintptr_t* f = reinterpret_cast<const uintptr_t*>(frame);
        if (!ours(f[1])) {
            inSystem = true;
        } else if (inSystem) {
            uintptr_t caller = f[0];  // the frame of the routine the system returns into
            if (caller > frame && readable(caller, 8) && writable(caller + 4, 4) &&
                ours(reinterpret_cast<const uintptr_t*>(caller)[1]))
                redirectReturnToRaise(reinterpret_cast<uintptr_t*>(caller) + 1);
            return true;
        }
        uintptr_t callerFrame = f[0];
        if (callerFrame <= frame || callerFrame - frame > kRuntimeFrameSpan) break;
        frame = callerFrame;
    }
    return inSystem;
}

[[gnu::noinline]] [[noreturn]] void unwind(ObjectInstance* exception, uintptr_t frame) {
    const CodeRange code = imageCode();
    ExceptionBoundary* boundary = innermostBoundary();
    while (frame) {
        // Never past a boundary and through the system's frames beyond it:
        // they return normally, and the exception is raised again where the
        // routine that called into the system returns (or, when that cannot
        // be found, by the event loop).
        if (boundary && frame > reinterpret_cast<uintptr_t>(boundary)) {
            if (redirectSystemReturn(code, frame)) stopAtBoundary(boundary, exception);
            boundary = nullptr;
        }
        if (!readable(frame, 12)) break;
        uintptr_t callerFrame = reinterpret_cast<const uintptr_t*>(frame)[0];
        uintptr_t returnAddress = reinterpret_cast<const uintptr_t*>(frame)[1];
        if (!readable(returnAddress, 4)) break;
        bool imageFrame = code.contains(returnAddress, 1);
        if (imageFrame) {
            bool noCatch = false;
            uintptr_t tableEnd = 0, functionTable = 0;
            if (runCallSiteTable(code, returnAddress, frame + 8, noCatch, tableEnd) && callerFrame &&
                findFunctionTable(code, tableEnd, functionTable))
                runFunctionTable(code, functionTable, callerFrame, noCatch, exception);
        }
        uintptr_t span = imageFrame ? kImageFrameSpan : kRuntimeFrameSpan;
        if (callerFrame <= frame || callerFrame - frame > span) break;
        frame = callerFrame;
    }
    if (ExceptionBoundary* boundary = innermostBoundary()) stopAtBoundary(boundary, exception);
    endWithUncaughtException(exception);
}

}  // namespace

[[gnu::noinline]] void raiseOwnedException(ObjectInstance* exception) {
    unwind(exception, reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
}

void endWithUncaughtException(ObjectInstance* exception) {
    const ClassRecord* cls = exception ? exception->cls : nullptr;
    bool silent = cls && cls == builtinExceptionClass(BuiltinException::End);
    if (!silent) {
        std::string text = unhandledExceptionText(cls ? strView(cls->name) : std::string_view());
        endProcessWithMessage(text.c_str());
    }
    endProcessWithMessage(nullptr);
}

void raiseException(ObjectInstance* exception) {
    // Raising nil would reach no catch entry and name no class: it is a nil use.
    if (!exception) raiseBuiltinException(BuiltinException::NilObject);
    lockObject(exception);
    raiseOwnedException(exception);
}

}  // namespace rt
