/*
 * Creates the built-in stream objects and tears them down. Every stream class keeps a BufferedFile
 * pointer at the same offset, and that object belongs to the stream. Closing deletes that object
 * and clears the pointer, so closing twice is harmless and a closed stream flushes as false. The
 * class destructors use the same close, and the text output stream also releases its delimiter
 * string.
 */
#include "io/stream_instances.h"

#include "io/builtin_instances.h"

namespace rt {
namespace {

ObjectInstance* newStream(const char* className, std::unique_ptr<FileObject> file) {
    ObjectInstance* s = newBuiltIn(className);
    // The new stream takes over the file object; the BufferedFile wrapping it is freed only by
    // closeStream.
    reinterpret_cast<StreamInstance*>(s)->file = new BufferedFile(std::move(file));
    return s;
}

}  // namespace

void closeStream(ObjectInstance* stream) {
    if (!stream) return;
    auto* s = reinterpret_cast<StreamInstance*>(stream);
    delete s->file;  // writes what it holds back and closes it
    // Cleared so that a second close, or the destructor after Close, does nothing.
    s->file = nullptr;
}

bool flushStream(ObjectInstance* stream) {
    BufferedFile* file = stream ? reinterpret_cast<StreamInstance*>(stream)->file : nullptr;
    return file && file->flush();
}

ObjectInstance* newTextInputStream(std::unique_ptr<FileObject> file) { return newStream("TextInputStream", std::move(file)); }
ObjectInstance* newTextOutputStream(std::unique_ptr<FileObject> file) { return newStream("TextOutputStream", std::move(file)); }
ObjectInstance* newBinaryStream(std::unique_ptr<FileObject> file) { return newStream("BinaryStream", std::move(file)); }

}  // namespace rt

extern "C" {

void textInputStreamDestructor(ObjectInstance* stream, ClassRecord*) { rt::closeStream(stream); }

void textOutputStreamDestructor(ObjectInstance* stream, ClassRecord*) {
    rt::closeStream(stream);
    auto* s = reinterpret_cast<rt::TextOutputStreamInstance*>(stream);
    // The delimiter string is released after the file is closed, and the field is cleared.
    rt::strUnlock(s->delimiter);
    s->delimiter = nullptr;
}

void binaryStreamDestructor(ObjectInstance* stream, ClassRecord*) { rt::closeStream(stream); }

}  // extern "C"
