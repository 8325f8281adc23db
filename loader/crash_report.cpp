// See crash_report.h.
#include "loader/crash_report.h"

#include <shlobj.h>

#include <cstdarg>
#include <cstring>

#include "database/open_database_files.h"
#include "loader/byte_digest.h"
#include "loader/call_trace.h"
#include "loader/entry_table.h"
#include "loader/image_loader.h"
#include "loader/line_trace.h"
#include "loader/runtime_symbols.h"
#include "loader/value_preview.h"
#include "plugins/plugin_registry.h"

namespace rt {
namespace {

// What identifies the loaded image; set once before its entry runs.
struct ImageIdentity {
    // Set only by noteImageIdentity. While it is false, the report prints "image: not loaded yet"
    // in place of the digest, block lengths and code range.
    bool known = false;
    bool appended = false;
    uint32_t digestHigh = 0, digestLow = 0;
    // Lengths in the order code, imports, data, relocations, the same order digestBlocks uses and
    // the report's "image blocks" line prints.
    uint32_t blockLengths[4] = {};
} identity;

// Caps the frames walkStack records and the runtime locations nameRuntimeRoutines looks up in one
// pass; the arrays in writeCrashReport use the same size.
constexpr int kMaxFrames = 64;

// Appends formatted text to a fixed buffer; what does not fit is dropped.
class Text {
public:
    // A size of 0 makes every write a no-op, the terminator included; otherwise the text starts
    // empty.
    Text(char* out, size_t size) : out_(out), size_(size) {
        if (size_) out_[0] = 0;
    }
    // Always leaves room for the terminator. With size 8, at most 7 characters are kept; the rest
    // is dropped silently, and once the buffer is full further puts add nothing. Returns itself so
    // calls chain.
    Text& put(const char* s) {
        while (*s && used_ + 1 < size_) out_[used_++] = *s++;
        if (size_) out_[used_] = 0;
        return *this;
    }
    Text& format(const char* pattern, ...) {
        // One byte beyond wvsprintfA's limit, so its terminator always fits.
        char piece[1025];  // wvsprintfA writes at most 1024 characters
        va_list args;
        va_start(args, pattern);
        wvsprintfA(piece, pattern, args);
        va_end(args);
        return put(piece);
    }
    // Counts the characters kept, not those dropped; crashReportFolder compares it with the size
    // to tell whether the whole path fit.
    size_t length() const { return used_; }

private:
    char* out_;
    size_t size_;
    size_t used_ = 0;
};

// Rejects a null start and a range that wraps past the top of the address space. Otherwise it
// walks the range one VirtualQuery region at a time, and each region must be committed, readable
// and neither a guard page nor no-access. For example, p=0x1000 and n=8 inside a region ending at
// 0x2000 takes one query, after which p becomes 0x2000, past the end, so the range is readable.
bool readable(uintptr_t p, uintptr_t n) {
    if (p == 0 || p + n < p) return false;
    const uintptr_t end = p + n;
    while (p < end) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(reinterpret_cast<void*>(p), &info, sizeof info) != sizeof info) return false;
        const DWORD readableProtection = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) ||
            !(info.Protect & readableProtection))
            return false;
        uintptr_t regionEnd = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
        // A region that does not end beyond p would leave p unchanged and the loop spinning, so it
        // counts as unreadable.
        if (regionEnd <= p) return false;
        p = regionEnd;
    }
    return true;
}

// Returns a pointer into path just after the last backslash or slash: the whole path when there is
// none, and an empty string when the path ends in a separator.
const char* fileNamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

void copyText(char* out, size_t size, const char* text) { Text(out, size).put(text); }

// Leaves an empty string both on failure and when the path filled the buffer, since
// GetModuleFileNameA then returns size and the name may be cut.
void executablePath(char* out, DWORD size) {
    DWORD n = GetModuleFileNameA(nullptr, out, size);
    if (n == 0 || n >= size) out[0] = 0;
}

enum class CodeKind { unknown, image, plugin, runtime, module };

