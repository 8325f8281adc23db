#include "io/socket_connection.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "io/device_events.h"
#include "runtime/event_loop.h"
#include "runtime/runtime_instance.h"

namespace rt {
namespace {

using namespace sockets;

constexpr UINT kNotification = WM_USER;
constexpr UINT_PTR kConnectTimer = 1;
constexpr long kConnectionEvents = kRead | kWrite | kConnect | kClose;            // 51
constexpr long kListeningEvents = kRead | kWrite | kAccept | kConnect | kClose;  // 59

UINT connectTimeout = 30000;
size_t receiveCeiling = ReceiveQueue::kDefaultCeiling;

// Every connection of the process, newest first.
std::vector<SocketConnection*>& connections() {
    static std::vector<SocketConnection*> list;
    return list;
}

bool listed(const SocketConnection* c) {
    const auto& list = connections();
    return std::find(list.begin(), list.end(), c) != list.end();
}

std::string dotted(uint32_t networkOrderAddress) {
    const auto* b = reinterpret_cast<const uint8_t*>(&networkOrderAddress);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

uint16_t networkOrder(int32_t port) {
    uint16_t p = static_cast<uint16_t>(port & 0xFFFF);
    return static_cast<uint16_t>((p >> 8) | (p << 8));
}

LRESULT CALLBACK notificationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto* c = reinterpret_cast<SocketConnection*>(GetWindowLongPtrA(window, 0)))
        c->notify(message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

const SocketFunctions* library() {
    const SocketFunctions* f = loadSocketLibrary(&notificationProcedure);
    if (f) {
        eventLoopHooks().socketsInUse = &socketsInUse;
        eventLoopHooks().pollSockets = &pollAllSockets;
    }
    return f;
}

}  // namespace

SocketConnection::SocketConnection(ObjectInstance* control) : control_(control) {
    connections().insert(connections().begin(), this);
}

SocketConnection::~SocketConnection() {
    close();
    auto& list = connections();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void SocketConnection::reset() {
    close();
    lastError_ = 0;
    peer_ = {};
    dataPending_ = connectedPending_ = sendCompletePending_ = errorPending_ = false;
    connected_ = false;
    remoteAddress_.clear();
    events_ = 0;
    // A fresh connection object stands at the front of the list.
    auto& list = connections();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.insert(list.begin(), this);
}

bool SocketConnection::prepare() {
    events_ = 0;
    const SocketFunctions* f = library();
    if (!f) {
        fail(kSocketUnavailable);
        return false;
    }
    close();
    dataPending_ = connectedPending_ = sendCompletePending_ = errorPending_ = false;
    connected_ = false;
    received_.setCeiling(receiveCeiling);
    socket_ = f->socket(2, 1, 0);
    if (socket_ == kNoSocket) {
        fail(kSocketUnavailable);
        return false;
    }
    return true;
}

bool SocketConnection::openWindow(long events) {
    HINSTANCE instance = instanceHandle() ? instanceHandle() : GetModuleHandleA(nullptr);
    window_ = CreateWindowExA(0, kSocketWindowClass, "", 0, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
    if (!window_) return false;
    SetWindowLongPtrA(window_, 0, reinterpret_cast<LONG_PTR>(this));
    socketFunctions()->asyncSelect(socket_, window_, kNotification, events);
    return true;
}

void SocketConnection::connect(std::string_view address, int32_t port) {
    if (!prepare()) return;
    const SocketFunctions* f = socketFunctions();
    std::string name(address);
    peer_ = {};
    peer_.family = 2;
    peer_.port = networkOrder(port);
    peer_.address = f->inetAddr(name.c_str());
    if (peer_.address == kNoAddress) {
        HostEntry* host = f->getHostByName(name.c_str());
        if (!host || !host->addresses || !host->addresses[0]) {
            fail(kSocketNoConnection);
            return;
        }
        memcpy(&peer_.address, host->addresses[0], 4);
    }
    if (!openWindow(kConnectionEvents)) {
        fail(kSocketUnavailable);
        return;
    }
    timer_ = SetTimer(window_, kConnectTimer, connectTimeout, nullptr);
    if (f->connect(socket_, &peer_, sizeof peer_) != kSocketError) return;
    if (f->getLastError() != kWouldBlock) fail(kSocketNoConnection);
}

void SocketConnection::listen(int32_t port) {
    if (!prepare()) return;
    const SocketFunctions* f = socketFunctions();
    peer_ = {};
    peer_.family = 2;
    peer_.port = networkOrder(port);
    peer_.address = 0;
    if (f->bind(socket_, &peer_, sizeof peer_) == kSocketError) {
        fail(kSocketNoConnection);
        return;
    }
    if (!openWindow(kListeningEvents)) {
        fail(kSocketUnavailable);
        return;
    }
    if (f->listen(socket_, 1) == kSocketError) fail(kSocketNoConnection);
}

void SocketConnection::write(std::string_view text) {
    sending_.append(text);
    if (!isOpen() || !connected_ || sending_.size() == sendOffset_) return;
    const size_t unsent = sending_.size() - sendOffset_;
    int sent = socketFunctions()->send(socket_, sending_.data() + sendOffset_,
                                       static_cast<int>(std::min<size_t>(unsent, INT_MAX)), 0);
    if (sent == kSocketError) {
        if (socketFunctions()->getLastError() != kWouldBlock) fail(kSocketLost);
        return;  // the write notification flushes the rest
    }
    sendOffset_ += static_cast<size_t>(sent);
    if (sendOffset_ == sending_.size()) {
        sending_.clear();
        sendOffset_ = 0;
        sendCompletePending_ = true;
        events_ |= kEventSendComplete;
    } else if (sendOffset_ >= sending_.size() / 2) {
        // A peer that takes a little at a time costs one move per halving,
        // not one per send.
        sending_.erase(0, sendOffset_);
        sendOffset_ = 0;
    }
}

void SocketConnection::readFromNetwork() {
    if (!isOpen() || !connected_) return;
    const SocketFunctions* f = socketFunctions();
    bool arrived = false;
    uint32_t waiting = 0;
    // Take what waits, as far as the queue has room; the rest stays in the
    // system. Not calling recv also leaves the read notification disarmed
    // until the application makes room (resumeReading).
    for (;;) {
        if (f->ioctlSocket(socket_, kBytesWaiting, &waiting) == kSocketError) waiting = 0;
        if (waiting == 0 || received_.room() == 0) break;
        ReceiveQueue::Space into = received_.space(std::min<size_t>(waiting, received_.room()));
        int got = f->recv(socket_, into.bytes, static_cast<int>(into.size), 0);
        if (got == kSocketError) {
            fail(kSocketReceiveFailed);
            return;
        }
        if (got == 0) {  // the peer's orderly close; its notification follows
            waiting = 0;
            break;
        }
        received_.commit(static_cast<size_t>(got));
        arrived = true;
    }
    if (arrived) {
        dataPending_ = true;
        events_ |= kEventDataArrived;
    }
    readingPaused_ = waiting > 0;
    // A peer that closed is reported lost once everything it sent is here.
    if (peerClosed_ && waiting == 0) fail(kSocketLost, true);
}

void SocketConnection::resumeReading() {
    if (!readingPaused_ || received_.room() == 0 || !isOpen() || !window_) return;
    readingPaused_ = false;
    // The message loop may be waiting for a message: wake it with a read
    // notification of our own, which takes the next bytes and so re-arms
    // the system's notification.
    PostMessageA(window_, kNotification, static_cast<WPARAM>(socket_), MAKELPARAM(kRead, 0));
}

std::string SocketConnection::read(int32_t count) {
    if (count <= 0 || received_.empty()) return {};
    std::string front = received_.take(static_cast<size_t>(count));
    resumeReading();
    return front;
}

std::string SocketConnection::readAll() {
    std::string all = received_.takeAll();
    resumeReading();
    return all;
}

int32_t SocketConnection::takeEvents() {
    int32_t e = events_;
    events_ = 0;
    return e;
}

void SocketConnection::poll() {
    write({});
    readFromNetwork();
    // A handler may close or reconnect this socket: each flag is looked at
    // afresh and cleared before its event is raised.
    struct Pending { bool SocketConnection::*flag; const char* event; };
    static constexpr Pending kOrder[] = {
        {&SocketConnection::connectedPending_, "Connected"},
        {&SocketConnection::errorPending_, "Error"},
        {&SocketConnection::dataPending_, "DataAvailable"},
        {&SocketConnection::sendCompletePending_, "SendComplete"},
    };
    ObjRef hold = ObjRef::borrow(control_);  // a handler may drop the last reference
    for (const Pending& p : kOrder) {
        if (!(this->*p.flag)) continue;
        this->*p.flag = false;
        raiseBuiltInEvent(control_, "Socket", p.event);
    }
}

void SocketConnection::fail(int32_t code, bool keepReceived) {
    errorPending_ = true;
    lastError_ = code;
    close(keepReceived);
}

void SocketConnection::close(bool keepReceived) {
    sending_.clear();
    sendOffset_ = 0;
    if (!keepReceived) received_.clear();
    readingPaused_ = peerClosed_ = false;
    if (isOpen()) {
        if (const SocketFunctions* f = socketFunctions()) f->closeSocket(socket_);
        socket_ = kNoSocket;
    }
    connected_ = false;
    if (window_) {
        if (timer_) KillTimer(window_, kConnectTimer);
        SetWindowLongPtrA(window_, 0, 0);
        DestroyWindow(window_);
        window_ = nullptr;
    }
    timer_ = 0;
}

void SocketConnection::onAccept() {
    const SocketFunctions* f = socketFunctions();
    connected_ = true;
    connectedPending_ = true;
    events_ |= kEventConnected;
    int length = sizeof peer_;
    SocketHandle accepted = f->accept(socket_, &peer_, &length);
    if (accepted == kNoSocket) {
        fail(kSocketNoConnection);
        return;
    }
    f->closeSocket(socket_);  // one listen serves one connection
    socket_ = accepted;
    f->asyncSelect(socket_, window_, kNotification, kConnectionEvents);
    remoteAddress_ = dotted(peer_.address);
    if (timer_) {
        KillTimer(window_, kConnectTimer);
        timer_ = 0;
    }
}

void SocketConnection::notify(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        if (isOpen()) fail(kSocketNoConnection);  // no answer in time
        return;
    }
    // Notifications for a socket closed since they were posted are stale.
    if (message != kNotification || !isOpen() || static_cast<SocketHandle>(wParam) != socket_) return;
    const int error = HIWORD(lParam);
    switch (LOWORD(lParam)) {
    case kRead:
        readFromNetwork();
        break;
    case kWrite:
        write({});
        break;
    case kAccept:
        onAccept();
        break;
    case kConnect:
        // A refused or unreachable server is reported here, not as a connection.
        if (error != 0) {
            fail(kSocketNoConnection);
            break;
        }
        connected_ = true;
        connectedPending_ = true;
        events_ |= kEventConnected;
        if (timer_) {
            KillTimer(window_, kConnectTimer);
            timer_ = 0;
        }
        break;
    case kClose:
        // What the peer sent before closing stays readable: the loss is
        // reported once the last of it left the system, which waits for
        // room in the queue when that is full.
        peerClosed_ = true;
        readFromNetwork();
        if (isOpen() && !connected_) fail(kSocketLost, true);
        break;
    }
}

std::string firstOpenSocketLocalAddress() {
    const SocketFunctions* f = socketFunctions();
    if (!f) return {};
    for (SocketConnection* c : connections()) {
        if (!c->isOpen()) continue;
        PeerAddress local{};
        int length = sizeof local;
        if (f->getSockName(c->handle(), &local, &length) == kSocketError) return {};
        return dotted(local.address);
    }
    return {};
}

bool socketsInUse() { return socketFunctions() != nullptr; }

void pollAllSockets() {
    // Handlers may make or destroy sockets: poll a snapshot, skipping any that
    // went away meanwhile.
    std::vector<SocketConnection*> snapshot = connections();
    for (SocketConnection* c : snapshot)
        if (listed(c)) c->poll();
}

void setSocketConnectTimeout(UINT milliseconds) { connectTimeout = milliseconds; }

void setSocketReceiveCeiling(size_t bytes) { receiveCeiling = bytes ? bytes : ReceiveQueue::kDefaultCeiling; }

}  // namespace rt
