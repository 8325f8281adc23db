// The exception unwinder against real code with real exception tables: small
// routines written with image_exceptions.h are copied into executable memory,
// which stands in for the image's code segment.
#include <windows.h>

#include <cstring>

#include "../../toolkit/include/image_exceptions.h"
#include "loader/image_loader.h"
#include "object/exception_unwinder.h"
#include "object_fixture.h"

using namespace objtest;

// Class-table indices the tables below refer to.
#define IDX_RUNTIME 0
#define IDX_ILLEGAL_CAST 2

// probe(raiser, a0, a1, a2, stringLocal, objectLocal, out) calls raiser(a0, a1, a2)
// with its exception slot at -4, stringLocal at -8, objectLocal at -12 and
// stringLocal again at -16, the callee-saved registers at -20 to -28. Its handler copies the exception slot, the three
// argument slots and the four frame slots to out[0..7] and returns 1; a normal
// return gives 0.
// A handler is entered with the registers of the raising code: the probes,
// called from C++, save and restore the callee-saved ones themselves.
#define RESTORE_CALLEE_SAVED "  mov -20(%ebp), %ebx\n  mov -24(%ebp), %esi\n  mov -28(%ebp), %edi\n"

#define PROBE_BODY(name, call_site_ops, function_ops)                                  \
    #name ":\n"                                                                       \
    "  push %ebp\n  mov %esp, %ebp\n  sub $28, %esp\n"                                \
    "  movl $0, -4(%ebp)\n"                                                           \
    "  mov %ebx, -20(%ebp)\n  mov %esi, -24(%ebp)\n  mov %edi, -28(%ebp)\n"           \
    "  mov 24(%ebp), %eax\n  mov %eax, -8(%ebp)\n  mov %eax, -16(%ebp)\n"             \
    "  mov 28(%ebp), %eax\n  mov %eax, -12(%ebp)\n"                                   \
    "  pushl 20(%ebp)\n  pushl 16(%ebp)\n  pushl 12(%ebp)\n"                          \
    "  call *8(%ebp)\n"                                                               \
    IMAGE_CALL_SITE_BEGIN call_site_ops IMAGE_CALL_SITE_END                           \
    "  add $12, %esp\n  xor %eax, %eax\n  jmp " #name "_done\n"                       \
    #name "_handler:\n"                                                               \
    "  lea -64(%ebp), %esp\n"                                                         \
    RESTORE_CALLEE_SAVED                                                              \
    "  mov 32(%ebp), %ecx\n"                                                          \
    "  mov -4(%ebp), %eax\n  mov %eax, 0(%ecx)\n"                                     \
    "  mov -40(%ebp), %eax\n  mov %eax, 4(%ecx)\n"                                    \
    "  mov -36(%ebp), %eax\n  mov %eax, 8(%ecx)\n"                                    \
    "  mov -32(%ebp), %eax\n  mov %eax, 12(%ecx)\n"                                   \
    "  mov -8(%ebp), %eax\n  mov %eax, 16(%ecx)\n"                                    \
    "  mov -12(%ebp), %eax\n  mov %eax, 20(%ecx)\n"                                   \
    "  mov -16(%ebp), %eax\n  mov %eax, 24(%ecx)\n"                                   \
    "  mov $1, %eax\n"                                                                \
    #name "_done:\n"                                                                  \
    IMAGE_FUNCTION_TABLE_BEGIN function_ops IMAGE_FUNCTION_TABLE_END

