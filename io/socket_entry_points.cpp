// Entry points of the Socket control and its constructor and destructor. The
// control keeps its connection object in its first own field; a nil control
// reads as empty and ignores commands.
#include "io/socket_entry_points.h"

#include "io/socket_connection.h"
#include "object/builtin_layouts.h"
#include "object/string_value.h"

namespace {

namespace L = rt::layout;

// A reference to the connection pointer inside the control's memory, so callers can read it or
// replace it.
rt::SocketConnection*& connectionSlot(void* control) {
    return *reinterpret_cast<rt::SocketConnection**>(static_cast<char*>(control) + L::socket::Connection);
}

// A nil control gives no connection. Every entry point then does nothing, or returns nil or 0.
rt::SocketConnection* connection(void* control) { return control ? connectionSlot(control) : nullptr; }

// Empty text becomes nil, the runtime's empty string value.
StringValue* text(const std::string& s) { return s.empty() ? nullptr : rt::strMake(s.data(), static_cast<int>(s.size())); }

int32_t field(void* control, int32_t offset) { return *reinterpret_cast<int32_t*>(static_cast<char*>(control) + offset); }

}  // namespace

namespace rt {

void socketConstructor(ObjectInstance* control, ClassRecord*) {
    // Each control gets its own connection object, which is handed the control.
    connectionSlot(control) = new SocketConnection(control);
}

void socketDestructor(ObjectInstance* control, ClassRecord*) {
    // The pointer is cleared after the delete, so entry points called later find no connection and
    // do nothing.
    delete connectionSlot(control);
    connectionSlot(control) = nullptr;
    // Releases the control's Address string by assigning nil to it.
    strAssign(reinterpret_cast<StringValue**>(reinterpret_cast<char*>(control) + L::socket::Address), nullptr);
}

}  // namespace rt

extern "C" {

void SocketConnect(void* socket) {
    if (auto* c = connection(socket)) {
        // Connect takes its target from the control's own Address and Port fields.
        StringValue* address = *reinterpret_cast<StringValue**>(static_cast<char*>(socket) + L::socket::Address);
        c->connect(rt::strView(address), field(socket, L::socket::Port));
    }
}

// Unlike SocketConnect, this takes the address and port as arguments and leaves the control's
// fields as they are.
void socketDirectConnect(void* socket, StringValue* address, int32_t port) {
    if (auto* c = connection(socket)) c->connect(rt::strView(address), port);
}

void SocketListen(void* socket) {
    if (auto* c = connection(socket)) c->listen(field(socket, L::socket::Port));
}

void socketClose(void* socket) {
    // Resets the connection but keeps the connection object, so the control can connect or listen
    // again.
    if (auto* c = connection(socket)) c->reset();
}

void SocketWrite(void* socket, StringValue* data) {
    if (auto* c = connection(socket)) c->write(rt::strView(data));
}

// An empty read comes back as nil rather than an empty value.
StringValue* socketRead(void* socket, int32_t count) {
    auto* c = connection(socket);
    return c ? text(c->read(count)) : nullptr;
}

StringValue* SocketReadAll(void* socket) {
    auto* c = connection(socket);
    return c ? text(c->readAll()) : nullptr;
}

StringValue* socketLookahead(void* socket) {
    auto* c = connection(socket);
    return c ? text(c->lookahead()) : nullptr;
}

// These forward unchanged to the ordinary read entry points.
StringValue* pluginSocketRead(void* socket, int32_t count) { return socketRead(socket, count); }
StringValue* pluginSocketReadAll(void* socket) { return SocketReadAll(socket); }
StringValue* pluginSocketLookahead(void* socket) { return socketLookahead(socket); }

void socketPoll(void* socket) {
    if (auto* c = connection(socket)) c->poll();
}

int32_t socketGetEvents(void* socket) {
    auto* c = connection(socket);
    return c ? c->takeEvents() : 0;
}

// The control and the parameter are not used, so every control gets the same answer.
StringValue* socketLocalAddressGetter(void*, int32_t) { return text(rt::firstOpenSocketLocalAddress()); }

StringValue* socketRemoteAddressGetter(void* socket, int32_t) {
    auto* c = connection(socket);
    return c ? text(c->remoteAddress()) : nullptr;
}

int32_t socketLastErrorCode(void* socket, int32_t) {
    auto* c = connection(socket);
    return c ? c->lastError() : 0;
}

int32_t socketPPPStatus(void*, int32_t) { return 0; }
void socketPPPConnect(void*) {}
void socketPPPDisconnect(void*) {}

}  // extern "C"
