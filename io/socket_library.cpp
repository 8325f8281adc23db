#include "io/socket_library.h"

#include "runtime/runtime_instance.h"

namespace rt::sockets {
namespace {

SocketFunctions functions;
bool loaded = false;
HMODULE library = nullptr;

template <typename F>
bool lookUp(F& slot, const char* name) {
    slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return slot != nullptr;
}

}  // namespace

// A bare name would be searched for in the application's folder and the
// current directory first, where anyone who can write a file could plant a
// library of their own: system libraries are only ever taken from the
// system folder.
HMODULE loadSystemLibrary(const char* name) {
    // Systems that know the safe search flags (and Wine) take them directly;
    // the flag also keeps the library's own imports in the system folder.
    constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
    if (HMODULE m = LoadLibraryExA(name, nullptr, kSearchSystem32)) return m;
    // Older systems refuse the flag: the full path, its imports looked for
    // beside it.
    char path[MAX_PATH];
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length + 1 + lstrlenA(name) >= MAX_PATH) return nullptr;
    path[length] = '\\';
    lstrcpyA(path + length + 1, name);
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

const SocketFunctions* loadSocketLibrary(WNDPROC notificationProcedure) {
    if (loaded) return &functions;
    if (!library) library = loadSystemLibrary(kLibraryName);
    if (!library) return nullptr;
    functions = SocketFunctions{};
    bool all = lookUp(functions.startup, "WSAStartup") && lookUp(functions.cleanup, "WSACleanup") &&
               lookUp(functions.socket, "socket") && lookUp(functions.closeSocket, "closesocket") &&
               lookUp(functions.inetAddr, "inet_addr") && lookUp(functions.connect, "connect") &&
               lookUp(functions.bind, "bind") && lookUp(functions.send, "send") && lookUp(functions.recv, "recv") &&
               lookUp(functions.ioctlSocket, "ioctlsocket") && lookUp(functions.getHostByName, "gethostbyname") &&
               lookUp(functions.asyncSelect, "WSAAsyncSelect") && lookUp(functions.getLastError, "WSAGetLastError") &&
               lookUp(functions.accept, "accept") && lookUp(functions.listen, "listen") &&
               lookUp(functions.getSockName, "getsockname");
    if (!all) return nullptr;

    WNDCLASSA wc{};
    wc.lpfnWndProc = notificationProcedure;
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = instanceHandle() ? instanceHandle() : GetModuleHandleA(nullptr);
    wc.lpszClassName = kSocketWindowClass;
    RegisterClassA(&wc);  // fails harmlessly when a previous start registered it

    // WSADATA is about 400 bytes; the runtime never reads it.
    alignas(8) char data[512];
    functions.startup(0x0101, data);
    loaded = true;
    return &functions;
}

const SocketFunctions* socketFunctions() { return loaded ? &functions : nullptr; }

}  // namespace rt::sockets