struct CodeLocation {
    CodeKind kind = CodeKind::unknown;
    // Kept to 32 bits, as the report prints it with %X.
    uint32_t offset = 0;          // from the image's code, the module's base
    char module[MAX_PATH] = {};   // file name of the plug-in or module
    RoutineName routine = {};     // runtime routines only
};

// Tries the image's code block first; the unsigned difference, together with the >= test, keeps
// addresses below its start out. With code at 0x500000 of length 0x1000, address 0x50001C gives
// image offset 0x1C. Anything else must lie in a mapped executable file, which is classed as the
// runtime executable, a registered plug-in or some other module. An address in none of these stays
// unknown.
void locate(uintptr_t address, CodeLocation& where) {
    where = CodeLocation();
    const ImageBlock& code = loadedImage().code;
    const uintptr_t codeBegin = reinterpret_cast<uintptr_t>(code.bytes);
    if (code.bytes && address >= codeBegin && address - codeBegin < code.length) {
        where.kind = CodeKind::image;
        where.offset = static_cast<uint32_t>(address - codeBegin);
        return;
    }
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info) != sizeof info || info.Type != MEM_IMAGE ||
        !info.AllocationBase)
        return;
    const auto base = reinterpret_cast<uintptr_t>(info.AllocationBase);
    where.offset = static_cast<uint32_t>(address - base);
    // The offset set just above is kept for every mapped file, even one whose name cannot be read;
    // describe shows only the raw address for unknown kinds.
    if (info.AllocationBase == GetModuleHandleA(nullptr)) {
        where.kind = CodeKind::runtime;
        char path[MAX_PATH];
        executablePath(path, sizeof path);
        copyText(where.module, sizeof where.module, fileNamePart(path));
        return;
    }
    for (const plugins::PluginRecord* p = plugins::firstPlugin(); p; p = p->next) {
        if (reinterpret_cast<uintptr_t>(p->module) != base) continue;
        where.kind = CodeKind::plugin;
        copyText(where.module, sizeof where.module, fileNamePart(p->path.c_str()));
        return;
    }
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(static_cast<HMODULE>(info.AllocationBase), path, sizeof path);
    if (n == 0 || n >= sizeof path) return;
    where.kind = CodeKind::module;
    copyText(where.module, sizeof where.module, fileNamePart(path));
}

// Names the runtime routines among the locations, all in one pass over the
// executable's symbol table.
void nameRuntimeRoutines(CodeLocation* locations, int count) {
    // Collects the runtime frames, together with each one's position among the locations, so that
    // one symbol-table lookup names all of them.
    uint32_t offsets[kMaxFrames];
    RoutineName names[kMaxFrames];
    int which[kMaxFrames];
    int n = 0;
    for (int i = 0; i < count && n < kMaxFrames; ++i)
        if (locations[i].kind == CodeKind::runtime) {
            which[n] = i;
            offsets[n++] = locations[i].offset;
        }
    if (n == 0) return;
    char path[MAX_PATH];
    executablePath(path, sizeof path);
    // When the executable's path or its symbols cannot be had, the names stay empty, and describe
    // then prints "runtime code" with the offset.
    if (!path[0] || !findRuntimeRoutines(path, offsets, names, n)) return;
    for (int k = 0; k < n; ++k) locations[which[k]].routine = names[k];
}

// Produces the wording shown in crash_report.h for each kind; a runtime routine with no name found
// falls back to module and offset.
void describe(const CodeLocation& where, uintptr_t address, Text& out) {
    switch (where.kind) {
        case CodeKind::image: out.format("image code offset 0x%X", where.offset); return;
        case CodeKind::plugin: out.format("plug-in %s + 0x%X", where.module, where.offset); return;
        case CodeKind::runtime:
            if (where.routine.text[0])
                out.format("runtime routine %s (%s + 0x%X)", where.routine.text, where.module, where.offset);
            else
                out.format("runtime code %s + 0x%X", where.module, where.offset);
            return;
        case CodeKind::module: out.format("%s + 0x%X", where.module, where.offset); return;
        // Unknown addresses are printed as 32-bit values, the same as the registers.
        case CodeKind::unknown: out.format("address 0x%08X", static_cast<unsigned>(address)); return;
    }
}

