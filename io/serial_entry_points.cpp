// A nil Serial control reads as empty and ignores commands.
#include "io/serial_entry_points.h"

#include <string>

#include "io/serial_device.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"

namespace {

namespace L = rt::layout;

// Returns a reference to the device pointer stored inside the control at the layout's Device
// offset, so the constructor and destructor can set and clear it in place.
rt::SerialDevice*& deviceSlot(void* control) {
    return *reinterpret_cast<rt::SerialDevice**>(static_cast<char*>(control) + L::serial::Device);
}

// A nil control yields no device, so every entry point below then does nothing or returns 0 or
// nil.
rt::SerialDevice* device(void* control) { return control ? deviceSlot(control) : nullptr; }

// Empty text comes back as a nil string rather than an allocated empty one.
StringValue* text(const std::string& s) { return s.empty() ? nullptr : rt::strMake(s.data(), static_cast<int>(s.size())); }

constexpr int32_t kPortCount = 4;
constexpr int32_t kPortSpeed = 115200;

}  // namespace

namespace rt {

// The new device adds itself to the list that the message loop ticks.
void serialConstructor(ObjectInstance* control, ClassRecord*) { deviceSlot(control) = new SerialDevice(control); }

// Deleting the device takes it off the tick list and closes its port; clearing the slot afterwards
// makes later entry points on this control do nothing; then the attached SerialPort reference is
// released.
void serialDestructor(ObjectInstance* control, ClassRecord*) {
    delete deviceSlot(control);
    deviceSlot(control) = nullptr;
    objectAssign(reinterpret_cast<ObjectInstance**>(reinterpret_cast<char*>(control) + L::serial::SerialPort), nullptr);
}

// Releases the three name strings that getSerialPort fills.
void serialPortDestructor(ObjectInstance* port, ClassRecord*) {
    char* base = reinterpret_cast<char*>(port);
    for (int32_t offset : {L::serialPort::Name, L::serialPort::InputDriverName, L::serialPort::OutputDriverName})
        strAssign(reinterpret_cast<StringValue**>(base + offset), nullptr);
}

}  // namespace rt

extern "C" {

// Returns 1 also when the port was already open.
int32_t serialOpen(void* serial) {
    auto* d = device(serial);
    return d && d->open() ? 1 : 0;
}

void serialReset(void* serial) {
    if (auto* d = device(serial)) d->applySettings();
}

void serialClose(void* serial) {
    if (auto* d = device(serial)) d->close();
}

// Collects into the received text without raising DataAvailable; only the loop's tick raises it.
void serialTick(void* serial) {
    if (auto* d = device(serial)) d->collect();
}

void serialWrite(void* serial, StringValue* data) {
    if (auto* d = device(serial)) d->write(rt::strView(data));
}

StringValue* serialRead(void* serial, int32_t count) {
    auto* d = device(serial);
    return d ? text(d->read(count)) : nullptr;
}

StringValue* serialReadAll(void* serial) {
    auto* d = device(serial);
    return d ? text(d->readAll()) : nullptr;
}

void serialFlush(void* serial) {
    if (auto* d = device(serial)) d->flush();
}

void serialXmitWait(void*) {}
void serialLeaveDTROnClose(void*) {}

int32_t getSerialPortCount() { return kPortCount; }

// Each call makes a new SerialPort; index 0 is named "COM1", and all three names share one string.
void* getSerialPort(int32_t index) {
    if (index < 0 || index >= kPortCount) return nullptr;
    ClassRecord* cls = rt::builtInClass("SerialPort");
    if (!cls) return nullptr;
    ObjectInstance* port = rt::newObject(cls);
    rt::Str name("COM" + std::to_string(index + 1));
    char* base = reinterpret_cast<char*>(port);
    for (int32_t offset : {L::serialPort::Name, L::serialPort::InputDriverName, L::serialPort::OutputDriverName})
        rt::strAssign(reinterpret_cast<StringValue**>(base + offset), name.get());
    *reinterpret_cast<int32_t*>(base + L::serialPort::RatedSpeed) = kPortSpeed;
    *reinterpret_cast<int32_t*>(base + L::serialPort::MaximumSpeed) = kPortSpeed;
    return port;
}

// Copies the received text without consuming it.
StringValue* serialLookaheadGetter(void* serial, int32_t) {
    auto* d = device(serial);
    return d ? text(d->lookahead()) : nullptr;
}

}  // extern "C"
