// The Serial control's entry points (applied to the control), its constructor,
// destructor and Lookahead getter, and the SerialPort objects for COM1 to COM4.
#pragma once

#include <cstdint>

#include "object/object.h"
#include "object/string_value.h"

namespace rt {
void serialConstructor(ObjectInstance* control, ClassRecord* cls);
void serialDestructor(ObjectInstance* control, ClassRecord* cls);
void serialPortDestructor(ObjectInstance* port, ClassRecord* cls);
}  // namespace rt

extern "C" {
int32_t serialOpen(void* serial);
void serialReset(void* serial);
void serialClose(void* serial);
void serialTick(void* serial);
void serialWrite(void* serial, StringValue* data);
StringValue* serialRead(void* serial, int32_t count);
StringValue* serialReadAll(void* serial);
void serialFlush(void* serial);
void serialXmitWait(void* serial);
void serialLeaveDTROnClose(void* serial);
int32_t getSerialPortCount();
void* getSerialPort(int32_t index);
StringValue* serialLookaheadGetter(void* serial, int32_t parameter);
}