// The fault's address first, then the return address of each frame along the
// chain of saved frame pointers, inside the faulting thread's stack.
int walkStack(const FaultRecord& fault, uintptr_t* addresses, uintptr_t* frames, bool& truncated) {
    int n = 0;
    // Entry 0 is the faulting instruction paired with the fault's frame pointer. Every later entry
    // is a return address read from a saved frame.
    addresses[n] = fault.context.Eip;
    frames[n++] = fault.context.Ebp;
    truncated = false;
    uintptr_t frame = fault.context.Ebp;
    // The frame must lie inside the faulting thread's stack with room for two words, be 4-aligned,
    // and pass the VirtualQuery check before it is read.
    while (frame >= fault.stackLow && frame + 8 <= fault.stackHigh && !(frame & 3) && readable(frame, 8)) {
        // Word 0 of a frame is the caller's saved frame pointer and word 1 the return address into
        // the caller.
        const uintptr_t caller = reinterpret_cast<const uintptr_t*>(frame)[0];
        const uintptr_t returnAddress = reinterpret_cast<const uintptr_t*>(frame)[1];
        if (returnAddress == 0) break;
        // Marked truncated only when one more usable frame exists after the array is full.
        if (n == kMaxFrames) {
            truncated = true;
            break;
        }
        addresses[n] = returnAddress;
        frames[n++] = frame;
        // Callers' frames lie higher on the downward-growing stack, so a saved pointer that does
        // not increase ends the walk; this also rules out cycles.
        if (caller <= frame) break;
        frame = caller;
    }
    return n;
}

// The blocks, each preceded by its length.
void digestBlocks(const Image& image, uint32_t& high, uint32_t& low) {
    // Each block's 4-byte length goes in before its bytes, so shifting bytes from one block into
    // the next changes the digest. A block with no bytes contributes only its length.
    ByteDigest digest;
    const ImageBlock* blocks[4] = {&image.code, &image.imports, &image.data, &image.relocations};
    for (const ImageBlock* b : blocks) {
        digest.add(&b->length, 4);
        if (b->bytes) digest.add(b->bytes, b->length);
    }
    digest.finish(high, low);
}

// The same digest over a file's bytes (a plug-in as written to disk).
bool digestFile(const char* path, uint32_t& high, uint32_t& low) {
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    ByteDigest digest;
    // Static so that 64 KiB is not taken from the stack the report runs on.
    static uint8_t chunk[64 * 1024];
    DWORD got = 0;
    while (ReadFile(f, chunk, sizeof chunk, &got, nullptr) && got) digest.add(chunk, got);
    CloseHandle(f);
    digest.finish(high, low);
    return true;
}

// The link time the linker stamped into the executable's header: the build.
DWORD runtimeLinkTime() {
    // The executable's headers are mapped at its module handle; e_lfanew gives the offset of the
    // NT headers from the start.
    const auto* base = reinterpret_cast<const uint8_t*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    return nt->FileHeader.TimeDateStamp;
}

