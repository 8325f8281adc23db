#include "io/binary_stream.h"

#include <algorithm>
#include <cstring>

#include "io/builtin_instances.h"
#include "io/stream_instances.h"

namespace rt {
namespace {

BufferedFile* fileOf(ObjectInstance* stream) {
    return stream ? reinterpret_cast<StreamInstance*>(stream)->file : nullptr;
}

bool littleEndian(ObjectInstance* stream) {
    static ClassRecord* binaryClass = builtInClassReady("BinaryStream");
    return objectIsa(stream, binaryClass) && reinterpret_cast<BinaryStreamInstance*>(stream)->littleEndian != 0;
}

// The host is little-endian: file order differs from it unless LittleEndian.
void toFileOrder(ObjectInstance* stream, uint8_t* bytes, int size) {
    if (!littleEndian(stream)) std::reverse(bytes, bytes + size);
}

StringValue* toValue(const std::string& bytes) {
    return bytes.empty() ? nullptr : strMake(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

std::string binaryRead(ObjectInstance* stream, int32_t count) {
    BufferedFile* file = fileOf(stream);
    if (!file || count <= 0) return std::string();
    // Never more than the file holds, however large the count.
    int64_t position = file->position(), length = file->length();
    if (position < 0 || length < 0 || position >= length) return std::string();
    uint32_t wanted = static_cast<uint32_t>(std::min<int64_t>(count, length - position));
    std::string bytes(wanted, '\0');
    uint32_t got = 0;
    if (!file->read(bytes.data(), wanted, &got)) got = 0;
    bytes.resize(got);
    return bytes;
}

bool binaryReadNumber(ObjectInstance* stream, void* value, int size) {
    BufferedFile* file = fileOf(stream);
    uint8_t bytes[8];
    uint32_t got = 0;
    if (!file || !file->read(bytes, size, &got) || got != static_cast<uint32_t>(size)) return false;
    toFileOrder(stream, bytes, size);
    std::memcpy(value, bytes, size);
    return true;
}

bool binaryWrite(ObjectInstance* stream, std::string_view bytes) {
    BufferedFile* file = fileOf(stream);
    return file && file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool binaryWriteNumber(ObjectInstance* stream, const void* value, int size) {
    BufferedFile* file = fileOf(stream);
    if (!file) return false;
    uint8_t bytes[8];
    std::memcpy(bytes, value, size);
    toFileOrder(stream, bytes, size);
    return file->write(bytes, size);
}

std::string binaryReadPString(ObjectInstance* stream) {
    BufferedFile* file = fileOf(stream);
    uint8_t length = 0;
    uint32_t got = 0;
    if (!file || !file->read(&length, 1, &got) || got != 1) return std::string();
    std::string bytes(length, '\0');
    if (!file->read(bytes.data(), length, &got) || got != length) return std::string();
    return bytes;
}

bool binaryWritePString(ObjectInstance* stream, std::string_view text) {
    BufferedFile* file = fileOf(stream);
    if (!file) return false;
    size_t n = std::min<size_t>(text.size(), 255);
    std::string record(1, static_cast<char>(n));
    record.append(text.substr(0, n));
    return file->write(record.data(), static_cast<uint32_t>(record.size()));
}

}  // namespace rt

using namespace rt;

extern "C" {

int32_t BinaryStreamReadByte(ObjectInstance* stream) {
    uint8_t v = 0;
    return binaryReadNumber(stream, &v, 1) ? v : 0;
}

int32_t BinaryStreamReadShort(ObjectInstance* stream) {
    int16_t v = 0;
    return binaryReadNumber(stream, &v, 2) ? v : 0;
}

int32_t BinaryStreamReadLong(ObjectInstance* stream) {
    int32_t v = 0;
    return binaryReadNumber(stream, &v, 4) ? v : 0;
}

double BinaryStreamReadFloat(ObjectInstance* stream) {
    float v = 0;
    return binaryReadNumber(stream, &v, 4) ? v : 0.0;
}

double BinaryStreamReadDouble(ObjectInstance* stream) {
    double v = 0;
    return binaryReadNumber(stream, &v, 8) ? v : 0.0;
}

StringValue* BinaryStreamReadPString(ObjectInstance* stream) { return toValue(binaryReadPString(stream)); }
StringValue* BinaryStreamRead(ObjectInstance* stream, int32_t count) { return toValue(binaryRead(stream, count)); }

void BinaryStreamWriteByte(ObjectInstance* stream, int32_t value) {
    uint8_t v = static_cast<uint8_t>(value);
    binaryWriteNumber(stream, &v, 1);
}

void BinaryStreamWriteShort(ObjectInstance* stream, int32_t value) {
    uint16_t v = static_cast<uint16_t>(value);
    binaryWriteNumber(stream, &v, 2);
}

void BinaryStreamWriteLong(ObjectInstance* stream, int32_t value) { binaryWriteNumber(stream, &value, 4); }

void BinaryStreamWriteFloat(ObjectInstance* stream, double value) {
    float v = static_cast<float>(value);
    binaryWriteNumber(stream, &v, 4);
}

void BinaryStreamWriteDouble(ObjectInstance* stream, double value) { binaryWriteNumber(stream, &value, 8); }
void BinaryStreamWritePString(ObjectInstance* stream, StringValue* text) { binaryWritePString(stream, strView(text)); }
void BinaryStreamWrite(ObjectInstance* stream, StringValue* bytes) { binaryWrite(stream, strView(bytes)); }

int32_t BinaryStreamEOF(ObjectInstance* stream, int32_t) {
    BufferedFile* file = fileOf(stream);
    return !file || file->atEnd() ? 1 : 0;
}

int32_t BinaryStreamGetLength(ObjectInstance* stream, int32_t) {
    BufferedFile* file = fileOf(stream);
    int64_t n = file ? file->length() : 0;
    return n < 0 ? 0 : static_cast<int32_t>(n);
}

void BinaryStreamSetLength(ObjectInstance* stream, int32_t, int32_t length) {
    BufferedFile* file = fileOf(stream);
    if (file && length >= 0) file->setLength(static_cast<uint32_t>(length));
}

int32_t BinaryStreamGetPosition(ObjectInstance* stream, int32_t) {
    BufferedFile* file = fileOf(stream);
    int64_t p = file ? file->position() : 0;
    return p < 0 ? 0 : static_cast<int32_t>(p);
}

void BinaryStreamSetPosition(ObjectInstance* stream, int32_t, int32_t position) {
    BufferedFile* file = fileOf(stream);
    if (file && position >= 0) file->seek(static_cast<uint32_t>(position));
}

void BinaryStreamClose(ObjectInstance* stream) { closeStream(stream); }

}  // extern "C"
