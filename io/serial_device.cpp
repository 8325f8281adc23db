#include "io/serial_device.h"

#include <algorithm>

#include "io/device_events.h"
#include "runtime/event_loop.h"
#include "object/builtin_layouts.h"
#include "object/string_value.h"

namespace rt {
namespace {

namespace L = layout;

constexpr DWORD kReadBlock = 1024;
size_t receiveCeiling = ReceiveQueue::kDefaultCeiling;

// The driver keeps what arrives while compiled code runs and the loop does not
// turn: 64 KB is more than ten seconds at the highest speed the properties
// select. Writes go out through a queue of their own.
constexpr DWORD kInputQueue = 64 * 1024;
constexpr DWORD kOutputQueue = 16 * 1024;

// A write gives up when the port takes nothing for this long (a peer that
// holds the line with flow control, or a device that went away), so that the
// loop is never held for ever. Writes go out in pieces of about a second of
// line time; each piece may take its line time and this allowance.
constexpr DWORD kWriteStall = 2000;

// Bytes per second on the line: start, eight data, parity and stop bits.
uint32_t bytesPerSecond(uint32_t baud) { return baud / 11 ? baud / 11 : 1; }
DWORD millisecondsPerByte(uint32_t baud) { return (1000 + bytesPerSecond(baud) - 1) / bytesPerSecond(baud); }
size_t writePiece(uint32_t baud) { return std::clamp<size_t>(bytesPerSecond(baud), 16, 4096); }

// Every Serial control's device, in the order they were made.
std::vector<SerialDevice*>& devices() {
    static std::vector<SerialDevice*> list;
    return list;
}

int32_t shortField(const ObjectInstance* o, int32_t offset) {
    return *reinterpret_cast<const int16_t*>(reinterpret_cast<const char*>(o) + offset);
}

template <typename T>
T field(const ObjectInstance* o, int32_t offset) {
    return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(o) + offset);
}

// "COM10" and above open only through the device namespace; lower ones open
// either way.
std::string pathOfDevice(const std::string& name) {
    bool isCom = name.size() > 3 && nameEqual(std::string_view(name).substr(0, 3), "COM") &&
                 std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
    return isCom ? "\\\\.\\" + name : name;
}

// While a port is open, a thread timer wakes the message loop now and then so
// that its tick notices received bytes even when no other message comes.
constexpr UINT kWakeInterval = 50;
UINT_PTR wakeTimer = 0;

void updateWakeTimer() {
    const auto& list = devices();
    bool anyOpen = std::any_of(list.begin(), list.end(), [](const SerialDevice* d) { return d->isOpen(); });
    if (anyOpen && !wakeTimer) wakeTimer = SetTimer(nullptr, 0, kWakeInterval, nullptr);
    if (!anyOpen && wakeTimer) {
        KillTimer(nullptr, wakeTimer);
        wakeTimer = 0;
    }
}

}  // namespace

uint32_t serialBaudRate(int32_t index) {
    static constexpr uint32_t kRates[] = {300, 600, 1200, 1800, 2400, 3600, 4800, 7200, 9600, 14400, 19200, 28800, 38400};
    return index >= 0 && index < 13 ? kRates[index] : 57600;
}

uint8_t serialByteSize(int32_t bits) { return bits >= 0 && bits <= 2 ? static_cast<uint8_t>(5 + bits) : 8; }
uint8_t serialParity(int32_t parity) { return parity == 1 ? ODDPARITY : parity == 2 ? EVENPARITY : NOPARITY; }
uint8_t serialStopBits(int32_t stop) { return stop == 1 ? ONE5STOPBITS : stop == 2 ? TWOSTOPBITS : ONESTOPBIT; }

SerialDevice::SerialDevice(ObjectInstance* control) : control_(control) {
    devices().push_back(this);
    eventLoopHooks().tickSerialPorts = &tickAllSerialPorts;
}