void formatUtc(DWORD unixTime, Text& out) {
    // FILETIME counts 100 ns from 1601; Unix time seconds from 1970.
    ULARGE_INTEGER t;
    // There are 11644473600 seconds from 1601 to 1970. For example, unixTime 0 gives
    // 116444736000000000 units of 100 ns, which is 1970-01-01 00:00:00 UTC.
    t.QuadPart = (static_cast<ULONGLONG>(unixTime) + 11644473600ull) * 10000000ull;
    FILETIME ft = {t.LowPart, t.HighPart};
    SYSTEMTIME st;
    // Nothing is appended when the conversion fails, so the build line is left with only the hex
    // stamp.
    if (!FileTimeToSystemTime(&ft, &st)) return;
    out.format("%04u-%02u-%02u %02u:%02u:%02u UTC", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

// The report's bytes go out through one fixed buffer.
class ReportFile {
public:
    // Does not own the handle: the destructor only flushes, and the caller closes the file
    // afterwards.
    explicit ReportFile(HANDLE f) : f_(f) {}
    ~ReportFile() { flush(); }
    // Each call writes one CRLF-terminated line; the text is formatted first into a 1025-byte
    // piece.
    void line(const char* pattern, ...) {
        char piece[1025];
        va_list args;
        va_start(args, pattern);
        wvsprintfA(piece, pattern, args);
        va_end(args);
        write(piece);
        write("\r\n");
    }
    void write(const char* s) {
        while (*s) {
            // Flushes before adding a character to a full buffer, so a write longer than 4096
            // bytes goes out in several pieces.
            if (used_ == sizeof buffer_) flush();
            buffer_[used_++] = *s++;
        }
    }

private:
    void flush() {
        DWORD written;
        // WriteFile's result is not checked, and the buffer is emptied either way.
        if (used_) WriteFile(f_, buffer_, static_cast<DWORD>(used_), &written, nullptr);
        used_ = 0;
    }
    HANDLE f_;
    char buffer_[4096];
    size_t used_ = 0;
};

bool createFolder(const char* path) {
    // True both when the folder is made and when it is already there.
    return CreateDirectoryA(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The calls of entry points that were under way: each image frame's return
// address follows a relative call whose target is an entry's routine (or its
// thunk); the arguments lie above the callee's frame.
void writeCallsInProgress(ReportFile& report, const CodeLocation* locations, const uintptr_t* addresses,
                          const uintptr_t* frames, int frameCount) {
    report.line("entry points being called at the fault (innermost first):");
    bool any = false;
    // Starts at 1 because entry 0 is the faulting instruction, not a return address that follows a
    // call.
    for (int i = 1; i < frameCount; ++i) {
        // The five bytes before the return address must themselves lie in image code, which needs
        // an offset of at least 5.
        if (locations[i].kind != CodeKind::image || locations[i].offset < 5) continue;
        uint8_t call[5];
        // 0xE8 is the x86 relative call. Its 32-bit displacement counts from the return address:
        // return address 0x50100A with displacement 0xFF6 reaches 0x502000.
        if (!guardedRead(call, reinterpret_cast<const void*>(addresses[i] - 5), 5) || call[0] != 0xE8) continue;
        int32_t displacement;
        std::memcpy(&displacement, call + 1, 4);
        const int slot = entrySlotCalledAt(addresses[i] + displacement);
        if (slot < 0) continue;
        // The first character of a signature is skipped by the argument loops; a missing or empty
        // signature becomes "v", which leaves no arguments to preview.
        const char* signature = kEntrySignatures[slot] && *kEntrySignatures[slot] ? kEntrySignatures[slot] : "v";
        char text[768];
        size_t used = 0;
        Text(text, sizeof text).put(kEntryTable[slot].name).put("(");
        used = std::strlen(text);
        uint32_t words[16] = {};
        int wordCount = 0;
        // Each argument kind occupies stackWords words on the stack. The total is capped at 16
        // words, which is 64 bytes, the size of words.
        for (const char* kind = signature + 1; *kind; ++kind) wordCount += stackWords(*kind);
        if (wordCount > 16) wordCount = 16;
        // frames[i] is the callee's frame, holding the saved frame pointer and the return address;
        // the caller's pushed arguments begin 8 bytes above it.
        const bool argumentsRead = guardedRead(words, reinterpret_cast<const void*>(frames[i] + 8), wordCount * 4);
        int at = 0;
        // Stops at an argument that would reach past the words read, so a signature longer than 16
        // words shows only its leading arguments.
        for (const char* kind = signature + 1; *kind && argumentsRead && at + stackWords(*kind) <= wordCount; ++kind) {
            // Every argument after the first gets a separator; used is measured again because Text
            // writes from text+used and does not report back.
            if (kind != signature + 1) Text(text + used, sizeof text - used).put(", "), used = std::strlen(text);
            // The preview continues at used, and used is read again at the closing parenthesis.
            previewValue(*kind, words + at, callTraceObjectIds(), true, text, sizeof text, &used);
            at += stackWords(*kind);
        }
        // "?)" marks a call whose argument words could not be read.
        Text(text + used, sizeof text - used).put(argumentsRead ? ")" : "?)");
        // Subtracting 5 gives the offset of the call instruction itself rather than of its return
        // address.
        report.line("  %s from image code offset 0x%X", text, locations[i].offset - 5);
        any = true;
    }
    if (!any) report.line("  none");
}

void writeRecentCalls(ReportFile& report) {
    report.line("last entry-point calls (oldest first):");
    // Static: 64 lines of 256 bytes are kept off the stack. recentCalls yields 0 when the trace is
    // off, and the lines below tell that case apart from an empty record.
    static char calls[kRecentCallCount][256];
    const int n = recentCalls(calls, kRecentCallCount);
    for (int i = 0; i < n; ++i) report.line("  %s", calls[i]);
    if (!callTraceActive())
        report.line("  not recorded: set RUNTIME_TRACE_CALLS to a file name to record them (and trace every call)");
    else if (n == 0)
        report.line("  none");
}

// Passed to listWindow through its LPARAM; count records whether any window of this process was
// listed.
struct WindowListing {
    ReportFile* report;
    DWORD process;
    int count;
};

// EnumChildWindows also visits children of children, so the count covers all descendants.
BOOL CALLBACK countChild(HWND, LPARAM counter) {
    ++*reinterpret_cast<int*>(counter);
    return TRUE;
}

// Class and title only; the title is read without sending the window a
// message, since the thread that owns it may be the one that faulted.
BOOL CALLBACK listWindow(HWND window, LPARAM context) {
    auto& listing = *reinterpret_cast<WindowListing*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // EnumWindows visits the top-level windows of every process; those owned by other processes
    // are skipped.
    if (process != listing.process) return TRUE;
    char className[128] = {};
    GetClassNameA(window, className, sizeof className);
    WCHAR wideTitle[81] = {};
    // Titles are cut to 80 characters by the 81-character buffer.
    InternalGetWindowText(window, wideTitle, 81);
    char title[256] = {};
    // Converted to the ANSI code page, and the last byte is kept free for the terminator.
    WideCharToMultiByte(CP_ACP, 0, wideTitle, -1, title, sizeof title - 1, nullptr, nullptr);
    int children = 0;
    EnumChildWindows(window, &countChild, reinterpret_cast<LPARAM>(&children));
    listing.report->line("  %s \"%s\" (%s, %d child windows)", className, title,
                         IsWindowVisible(window) ? "visible" : "hidden", children);
    ++listing.count;
    return TRUE;
}

void writeOpenWindows(ReportFile& report) {
    report.line("open windows (class, title):");
    WindowListing listing{&report, GetCurrentProcessId(), 0};
    EnumWindows(&listWindow, reinterpret_cast<LPARAM>(&listing));
    if (listing.count == 0) report.line("  none");
}

void writeOpenDatabaseFiles(ReportFile& report) {
    report.line("open database files:");
    // Static, sized by the database module's limits, which bounds how many paths come back.
    static char paths[kOpenDatabaseFileLimit][kDatabasePathLimit];
    const int n = openDatabaseFiles(paths, kOpenDatabaseFileLimit);
    for (int i = 0; i < n; ++i) report.line("  %s", paths[i]);
    if (n == 0) report.line("  none");
}

// The end of the application's trace.log, when it wrote one this run.
void writeLineTraceTail(ReportFile& report) {
    constexpr int kLines = 10;
    constexpr DWORD kTailBytes = 2048;
    const char* path = lineTracePath();
    if (!path[0]) {
        report.line("trace.log: none written");
        return;
    }
    report.line("trace.log (%s), last lines:", path);
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        report.line("  (cannot be read)");
        return;
    }
    static char tail[kTailBytes + 1];
    const DWORD size = GetFileSize(f, nullptr);
    // Reads only the last 2048 bytes: a 5000-byte file is read from offset 2952. A file of unknown
    // size or one no longer than 2048 bytes is read from its start.
    const DWORD start = size != INVALID_FILE_SIZE && size > kTailBytes ? size - kTailBytes : 0;
    DWORD got = 0;
    SetFilePointer(f, static_cast<LONG>(start), nullptr, FILE_BEGIN);
    if (!ReadFile(f, tail, kTailBytes, &got, nullptr)) got = 0;
    CloseHandle(f);
    // Terminates the text after the bytes actually read, which the scan below relies on.
    tail[got] = 0;
    // Lines end with a carriage return alone; a line cut by the tail's start is dropped.
    const char* lineStarts[kLines];
    int found = 0;
    // Scans backward, turning each CR or LF into a terminator; the byte after one starts a line
    // when it is not itself a terminator, so empty lines and CRLF pairs yield nothing. For
    // "a\r\nb\r\n", "b" is found in the loop and "a" by the check after it.
    for (DWORD i = got; i > 0 && found <= kLines; --i) {
        const bool lineEnd = tail[i - 1] == '\r' || tail[i - 1] == '\n';
        if (lineEnd) tail[i - 1] = 0;
        if (lineEnd && tail[i] && found < kLines) lineStarts[found++] = tail + i;
    }
    // The text before the first line end is a whole line only when the tail begins at the file's
    // start.
    if (start == 0 && got && tail[0] && found < kLines) lineStarts[found++] = tail;
    // The lines were found newest first, so they are printed in reverse to come out oldest first.
    for (int i = found - 1; i >= 0; --i) report.line("  %s", lineStarts[i]);
    if (found == 0) report.line("  (empty)");
}

}  // namespace

void noteImageIdentity(const Image& image, bool appended) {
    identity.known = true;
    identity.appended = appended;
    // The digest is taken from the image as passed in; the header states this happens before
    // binding patches it.
    digestBlocks(image, identity.digestHigh, identity.digestLow);
    const ImageBlock* blocks[4] = {&image.code, &image.imports, &image.data, &image.relocations};
    for (int i = 0; i < 4; ++i) identity.blockLengths[i] = blocks[i]->length;
}

void describeFault(const EXCEPTION_RECORD& e, char* out, size_t size) {
    Text text(out, size);
    switch (e.ExceptionCode) {
        case EXCEPTION_ACCESS_VIOLATION: {
            const char* how = "reading";
            // For an access violation, word 0 gives the kind of access (1 writing, 8 executing,
            // anything else reading) and word 1 the address; both are read only when present.
            if (e.NumberParameters >= 2) {
                if (e.ExceptionInformation[0] == 1) how = "writing";
                else if (e.ExceptionInformation[0] == 8) how = "executing";
            }
            text.format("access violation %s address 0x%08X", how,
                        e.NumberParameters >= 2 ? static_cast<unsigned>(e.ExceptionInformation[1]) : 0u);
            return;
        }
        case EXCEPTION_INT_DIVIDE_BY_ZERO: text.put("division by zero"); return;
        case EXCEPTION_INT_OVERFLOW: text.put("integer overflow"); return;
        case EXCEPTION_ILLEGAL_INSTRUCTION: text.put("illegal instruction"); return;
        case EXCEPTION_PRIV_INSTRUCTION: text.put("privileged instruction"); return;
        case EXCEPTION_STACK_OVERFLOW: text.put("stack overflow"); return;
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: text.put("array bounds exceeded"); return;
        case EXCEPTION_DATATYPE_MISALIGNMENT: text.put("misaligned data"); return;
        case EXCEPTION_IN_PAGE_ERROR: text.put("in-page error (the file behind the memory could not be read)"); return;
        case EXCEPTION_BREAKPOINT: text.put("breakpoint"); return;
        case EXCEPTION_FLT_DIVIDE_BY_ZERO: text.put("floating-point division by zero"); return;
        case EXCEPTION_FLT_OVERFLOW: text.put("floating-point overflow"); return;
        case EXCEPTION_FLT_UNDERFLOW: text.put("floating-point underflow"); return;
        case EXCEPTION_FLT_INVALID_OPERATION: text.put("invalid floating-point operation"); return;
        case EXCEPTION_FLT_STACK_CHECK: text.put("floating-point stack fault"); return;
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        // Denormal operands and inexact results share one description.
        case EXCEPTION_FLT_INEXACT_RESULT: text.put("floating-point fault"); return;
        default: text.format("exception 0x%08X", static_cast<unsigned>(e.ExceptionCode)); return;
    }
}

// Does for one address what the report does for each stack frame, including the symbol lookup for
// runtime code.
void describeCodeAddress(uintptr_t address, char* out, size_t size) {
    CodeLocation where;
    locate(address, where);
    nameRuntimeRoutines(&where, 1);
    Text text(out, size);
    describe(where, address, text);
}

// Uses LOCALAPPDATA and falls back to the shell's local application-data folder. The application
// name is the executable's file name with its last extension removed, so app.exe gives
// "<base>\app\Crash reports"; "runtime" stands in when the path is unknown or the name is left
// empty.
bool crashReportFolder(char* out, size_t size) {
    char base[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("LOCALAPPDATA", base, sizeof base);
    if (n == 0 || n >= sizeof base) {
        if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base))) return false;
    }
    char exe[MAX_PATH];
    executablePath(exe, sizeof exe);
    char application[MAX_PATH];
    copyText(application, sizeof application, exe[0] ? fileNamePart(exe) : "runtime");
    if (char* dot = std::strrchr(application, '.')) *dot = 0;
    if (!application[0]) copyText(application, sizeof application, "runtime");
    Text text(out, size);
    text.put(base).put("\\").put(application).put("\\Crash reports");
    // True only when the whole path fit with room to spare; a cut path is refused rather than
    // used.
    return text.length() + 1 < size;
}

