// BinaryStream: bytes, integers, floating-point numbers and length-prefixed
// strings at a settable position. Values of 2, 4 and 8 bytes are big-endian
// unless LittleEndian is set; bytes of single bytes and strings never move.
// The operations accept any stream (all keep their file object in one place);
// only a BinaryStream has a byte order to choose, the others read big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "object/object.h"

namespace rt {

// Reads up to count bytes; what was read.
std::string binaryRead(ObjectInstance* stream, int32_t count);
bool binaryWrite(ObjectInstance* stream, std::string_view bytes);
std::string binaryReadPString(ObjectInstance* stream);
bool binaryWritePString(ObjectInstance* stream, std::string_view text);

}  // namespace rt

extern "C" {
int32_t BinaryStreamReadByte(ObjectInstance* stream);
int32_t BinaryStreamReadShort(ObjectInstance* stream);
int32_t BinaryStreamReadLong(ObjectInstance* stream);
double BinaryStreamReadFloat(ObjectInstance* stream);
double BinaryStreamReadDouble(ObjectInstance* stream);
StringValue* BinaryStreamReadPString(ObjectInstance* stream);
StringValue* BinaryStreamRead(ObjectInstance* stream, int32_t count);
void BinaryStreamWriteByte(ObjectInstance* stream, int32_t value);
void BinaryStreamWriteShort(ObjectInstance* stream, int32_t value);
void BinaryStreamWriteLong(ObjectInstance* stream, int32_t value);
void BinaryStreamWriteFloat(ObjectInstance* stream, double value);
void BinaryStreamWriteDouble(ObjectInstance* stream, double value);
void BinaryStreamWritePString(ObjectInstance* stream, StringValue* text);
void BinaryStreamWrite(ObjectInstance* stream, StringValue* bytes);
int32_t BinaryStreamEOF(ObjectInstance* stream, int32_t parameter);
int32_t BinaryStreamGetLength(ObjectInstance* stream, int32_t parameter);
void BinaryStreamSetLength(ObjectInstance* stream, int32_t parameter, int32_t length);
int32_t BinaryStreamGetPosition(ObjectInstance* stream, int32_t parameter);
void BinaryStreamSetPosition(ObjectInstance* stream, int32_t parameter, int32_t position);
void BinaryStreamClose(ObjectInstance* stream);
}