SerialDevice::~SerialDevice() {
    auto& list = devices();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    close();
}

std::string SerialDevice::deviceName() const {
    if (auto* port = field<ObjectInstance*>(control_, L::serial::SerialPort))
        return std::string(strView(field<StringValue*>(port, L::serialPort::InputDriverName)));
    return "COM" + std::to_string(shortField(control_, L::serial::Port) + 1);
}

bool SerialDevice::open() {
    if (open_) return true;
    handle_ = CreateFileA(pathOfDevice(deviceName()).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    open_ = true;
    received_.setCeiling(receiveCeiling);
    SetupComm(handle_, kInputQueue, kOutputQueue);
    applyTimeouts();  // also when the settings cannot be read
    applySettings();
    updateWakeTimer();
    return true;
}

void SerialDevice::applySettings() {
    if (!open_) return;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle_, &dcb)) return;
    dcb.BaudRate = serialBaudRate(shortField(control_, L::serial::Baud));
    dcb.ByteSize = serialByteSize(shortField(control_, L::serial::Bits));
    dcb.Parity = serialParity(shortField(control_, L::serial::Parity));
    dcb.StopBits = serialStopBits(shortField(control_, L::serial::Stop));
    SetCommState(handle_, &dcb);
    applyTimeouts();
}

void SerialDevice::applyTimeouts() {
    // Reads return at once with whatever has arrived; a write waits at most
    // for its bytes at the port's speed and the stall allowance.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutMultiplier = millisecondsPerByte(serialBaudRate(shortField(control_, L::serial::Baud)));
    timeouts.WriteTotalTimeoutConstant = kWriteStall;
    SetCommTimeouts(handle_, &timeouts);
}

void SerialDevice::close() {
    if (open_) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    open_ = false;
    received_.clear();
    dataArrived_ = false;
    updateWakeTimer();
}

bool SerialDevice::collect() {
    if (!open_) return false;
    bool got = false;
    while (received_.room() > 0) {
        ReceiveQueue::Space into = received_.space(std::min<size_t>(kReadBlock, received_.room()));
        DWORD n = 0;
        if (!ReadFile(handle_, into.bytes, static_cast<DWORD>(into.size), &n, nullptr) || n == 0) break;
        received_.commit(n);
        got = true;
    }
    if (got) dataArrived_ = true;
    return got;
}

size_t SerialDevice::write(std::string_view bytes) {
    if (!open()) return 0;
    // WriteFile may take fewer bytes than asked when its time is up: go on
    // with the rest while the port takes something, give up when it takes nothing.
    const size_t most = writePiece(serialBaudRate(shortField(control_, L::serial::Baud)));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD piece = static_cast<DWORD>(std::min(bytes.size() - done, most)), written = 0;
        WriteFile(handle_, bytes.data() + done, piece, &written, nullptr);
        if (written == 0) break;
        done += written;
    }
    return done;
}

std::string SerialDevice::read(int32_t count) {
    collect();
    return count > 0 ? received_.take(static_cast<size_t>(count)) : std::string();
}

std::string SerialDevice::readAll() {
    collect();
    std::string all = received_.takeAll();
    dataArrived_ = false;
    return all;
}

void SerialDevice::flush() {
    collect();
    received_.clear();
}

void setSerialReceiveCeiling(size_t bytes) { receiveCeiling = bytes ? bytes : ReceiveQueue::kDefaultCeiling; }

void tickAllSerialPorts() {
    // A handler may make or destroy Serial controls: tick a snapshot, skipping
    // any that went away meanwhile.
    std::vector<SerialDevice*> snapshot = devices();
    for (SerialDevice* d : snapshot) {
        const auto& list = devices();
        if (std::find(list.begin(), list.end(), d) == list.end()) continue;
        if (d->collect()) raiseBuiltInEvent(d->control(), "Serial", "DataAvailable");
    }
}

}  // namespace rt
