/*
 * Copies the assembly routine between its two labels into newly allocated executable memory and
 * makes that copy the loaded image's code block, so the image's exception tables cover it. The
 * routine calls fn(context). When an exception of class-table entry 0 reaches its catch clause, it
 * stores that exception through the third argument and returns 1; otherwise it returns 0. call
 * first builds a one-entry class table holding the Runtime exception class. The destructor
 * restores the saved code block and frees the memory.
 */
#include "library_raise_probe.h"

#include <cstring>

#include "../../toolkit/include/image_exceptions.h"
#include "object/class_table.h"

// probe(fn, context, caught): calls fn(context); catches class-table index 0
// (RuntimeException), stores the exception in *caught and returns 1; a
// normal return gives 0.
__asm__(
    ".text\n"
    "_library_probe_begin:\n"
    "  push %ebp\n  mov %esp, %ebp\n  sub $28, %esp\n"
    "  movl $0, -4(%ebp)\n"
    "  mov %ebx, -20(%ebp)\n  mov %esi, -24(%ebp)\n  mov %edi, -28(%ebp)\n"
    "  pushl 12(%ebp)\n"
    "  call *8(%ebp)\n"
    IMAGE_CALL_SITE_BEGIN IMAGE_CALL_SITE_END
    "  add $4, %esp\n  xor %eax, %eax\n  jmp library_probe_done\n"
    "library_probe_handler:\n"
    "  lea -32(%ebp), %esp\n"
    "  mov -20(%ebp), %ebx\n  mov -24(%ebp), %esi\n  mov -28(%ebp), %edi\n"
    "  mov 16(%ebp), %ecx\n  mov -4(%ebp), %eax\n  mov %eax, 0(%ecx)\n  movl $0, -4(%ebp)\n"
    "  mov $1, %eax\n"
    "library_probe_done:\n"
    IMAGE_FUNCTION_TABLE_BEGIN IMAGE_CATCH(0, library_probe_handler) IMAGE_FUNCTION_TABLE_END
    "_library_probe_end:\n");

extern "C" {
extern const uint8_t library_probe_begin[];
extern const uint8_t library_probe_end[];
}

namespace libtest {

RaiseProbe::RaiseProbe() {
    size_ = static_cast<uint32_t>(library_probe_end - library_probe_begin);
    memory_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    std::memcpy(memory_, library_probe_begin, size_);
    // The bytes were written as data, so the instruction cache is flushed before they are run.
    FlushInstructionCache(GetCurrentProcess(), memory_, size_);
    saved_ = rt::mutableLoadedImage().code;
    rt::mutableLoadedImage().code = {memory_, size_};
}

RaiseProbe::~RaiseProbe() {
    rt::mutableLoadedImage().code = saved_;
    VirtualFree(memory_, 0, MEM_RELEASE);
}

void RaiseProbe::call(void(__cdecl* fn)(void*), void* context, ObjectInstance** caught) {
    rt::resetClassTable(1);
    rt::setClassTableEntry(0, rt::builtinExceptionClass(rt::BuiltinException::Runtime));
    using Probe = int(__cdecl*)(void (*)(void*), void*, ObjectInstance**);
    reinterpret_cast<Probe>(memory_)(fn, context, caught);
}

}  // namespace libtest
