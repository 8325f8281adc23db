// Generic field accessors of built-in properties. The property's parameter word
// is the field's byte offset in the instance. Getters sign-extend 16- and 8-bit
// fields; setters store the low 4, 2 or 1 bytes of the value. A nil object reads
// as 0 and ignores writes. String fields use stringGetter/stringSetter and
// object fields objGetter/objSetter (entry points).
#pragma once

#include <cstdint>

extern "C" {
int32_t intFieldGetter(void* object, int32_t offset);
void intFieldSetter(void* object, int32_t offset, int32_t value);
int32_t shortFieldGetter(void* object, int32_t offset);
void shortFieldSetter(void* object, int32_t offset, int32_t value);
int32_t byteFieldGetter(void* object, int32_t offset);
void byteFieldSetter(void* object, int32_t offset, int32_t value);
}
