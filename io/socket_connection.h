// One TCP connection of a Socket control: made to a server (connect) or
// accepted on a local port (listen, one peer per listen). Event-driven without
// threads: a hidden window receives the asynchronous socket notifications and
// the message loop polls every connection once per turn, which moves data
// between the socket and the text buffers and raises the control's events.
// Errors are numeric codes only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "io/receive_queue.h"
#include "io/socket_library.h"
#include "object/object.h"

namespace rt {

enum SocketError : int32_t {
    kSocketUnavailable = 100,  // no library, or no socket could be made
    kSocketNoConnection = 101,  // unknown name, refused, timed out, accept/bind/listen failed
    kSocketLost = 102,          // send failed or the peer closed the connection
    kSocketReceiveFailed = 104,
};

// Bits of the event word that socketGetEvents hands out.
enum SocketEventBits : int32_t { kEventConnected = 1, kEventDataArrived = 4, kEventSendComplete = 8 };

class SocketConnection {
public:
    explicit SocketConnection(ObjectInstance* control);
    ~SocketConnection();
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    void connect(std::string_view address, int32_t port);
    void listen(int32_t port);
    // Queues the text and sends what the socket takes now.
    void write(std::string_view text);
    // Up to count bytes from the front of the receive buffer.
    std::string read(int32_t count);
    std::string readAll();
    std::string lookahead() const { return received_.copy(); }
    // Bytes received and not yet read.
    size_t receivedCount() const { return received_.size(); }
    // Flushes, reads, then raises the pending events in the order Connected,
    // Error, DataAvailable, SendComplete.
    void poll();
    int32_t pppStatus() const { return 0; }
    int32_t takeEvents();
    const std::string& remoteAddress() const { return remoteAddress_; }
    int32_t lastError() const { return lastError_; }

    // Back to a fresh connection: socket closed, buffers, flags and error cleared.
    void reset();
    bool isOpen() const { return socket_ != sockets::kNoSocket; }
    bool isConnected() const { return connected_; }
    sockets::SocketHandle handle() const { return socket_; }
    ObjectInstance* control() const { return control_; }

    // The hidden window's share of a message.
    void notify(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void fail(int32_t code, bool keepReceived = false);
    void close(bool keepReceived = false);
    bool prepare();  // library, previous socket closed, a new socket
    bool openWindow(long events);
    void readFromNetwork();
    void resumeReading();
    void onAccept();

    ObjectInstance* control_;  // not held: the control owns this object
    int32_t lastError_ = 0;
    sockets::SocketHandle socket_ = sockets::kNoSocket;
    sockets::PeerAddress peer_{};
    // Received bytes wait here, at most the receive ceiling of them; what the
    // peer sends beyond stays in the system, whose flow control then holds
    // the peer back, until the application reads.
    ReceiveQueue received_;
    bool readingPaused_ = false;  // full, with bytes left in the system
    bool peerClosed_ = false;     // the close is reported once those bytes are read
    // Bytes before sendOffset_ were sent already; they are dropped in one
    // move once they make up half of the buffer.
    std::string sending_;
    size_t sendOffset_ = 0;
    bool dataPending_ = false, connectedPending_ = false, sendCompletePending_ = false, errorPending_ = false;
    bool connected_ = false;
    HWND window_ = nullptr;
    UINT_PTR timer_ = 0;
    std::string remoteAddress_;
    int32_t events_ = 0;
};

// The dotted address of the first open socket in the process (newest first),
// or empty when none is open.
std::string firstOpenSocketLocalAddress();
// The message loop's step: every connection once, as soon as the library is loaded.
bool socketsInUse();
void pollAllSockets();

// How long a pending connect may take (30000 ms); tests shorten it.
void setSocketConnectTimeout(UINT milliseconds);
// How many received bytes a connection keeps for the application
// (ReceiveQueue::kDefaultCeiling; 0 restores it); applies from the next
// Connect or Listen.
void setSocketReceiveCeiling(size_t bytes);

}  // namespace rt
