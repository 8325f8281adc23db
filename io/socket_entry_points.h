// The Socket control's entry points (applied to the control) and its
// constructor and destructor, which make and discard its connection object.
#pragma once

#include <cstdint>

#include "object/object.h"
#include "object/string_value.h"

namespace rt {
// Stores a new connection object in the control's connection field. The class record is not used.
void socketConstructor(ObjectInstance* control, ClassRecord* cls);
// Frees the connection object, clears its field and releases the Address string.
void socketDestructor(ObjectInstance* control, ClassRecord* cls);
}  // namespace rt

extern "C" {
// Connects to the control's Address and Port fields.
void SocketConnect(void* socket);
// Connects to the given address and port. The control's fields are not changed.
void socketDirectConnect(void* socket, StringValue* address, int32_t port);
void SocketListen(void* socket);
void socketClose(void* socket);
void SocketWrite(void* socket, StringValue* data);
// Each read returns nil when nothing was read or the control is nil.
StringValue* socketRead(void* socket, int32_t count);
StringValue* SocketReadAll(void* socket);
StringValue* socketLookahead(void* socket);
StringValue* pluginSocketRead(void* socket, int32_t count);
StringValue* pluginSocketReadAll(void* socket);
StringValue* pluginSocketLookahead(void* socket);
void socketPoll(void* socket);
int32_t socketGetEvents(void* socket);
// In each getter the parameter is unused.
StringValue* socketLocalAddressGetter(void* socket, int32_t parameter);
StringValue* socketRemoteAddressGetter(void* socket, int32_t parameter);
int32_t socketLastErrorCode(void* socket, int32_t parameter);
int32_t socketPPPStatus(void* socket, int32_t parameter);
void socketPPPConnect(void* socket);
void socketPPPDisconnect(void* socket);
}
