// Windows Sockets 1.1, loaded from "wsock32.dll" in the system folder at the
// first Connect or Listen, so that applications without sockets never load it. The records
// below are the library's own layouts, declared here because nothing links
// against the library.
#pragma once

#include <windows.h>

#include <cstdint>

namespace rt::sockets {

using SocketHandle = uintptr_t;
constexpr SocketHandle kNoSocket = ~SocketHandle(0);
constexpr int kSocketError = -1;
constexpr int kWouldBlock = 10035;
constexpr uint32_t kNoAddress = 0xFFFFFFFF;
constexpr long kBytesWaiting = 0x4004667F;  // FIONREAD

// Notification bits of the asynchronous selection.
enum : long { kRead = 1, kWrite = 2, kAccept = 8, kConnect = 16, kClose = 32 };

// A peer address: family 2, port and address in network byte order.
struct PeerAddress {
    int16_t family;
    uint16_t port;
    uint32_t address;
    char zero[8];
};
static_assert(sizeof(PeerAddress) == 16);

struct HostEntry {
    char* name;
    char** aliases;
    int16_t addressType;
    int16_t addressLength;
    char** addresses;
};

struct SocketFunctions {
    int(WINAPI* startup)(WORD version, void* data);
    int(WINAPI* cleanup)();
    SocketHandle(WINAPI* socket)(int family, int type, int protocol);
    int(WINAPI* closeSocket)(SocketHandle s);
    uint32_t(WINAPI* inetAddr)(const char* text);
    int(WINAPI* connect)(SocketHandle s, const PeerAddress* peer, int length);
    int(WINAPI* bind)(SocketHandle s, const PeerAddress* local, int length);
    int(WINAPI* send)(SocketHandle s, const char* bytes, int count, int flags);
    int(WINAPI* recv)(SocketHandle s, char* bytes, int count, int flags);
    int(WINAPI* ioctlSocket)(SocketHandle s, long command, uint32_t* argument);
    HostEntry*(WINAPI* getHostByName)(const char* name);
    int(WINAPI* asyncSelect)(SocketHandle s, HWND window, UINT message, long events);
    int(WINAPI* getLastError)();
    SocketHandle(WINAPI* accept)(SocketHandle s, PeerAddress* peer, int* length);
    int(WINAPI* listen)(SocketHandle s, int backlog);
    int(WINAPI* getSockName)(SocketHandle s, PeerAddress* local, int* length);
};

inline constexpr char kLibraryName[] = "wsock32.dll";

// The window class of every socket's hidden notification window.
inline constexpr char kSocketWindowClass[] = "KXSocketClass";

// Loads the library, looks the functions up, registers the window class with
// this procedure (one pointer-sized window word) and starts Windows Sockets
// 1.1. Null when the library or one of its functions is missing. Only the
// system folder's copy of the library is ever loaded.
const SocketFunctions* loadSocketLibrary(WNDPROC notificationProcedure);
// The functions once loaded, else null.
const SocketFunctions* socketFunctions();
// The library once loaded, else null.
HMODULE socketLibraryModule();

}  // namespace rt::sockets
