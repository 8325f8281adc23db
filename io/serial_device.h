// The COM port behind a Serial control: opened on demand, configured from the
// control's properties, read without blocking, written with time-outs. Received bytes collect in the
// control's text buffer; the message loop collects once per turn for every
// Serial control and raises "DataAvailable" when something arrived.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/receive_queue.h"
#include "object/object.h"

namespace rt {

class SerialDevice {
public:
    explicit SerialDevice(ObjectInstance* control);
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens and configures the port; true if open. Opening an open port succeeds.
    bool open();
    // Applies the control's Baud, Bits, Parity and Stop to an open port; every
    // other setting stays as the port had it.
    void applySettings();
    // Closes the port and drops the received text.
    void close();
    // Collects what the port received, as far as the received text has room
    // (the receive ceiling); true when that was something. While the text is
    // full the bytes wait in the driver, whose flow control then holds the
    // sender back, and the next collect after a read takes them.
    bool collect();
    // Opens when needed (giving up silently), then writes the bytes; a port
    // that takes nothing for a while ends the write. Returns the bytes written.
    size_t write(std::string_view bytes);
    std::string read(int32_t count);
    std::string readAll();
    void flush();
    std::string lookahead() const { return received_.copy(); }
    size_t receivedCount() const { return received_.size(); }
    bool isOpen() const { return open_; }
    HANDLE handle() const { return handle_; }
    ObjectInstance* control() const { return control_; }

    // The device to open: the attached SerialPort's InputDriverName, else
    // "COM" and Port + 1.
    std::string deviceName() const;

private:
    void applyTimeouts();

    ObjectInstance* control_;  // not held: the control owns this object
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool open_ = false;
    ReceiveQueue received_;
    bool dataArrived_ = false;
};

// The speed, data bits, parity and stop bits that the property values select.
uint32_t serialBaudRate(int32_t index);
uint8_t serialByteSize(int32_t bits);
uint8_t serialParity(int32_t parity);
uint8_t serialStopBits(int32_t stop);

// How many received bytes a port keeps for the application
// (ReceiveQueue::kDefaultCeiling; 0 restores it); applies from the next open.
void setSerialReceiveCeiling(size_t bytes);

// The message loop's step: collect for every Serial control, raising
// "DataAvailable" on those that received something.
void tickAllSerialPorts();

}  // namespace rt
