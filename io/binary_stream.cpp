#include "io/binary_stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "io/builtin_instances.h"
#include "io/stream_instances.h"

namespace rt {
namespace {

BufferedFile* fileOf(ObjectInstance* stream) {
    return stream ? reinterpret_cast<StreamInstance*>(stream)->file : nullptr;
}

// The class of the last stream asked, with bit 0 set when it is a BinaryStream
// (which has a byte order; other streams are always big-endian): a run of
// values on one stream, whatever its class, costs one compare each. One word,
// so that threads using streams of different classes never see a class with
// another's answer.
std::atomic<uintptr_t> lastClass{0};

bool littleEndianSlow(ObjectInstance* stream) {
    static ClassRecord* binaryClass = builtInClassReady("BinaryStream");
    bool hasByteOrder = objectIsa(stream, binaryClass);
    lastClass.store(reinterpret_cast<uintptr_t>(stream->cls) | (hasByteOrder ? 1 : 0), std::memory_order_relaxed);
    return hasByteOrder && reinterpret_cast<BinaryStreamInstance*>(stream)->littleEndian != 0;
}

// 1 when the stream's values are little-endian, 0 when big-endian, -1 when
// its class is not the one seen last (littleEndianSlow finds out).
inline int knownLittleEndian(ObjectInstance* stream) {
    const uintptr_t known = lastClass.load(std::memory_order_relaxed);
    if ((known & ~uintptr_t(1)) != reinterpret_cast<uintptr_t>(stream->cls)) return -1;
    return (known & 1) && reinterpret_cast<BinaryStreamInstance*>(stream)->littleEndian != 0;
}

inline bool littleEndian(ObjectInstance* stream) {
    const int known = knownLittleEndian(stream);
    return known >= 0 ? known : littleEndianSlow(stream);
}

template <typename Bits>
inline Bits swapped(Bits v) {
    if constexpr (sizeof(Bits) == 1) return v;
    else if constexpr (sizeof(Bits) == 2) return __builtin_bswap16(v);
    else if constexpr (sizeof(Bits) == 4) return __builtin_bswap32(v);
    else return __builtin_bswap64(v);
}

// The host is little-endian: file order differs from it unless LittleEndian.
template <typename Bits>
Bits toFileOrder(ObjectInstance* stream, Bits v) {
    if constexpr (sizeof(Bits) == 1) return v;
    else return littleEndian(stream) ? v : swapped(v);
}

template <int Size> struct BitsOf;
template <> struct BitsOf<1> { using type = uint8_t; };
template <> struct BitsOf<2> { using type = uint16_t; };
template <> struct BitsOf<4> { using type = uint32_t; };
template <> struct BitsOf<8> { using type = uint64_t; };

// Reads exactly sizeof(T) bytes of a number; false (value untouched) unless
// all of them came. Fixed sizes keep the buffered copy a single move.
template <typename T>
bool readNumber(ObjectInstance* stream, T* value) {
    using Bits = typename BitsOf<sizeof(T)>::type;
    BufferedFile* file = fileOf(stream);
    Bits bits;
    if (!file || !file->readAll(&bits, sizeof bits)) return false;
    bits = toFileOrder(stream, bits);
    std::memcpy(value, &bits, sizeof bits);
    return true;
}

template <typename T>
bool writeNumber(ObjectInstance* stream, T value) {
    using Bits = typename BitsOf<sizeof(T)>::type;
    BufferedFile* file = fileOf(stream);
    if (!file) return false;
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = toFileOrder(stream, bits);
    return file->write(&bits, sizeof bits);
}

// The entry points for numbers. Their common case (a stream of the class seen
// last, a value that the buffer holds or has room for) is a handful of
// instructions; everything else goes the general way above, out of line and
// reached by a jump, so that the common case saves no registers.
template <typename T, typename Result>
__attribute__((noinline)) Result readValueSlow(ObjectInstance* stream) {
    T v{};
    return readNumber(stream, &v) ? static_cast<Result>(v) : Result(0);
}

template <typename T, typename Result>
inline Result readValue(ObjectInstance* stream) {
    using Bits = typename BitsOf<sizeof(T)>::type;
    BufferedFile* file = fileOf(stream);
    if (!file) return Result(0);
    const int little = knownLittleEndian(stream);
    Bits bits;
    if (little < 0 || !file->takeReadAhead(&bits, sizeof bits)) return readValueSlow<T, Result>(stream);
    if (!little) bits = swapped(bits);
    T v;
    std::memcpy(&v, &bits, sizeof v);
    return static_cast<Result>(v);
}

template <typename T>
__attribute__((noinline)) void writeValueSlow(ObjectInstance* stream, T value) {
    writeNumber(stream, value);
}

template <typename T>
inline void writeValue(ObjectInstance* stream, T value) {
    using Bits = typename BitsOf<sizeof(T)>::type;
    BufferedFile* file = fileOf(stream);
    if (!file) return;
    const int little = knownLittleEndian(stream);
    if (little < 0) return writeValueSlow(stream, value);
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (!little) bits = swapped(bits);
    if (!file->holdBack(&bits, sizeof bits)) writeValueSlow(stream, value);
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

bool binaryWrite(ObjectInstance* stream, std::string_view bytes) {
    BufferedFile* file = fileOf(stream);
    return file && file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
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

int32_t BinaryStreamReadByte(ObjectInstance* stream) { return readValue<uint8_t, int32_t>(stream); }
int32_t BinaryStreamReadShort(ObjectInstance* stream) { return readValue<int16_t, int32_t>(stream); }
int32_t BinaryStreamReadLong(ObjectInstance* stream) { return readValue<int32_t, int32_t>(stream); }
double BinaryStreamReadFloat(ObjectInstance* stream) { return readValue<float, double>(stream); }
double BinaryStreamReadDouble(ObjectInstance* stream) { return readValue<double, double>(stream); }

StringValue* BinaryStreamReadPString(ObjectInstance* stream) { return toValue(binaryReadPString(stream)); }
StringValue* BinaryStreamRead(ObjectInstance* stream, int32_t count) { return toValue(binaryRead(stream, count)); }

void BinaryStreamWriteByte(ObjectInstance* stream, int32_t value) { writeValue(stream, static_cast<uint8_t>(value)); }
void BinaryStreamWriteShort(ObjectInstance* stream, int32_t value) { writeValue(stream, static_cast<uint16_t>(value)); }
void BinaryStreamWriteLong(ObjectInstance* stream, int32_t value) { writeValue(stream, value); }
void BinaryStreamWriteFloat(ObjectInstance* stream, double value) { writeValue(stream, static_cast<float>(value)); }
void BinaryStreamWriteDouble(ObjectInstance* stream, double value) { writeValue(stream, value); }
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
