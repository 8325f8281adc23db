// Raising an exception: the walk over saved frame pointers through the
// exception tables that the image's compiled code carries.
//
// Behind every call that may raise, the image places a call-site table
// (0xEB n 0x2F, operations, 0): a short jump over it, so normal returns skip
// it. Behind the end of the function (0xC9 0xC3 0x2F: LEAVE, RET, "/") comes
// the function table: catch entries and frame slots to release. Operands are
// big-endian. Frames whose return address lies outside the image's code are
// the runtime's own and are passed over. Memory is checked with VirtualQuery
// before any frame word or table byte is read.
#pragma once

#include <cstdint>

#include "object/object.h"

namespace rt {

// The code the unwinder treats as the image's: the loaded image's code segment
// unless another range was set (images built in memory by tests).
void setUnwindCodeRange(const uint8_t* begin, uint32_t length);
void clearUnwindCodeRange();

// Takes over one reference to exception (the caller's), then unwinds from the
// caller's frame. Does not return.
[[noreturn]] void raiseOwnedException(ObjectInstance* exception);

// What happens to an exception nobody catches: the message (unless it is an
// EndException), the exit-cleanup list, ExitProcess(0).
[[noreturn]] void endWithUncaughtException(ObjectInstance* exception);

}  // namespace rt