bool writeCrashReport(const FaultRecord& fault, char* path, size_t pathSize) {
    path[0] = 0;
    char folder[MAX_PATH];
    if (!crashReportFolder(folder, sizeof folder)) return false;
    // The application's folder first, then "Crash reports" inside it.
    char* lastSeparator = std::strrchr(folder, '\\');
    *lastSeparator = 0;
    createFolder(folder);
    *lastSeparator = '\\';
    if (!createFolder(folder)) return false;

    SYSTEMTIME now;
    GetLocalTime(&now);
    Text name(path, pathSize);
    // The name carries the local time to the second and the process id, which keeps reports from
    // different processes apart.
    name.put(folder).format("\\crash-%04u%02u%02u-%02u%02u%02u-%u.txt", now.wYear, now.wMonth, now.wDay, now.wHour,
                            now.wMinute, now.wSecond, static_cast<unsigned>(GetCurrentProcessId()));
    // CREATE_ALWAYS replaces a file of the same name; others may read the file while it is
    // written.
    HANDLE f = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        path[0] = 0;
        return false;
    }

    uintptr_t addresses[kMaxFrames], frames[kMaxFrames];
    bool truncated = false;
    const int frameCount = walkStack(fault, addresses, frames, truncated);
    // Static because 64 locations, each holding a MAX_PATH module name, are too large for a stack
    // that may be short after a fault.
    static CodeLocation locations[kMaxFrames];
    for (int i = 0; i < frameCount; ++i) locate(addresses[i], locations[i]);
    nameRuntimeRoutines(locations, frameCount);

    char line[512];
    {
        // The scope ends before CloseHandle so that the destructor's final flush still has an open
        // handle.
        ReportFile report(f);
        report.line("Crash report");
        report.line("");
        char exe[MAX_PATH];
        executablePath(exe, sizeof exe);
        Text build(line, sizeof line);
        build.format("0x%08X (linked ", static_cast<unsigned>(runtimeLinkTime()));
        formatUtc(runtimeLinkTime(), build);
        build.put(")");
        report.line("runtime build: %s", line);
        report.line("executable: %s", exe);
        report.line("time: %04u-%02u-%02u %02u:%02u:%02u (local)", now.wYear, now.wMonth, now.wDay, now.wHour,
                    now.wMinute, now.wSecond);
        report.line("process: %u, thread: %u (%s)", static_cast<unsigned>(GetCurrentProcessId()),
                    static_cast<unsigned>(fault.threadId), fault.mainThread ? "main thread" : "another thread");
        if (identity.known) {
            report.line("image form: %s", identity.appended ? "appended to the executable" : "development files");
            if (!identity.appended) report.line("image folder: %s", imageFolder().c_str());
            report.line("image digest: %08x%08x", static_cast<unsigned>(identity.digestHigh),
                        static_cast<unsigned>(identity.digestLow));
            report.line("image blocks: code %u, import records %u, data %u, relocation words %u bytes",
                        identity.blockLengths[0], identity.blockLengths[1], identity.blockLengths[2],
                        identity.blockLengths[3]);
            const ImageBlock& code = loadedImage().code;
            report.line("image code: 0x%08X to 0x%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(code.bytes)),
                        static_cast<unsigned>(reinterpret_cast<uintptr_t>(code.bytes) + code.length));
        } else {
            report.line("image: not loaded yet");
        }
        report.line("");

        describeFault(fault.exception, line, sizeof line);
        report.line("fault: %s", line);
        Text where(line, sizeof line);
        // Entry 0 is the faulting instruction, so this names where the fault itself happened.
        describe(locations[0], addresses[0], where);
        report.line("where: %s", line);
        report.line("exception code: 0x%08X", static_cast<unsigned>(fault.exception.ExceptionCode));
        const CONTEXT& c = fault.context;
        report.line("");
        report.line("registers:");
        report.line("  eax=%08X ebx=%08X ecx=%08X edx=%08X", c.Eax, c.Ebx, c.Ecx, c.Edx);
        report.line("  esi=%08X edi=%08X ebp=%08X esp=%08X", c.Esi, c.Edi, c.Ebp, c.Esp);
        report.line("  eip=%08X eflags=%08X", c.Eip, c.EFlags);
        report.line("");
        report.line("stack (innermost first; frame pointer, code address, where):");
        for (int i = 0; i < frameCount; ++i) {
            Text at(line, sizeof line);
            describe(locations[i], addresses[i], at);
            report.line("  #%d %08X %08X %s", i, static_cast<unsigned>(frames[i]), static_cast<unsigned>(addresses[i]),
                        line);
        }
        if (truncated) report.line("  ... (further frames not shown)");
        report.line("");
        report.line("plug-ins:");
        bool anyPlugin = false;
        for (const plugins::PluginRecord* p = plugins::firstPlugin(); p; p = p->next) {
            uint32_t high = 0, low = 0;
            // The digest is of the plug-in's file on disk; when that file cannot be read, only its
            // path and load address are printed.
            if (digestFile(p->path.c_str(), high, low))
                report.line("  %s at 0x%08X, digest %08x%08x", p->path.c_str(),
                            static_cast<unsigned>(reinterpret_cast<uintptr_t>(p->module)), static_cast<unsigned>(high),
                            static_cast<unsigned>(low));
            else
                report.line("  %s at 0x%08X", p->path.c_str(),
                            static_cast<unsigned>(reinterpret_cast<uintptr_t>(p->module)));
            anyPlugin = true;
        }
        if (!anyPlugin) report.line("  none");
        report.line("");
        // The sections that follow read live state: the trace buffer, windows, database files and
        // trace.log.
        writeCallsInProgress(report, locations, addresses, frames, frameCount);
        report.line("");
        writeRecentCalls(report);
        report.line("");
        writeOpenWindows(report);
        report.line("");
        writeOpenDatabaseFiles(report);
        report.line("");
        writeLineTraceTail(report);
    }
    CloseHandle(f);
    return true;
}

}  // namespace rt
