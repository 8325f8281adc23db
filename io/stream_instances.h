// The instance layouts of the stream classes. Each stream owns its file object
// (null once closed); every stream keeps it at the same offset, so that the
// binary-stream operations accept any stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "io/buffered_file.h"
#include "object/builtin_layouts.h"
#include "object/object.h"

namespace rt {

constexpr int kTextReadBufferSize = 1024;

struct StreamInstance {
    ObjectInstance header;
    uint32_t reserved[2];
    BufferedFile* file;
};

// Each layout starts with the fields of StreamInstance.
struct TextInputStreamInstance {
    ObjectInstance header;
    uint32_t reserved[2];
    BufferedFile* file;
    uint8_t buffer[kTextReadBufferSize];
    int32_t readPosition;
    int32_t bufferCount;
};

struct TextOutputStreamInstance {
    ObjectInstance header;
    uint32_t reserved[2];
    BufferedFile* file;
    StringValue* delimiter;
};

struct BinaryStreamInstance {
    ObjectInstance header;
    uint32_t reserved[2];
    BufferedFile* file;
    uint8_t littleEndian;
};

static_assert(offsetof(StreamInstance, file) == layout::textOutputStream::File);
static_assert(offsetof(StreamInstance, file) == layout::binaryStream::File);
static_assert(offsetof(TextOutputStreamInstance, delimiter) == layout::textOutputStream::Delimiter);
static_assert(offsetof(BinaryStreamInstance, littleEndian) == layout::binaryStream::LittleEndian);
static_assert(offsetof(TextInputStreamInstance, file) == layout::binaryStream::File);
static_assert(sizeof(TextInputStreamInstance) == 1060);

// Closes and frees the stream's file object; nothing when already closed.
void closeStream(ObjectInstance* stream);

// New open streams over file, which they take over.
ObjectInstance* newTextInputStream(std::unique_ptr<FileObject> file);
ObjectInstance* newTextOutputStream(std::unique_ptr<FileObject> file);
ObjectInstance* newBinaryStream(std::unique_ptr<FileObject> file);

// Writes what the stream holds back to its file; false when the file refused
// it (or the stream is closed).
bool flushStream(ObjectInstance* stream);

}  // namespace rt

extern "C" {
// Destructors of the stream classes (class hooks): they close as Close does.
void textInputStreamDestructor(ObjectInstance* stream, ClassRecord* cls);
void textOutputStreamDestructor(ObjectInstance* stream, ClassRecord* cls);
void binaryStreamDestructor(ObjectInstance* stream, ClassRecord* cls);
}
