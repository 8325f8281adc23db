/* image_exceptions.h: exception tables for hand-written image code (GNU as).
 *
 * The runtime unwinds a raised exception through two tables that the image's
 * code carries:
 *
 *  - behind a call that may raise, a call-site table: a short jump over the
 *    table, "/", operations on the call's argument area (offsets from the
 *    callee's frame pointer + 8), 0;
 *  - behind the function's LEAVE and RET, "/", the function table: catch
 *    entries and frame slots to release (offsets from the frame pointer), 0.
 *
 * A function with a function table keeps its current exception at -4(%ebp);
 * the runtime stores a caught exception there, sets %ebp to the function's
 * frame and jumps to the handler, which must set %esp from %ebp itself.
 *
 * In a .S file (preprocessed) the macros expand to assembler statements; in C
 * they expand to strings for __asm__:
 *
 *     call *%eax
 *     IMAGE_CALL_SITE_BEGIN
 *     IMAGE_RELEASE_STRING_ARG(4)
 *     IMAGE_CALL_SITE_END
 *     ...
 *     IMAGE_FUNCTION_TABLE_BEGIN          (this is the LEAVE and RET)
 *     IMAGE_RELEASE_OBJECT_SLOT(-8)
 *     IMAGE_CATCH(0, my_handler)          (class-table index, handler label)
 *     IMAGE_FUNCTION_TABLE_END
 *
 * The macros use the numeric local labels 97700 to 97702; do not use them. A
 * call-site table must be ended before the next one begins.
 */
#ifndef IMAGE_EXCEPTIONS_H
#define IMAGE_EXCEPTIONS_H

#ifdef __ASSEMBLER__
#define IMAGE_ASM_(...) __VA_ARGS__;
#else
/* Through a second macro so that the arguments are expanded first. */
#define IMAGE_ASM_(...) IMAGE_STR_(__VA_ARGS__)
#define IMAGE_STR_(...) #__VA_ARGS__ "\n"
#endif

/* Offset of the exception slot from the frame pointer. */
#define IMAGE_EXCEPTION_SLOT (-4)

/* Big-endian bytes of 16-bit and 32-bit values. */
#define IMAGE_BE16_(v) (((v) >> 8) & 0xFF), ((v) & 0xFF)
#define IMAGE_BE32_(v) (((v) >> 24) & 0xFF), (((v) >> 16) & 0xFF), (((v) >> 8) & 0xFF), ((v) & 0xFF)

/* ---- call-site table (directly behind the call instruction) ---- */
#define IMAGE_CALL_SITE_BEGIN IMAGE_ASM_(.byte 0xEB, 97701f - 97700f; 97700: .byte 0x2F)
#define IMAGE_CALL_SITE_END IMAGE_ASM_(.byte 0; 97701:)
/* Release the string value / object in an argument slot and clear it. */
#define IMAGE_RELEASE_STRING_ARG(offset) IMAGE_ASM_(.byte 1, (offset) & 0xFF)
#define IMAGE_RELEASE_OBJECT_ARG(offset) IMAGE_ASM_(.byte 2, (offset) & 0xFF)
/* The call lies where this function must not catch. */
#define IMAGE_NO_CATCH IMAGE_ASM_(.byte 7)

/* ---- function table (replaces the function's final LEAVE and RET) ---- */
#define IMAGE_FUNCTION_TABLE_BEGIN IMAGE_ASM_(.byte 0xC9, 0xC3, 0x2F)
#define IMAGE_FUNCTION_TABLE_END IMAGE_ASM_(.byte 0)
/* Catch instances of the class at that class-table index at handler. */
#define IMAGE_CATCH(class_index, handler) \
    IMAGE_ASM_(.byte 4, IMAGE_BE16_(class_index); 97702: .byte IMAGE_BE32_(handler - 97702b))
/* Release the string value / object in a frame slot and clear it. */
#define IMAGE_RELEASE_STRING_SLOT(offset) IMAGE_ASM_(.byte 5, IMAGE_BE16_(offset))
#define IMAGE_RELEASE_OBJECT_SLOT(offset) IMAGE_ASM_(.byte 6, IMAGE_BE16_(offset))

#endif
