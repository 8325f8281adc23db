#include "io/stream_instances.h"

#include "io/builtin_instances.h"

namespace rt {
namespace {

ObjectInstance* newStream(const char* className, FileObject* file) {
    ObjectInstance* s = newBuiltIn(className);
    reinterpret_cast<StreamInstance*>(s)->file = file;
    return s;
}

}  // namespace

void closeStream(ObjectInstance* stream) {
    if (!stream) return;
    auto* s = reinterpret_cast<StreamInstance*>(stream);
    delete s->file;  // closes it
    s->file = nullptr;
}

ObjectInstance* newTextInputStream(FileObject* file) { return newStream("TextInputStream", file); }
ObjectInstance* newTextOutputStream(FileObject* file) { return newStream("TextOutputStream", file); }
ObjectInstance* newBinaryStream(FileObject* file) { return newStream("BinaryStream", file); }

}  // namespace rt

extern "C" {

void textInputStreamDestructor(ObjectInstance* stream, ClassRecord*) { rt::closeStream(stream); }

void textOutputStreamDestructor(ObjectInstance* stream, ClassRecord*) {
    rt::closeStream(stream);
    auto* s = reinterpret_cast<rt::TextOutputStreamInstance*>(stream);
    rt::strUnlock(s->delimiter);
    s->delimiter = nullptr;
}

void binaryStreamDestructor(ObjectInstance* stream, ClassRecord*) { rt::closeStream(stream); }

}  // extern "C"