__asm__(
    ".text\n"
    ".globl _unwinder_code_begin\n"
    "_unwinder_code_begin:\n"
    // Releases the string argument a1 and the object argument a2; releases its
    // string and object locals, skips a catch entry of another class, catches
    // any RuntimeException and leaves the slot after the catch entry alone.
    PROBE_BODY(probe_catch,
               IMAGE_RELEASE_STRING_ARG(4) IMAGE_RELEASE_OBJECT_ARG(8),
               IMAGE_RELEASE_STRING_SLOT(-8) IMAGE_RELEASE_OBJECT_SLOT(-12)
               IMAGE_CATCH(IDX_ILLEGAL_CAST, probe_catch_handler - 1000)
               IMAGE_CATCH(IDX_RUNTIME, probe_catch_handler)
               IMAGE_RELEASE_STRING_SLOT(-16))
    // No argument releases; catches IllegalCastException only.
    PROBE_BODY(probe_cast,
               ,
               IMAGE_CATCH(IDX_ILLEGAL_CAST, probe_cast_handler))
    // The call is marked not to be caught here: releases run, the catch entry
    // is skipped and the exception travels on to probe_outer.
    PROBE_BODY(probe_no_catch,
               IMAGE_NO_CATCH IMAGE_RELEASE_STRING_ARG(4) IMAGE_RELEASE_OBJECT_ARG(8),
               IMAGE_RELEASE_STRING_SLOT(-8) IMAGE_RELEASE_OBJECT_SLOT(-12)
               IMAGE_CATCH(IDX_RUNTIME, probe_no_catch_handler))
    // probe_outer(same arguments): calls probe_no_catch with them and catches
    // everything; its handler stores the exception in out[0] and returns 2.
    "probe_outer:\n"
    "  push %ebp\n  mov %esp, %ebp\n  sub $28, %esp\n  movl $0, -4(%ebp)\n"
    "  mov %ebx, -20(%ebp)\n  mov %esi, -24(%ebp)\n  mov %edi, -28(%ebp)\n"
    "  pushl 32(%ebp)\n  pushl 28(%ebp)\n  pushl 24(%ebp)\n  pushl 20(%ebp)\n"
    "  pushl 16(%ebp)\n  pushl 12(%ebp)\n  pushl 8(%ebp)\n"
    "  call probe_no_catch\n"
    IMAGE_CALL_SITE_BEGIN IMAGE_CALL_SITE_END
    "  add $28, %esp\n  xor %eax, %eax\n  jmp probe_outer_done\n"
    "probe_outer_handler:\n"
    "  lea -64(%ebp), %esp\n" RESTORE_CALLEE_SAVED "  mov 32(%ebp), %ecx\n  mov -4(%ebp), %eax\n  mov %eax, 0(%ecx)\n  mov $2, %eax\n"
    "probe_outer_done:\n"
    IMAGE_FUNCTION_TABLE_BEGIN IMAGE_CATCH(IDX_RUNTIME, probe_outer_handler) IMAGE_FUNCTION_TABLE_END
    ".globl _unwinder_code_end\n"
    "_unwinder_code_end:\n"
    ".globl _probe_catch_entry\n.set _probe_catch_entry, probe_catch\n"
    ".globl _probe_cast_entry\n.set _probe_cast_entry, probe_cast\n"
    ".globl _probe_outer_entry\n.set _probe_outer_entry, probe_outer\n");

extern "C" {
extern const uint8_t unwinder_code_begin[];
extern const uint8_t unwinder_code_end[];
extern const uint8_t probe_catch_entry[];
extern const uint8_t probe_cast_entry[];
extern const uint8_t probe_outer_entry[];
}

