/*
 * Two templates serve every entry point: readField copies sizeof(Field) bytes at the offset into a
 * Field and widens it to int32_t, and writeField narrows the value and copies it back. memcpy
 * makes unaligned offsets work.
 */
#include "object/field_accessors.h"

#include <cstring>

namespace {

template <typename Field>
int32_t readField(void* object, int32_t offset) {
    if (!object) return 0;
    Field f;
    std::memcpy(&f, static_cast<char*>(object) + offset, sizeof f);
    // Widening sign-extends, so a byte field holding 0xFF reads as -1.
    return static_cast<int32_t>(f);
}

template <typename Field>
void writeField(void* object, int32_t offset, int32_t value) {
    if (!object) return;
    // Narrowing keeps the low bytes, so writing 0x12345 to a short field stores 0x2345.
    Field f = static_cast<Field>(value);
    std::memcpy(static_cast<char*>(object) + offset, &f, sizeof f);
}

}  // namespace

extern "C" {
int32_t intFieldGetter(void* object, int32_t offset) { return readField<int32_t>(object, offset); }
void intFieldSetter(void* object, int32_t offset, int32_t value) { writeField<int32_t>(object, offset, value); }
int32_t shortFieldGetter(void* object, int32_t offset) { return readField<int16_t>(object, offset); }
void shortFieldSetter(void* object, int32_t offset, int32_t value) { writeField<int16_t>(object, offset, value); }
int32_t byteFieldGetter(void* object, int32_t offset) { return readField<int8_t>(object, offset); }
void byteFieldSetter(void* object, int32_t offset, int32_t value) { writeField<int8_t>(object, offset, value); }
}