namespace {

using Probe = int(__cdecl*)(void* raiser, void* a0, void* a1, void* a2, StringValue* stringLocal,
                            ObjectInstance* objectLocal, void** out);

// The probes copied into fresh executable memory, installed as the code
// segment of the loaded image.
class ImageCode {
public:
    ImageCode() {
        size_ = static_cast<uint32_t>(unwinder_code_end - unwinder_code_begin);
        memory_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
        std::memcpy(memory_, unwinder_code_begin, size_);
        FlushInstructionCache(GetCurrentProcess(), memory_, size_);
        saved_ = rt::mutableLoadedImage().code;
        rt::mutableLoadedImage().code = {memory_, size_};
    }
    ~ImageCode() {
        rt::mutableLoadedImage().code = saved_;
        VirtualFree(memory_, 0, MEM_RELEASE);
    }
    // The copy of the probe that starts at that label of the original.
    Probe probe(const uint8_t* label) const {
        return reinterpret_cast<Probe>(memory_ + (label - unwinder_code_begin));
    }
private:
    uint8_t* memory_ = nullptr;
    uint32_t size_ = 0;
    rt::ImageBlock saved_;
};

struct ObjectUnwinderTest : ObjectTest {
    void SetUp() override {
        setClassTable({rt::builtinExceptionClass(rt::BuiltinException::Runtime),
                       rt::builtinExceptionClass(rt::BuiltinException::NilObject),
                       rt::builtinExceptionClass(rt::BuiltinException::IllegalCast),
                       rt::builtinExceptionClass(rt::BuiltinException::End)});
        value = makeClass("Payload");
    }
    ClassRecord* value = nullptr;
    ImageCode image;
};

void* entry(void (*routine)()) { return reinterpret_cast<void*>(routine); }

uintptr_t sehChainHead() {
    uintptr_t head;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

EXCEPTION_DISPOSITION __cdecl searchFurther(EXCEPTION_RECORD*, void*, CONTEXT*, void*) {
    return ExceptionContinueSearch;
}

// Raises from below a structured-exception record of its own, as system code
// between the image's frames does.
void raiseBelowSehRecord() {
    struct { uintptr_t next; void* handler; } record{sehChainHead(), reinterpret_cast<void*>(&searchFurther)};
    __asm__ volatile("movl %0, %%fs:0" : : "r"(&record) : "memory");
    RuntimeNilObject();
}

TEST_F(ObjectUnwinderTest, RuntimeExceptionCatchEntryCatchesNilObjectAndReleasesNamedSlots) {
    // Each string and object starts with one reference of ours and one that the
    // slot it is handed to owns.
    StringValue* argString = rt::strFromC("argument");
    StringValue* localString = rt::strFromC("local");
    ObjectInstance* argObject = rt::newObject(value);
    ObjectInstance* localObject = rt::newObject(value);
    rt::strLock(argString), rt::strLock(localString), rt::lockObject(argObject), rt::lockObject(localObject);
    int live = rt::liveObjectCount();

    void* out[7] = {};
    void* a0 = reinterpret_cast<void*>(0x1234);
    int result = image.probe(probe_catch_entry)(entry(&RuntimeNilObject), a0, argString, argObject, localString,
                                                 localObject, out);
    ASSERT_EQ(result, 1) << "the handler did not run";
    auto* caught = static_cast<ObjectInstance*>(out[0]);
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(caught->cls, rt::builtinExceptionClass(rt::BuiltinException::NilObject));
    EXPECT_EQ(caught->refCount, 1) << "the exception slot holds the only reference";
    EXPECT_EQ(out[1], a0) << "an argument slot that no operation names is left alone";
    EXPECT_EQ(out[2], nullptr);
    EXPECT_EQ(out[3], nullptr);
    EXPECT_EQ(out[4], nullptr);
    EXPECT_EQ(out[5], nullptr);
    EXPECT_EQ(out[6], localString) << "an operation after the catching entry ran";
    EXPECT_EQ(argString->refCount, 1);
    EXPECT_EQ(localString->refCount, 1);
    EXPECT_EQ(argObject->refCount, 1);
    EXPECT_EQ(localObject->refCount, 1);
    EXPECT_EQ(rt::liveObjectCount(), live + 1);

    rt::unlockObject(caught);
    EXPECT_EQ(rt::liveObjectCount(), live);
    rt::strUnlock(argString), rt::strUnlock(localString), rt::unlockObject(argObject), rt::unlockObject(localObject);
}

TEST_F(ObjectUnwinderTest, RaisedObjectGainsAReferenceAndIsCaughtBySuperclass) {
    struct Case { const char* what; rt::BuiltinException raised; };
    const Case cases[] = {{"the root class itself", rt::BuiltinException::Runtime},
                          {"a direct subclass", rt::BuiltinException::OutOfBounds},
                          {"EndException", rt::BuiltinException::End}};
    for (const auto& c : cases) {
        ObjectInstance* raised = rt::newObject(rt::builtinExceptionClass(c.raised));
        void* out[7] = {};
        int result = image.probe(probe_catch_entry)(entry(reinterpret_cast<void (*)()>(&RuntimeRaiseException)),
                                                     raised, nullptr, nullptr, nullptr, nullptr, out);
        ASSERT_EQ(result, 1) << c.what;
        EXPECT_EQ(out[0], raised) << c.what;
        EXPECT_EQ(raised->refCount, 2) << c.what << ": ours and the exception slot's";
        rt::unlockObject(raised);
        rt::unlockObject(raised);
    }
}

TEST_F(ObjectUnwinderTest, CatchingAboveASehRecordUnlinksIt) {
    uintptr_t before = sehChainHead();
    void* out[7] = {};
    ASSERT_EQ(image.probe(probe_catch_entry)(entry(&raiseBelowSehRecord), nullptr, nullptr, nullptr, nullptr, nullptr,
                                             out),
              1);
    EXPECT_EQ(sehChainHead(), before);
    rt::unlockObject(static_cast<ObjectInstance*>(out[0]));
}

TEST_F(ObjectUnwinderTest, RaisingNilRaisesNilObjectException) {
    void* out[7] = {};
    int result = image.probe(probe_catch_entry)(entry(reinterpret_cast<void (*)()>(&RuntimeRaiseException)), nullptr,
                                                nullptr, nullptr, nullptr, nullptr, out);
    ASSERT_EQ(result, 1);
    auto* caught = static_cast<ObjectInstance*>(out[0]);
    EXPECT_EQ(caught->cls, rt::builtinExceptionClass(rt::BuiltinException::NilObject));
    EXPECT_EQ(caught->refCount, 1);
    rt::unlockObject(caught);
}

TEST_F(ObjectUnwinderTest, FailedCastRaisesIllegalCastException) {
    ObjectInstance* object = rt::newObject(value);
    void* out[7] = {};
    int result = image.probe(probe_cast_entry)(entry(reinterpret_cast<void (*)()>(&RuntimeCheckCast)), object,
                                                reinterpret_cast<void*>(IDX_RUNTIME), nullptr, nullptr, nullptr, out);
    ASSERT_EQ(result, 1);
    auto* caught = static_cast<ObjectInstance*>(out[0]);
    EXPECT_EQ(caught->cls, rt::builtinExceptionClass(rt::BuiltinException::IllegalCast));
    rt::unlockObject(caught);

    // A cast that holds returns normally.
    ObjectInstance* exception = rt::newObject(rt::builtinExceptionClass(rt::BuiltinException::NilObject));
    EXPECT_EQ(image.probe(probe_cast_entry)(entry(reinterpret_cast<void (*)()>(&RuntimeCheckCast)), exception,
                                             reinterpret_cast<void*>(IDX_RUNTIME), nullptr, nullptr, nullptr, out),
              0);
    rt::unlockObject(exception);
    rt::unlockObject(object);
}

TEST_F(ObjectUnwinderTest, CallMarkedNotToCatchPassesTheExceptionOutward) {
    StringValue* argString = rt::strFromC("argument");
    StringValue* localString = rt::strFromC("local");
    ObjectInstance* localObject = rt::newObject(value);
    rt::strLock(argString), rt::strLock(localString), rt::lockObject(localObject);
    void* out[7] = {};
    int result = image.probe(probe_outer_entry)(entry(&RuntimeNilObject), nullptr, argString, nullptr,
                                                 localString, localObject, out);
    ASSERT_EQ(result, 2) << "the outer routine did not catch";
    auto* caught = static_cast<ObjectInstance*>(out[0]);
    EXPECT_EQ(caught->cls, rt::builtinExceptionClass(rt::BuiltinException::NilObject));
    EXPECT_EQ(caught->refCount, 1);
    EXPECT_EQ(argString->refCount, 1);
    EXPECT_EQ(localString->refCount, 1);
    EXPECT_EQ(localObject->refCount, 1);
    rt::unlockObject(caught);
    rt::strUnlock(argString), rt::strUnlock(localString), rt::unlockObject(localObject);
}

}  // namespace
