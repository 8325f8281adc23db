/*
 * Loads the socket library and looks up its functions once; later calls reuse the result. The
 * library handle, the function table and the loaded flag are shared by every caller, and the table
 * is handed out only after every lookup succeeded. The notification window class is registered
 * here, so the first load must come before any socket window is made. socketFunctions and
 * socketLibraryModule only report what a load left behind; neither of them loads anything.
 */
#include "io/socket_library.h"

#include "runtime/library_loading.h"
#include "runtime/runtime_instance.h"

namespace rt::sockets {
namespace {

// Filled anew by each attempt. It can hold some pointers after a failed attempt, but loaded stays
// false until all of them are found.
SocketFunctions functions;
bool loaded = false;
// Kept when a lookup fails, so a later call retries the lookups without loading the module again.
HMODULE library = nullptr;

template <typename F>
bool lookUp(F& slot, const char* name) {
    // GetProcAddress gives null for a name the module lacks, and lookUp reports that as false.
    slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return slot != nullptr;
}

}  // namespace

const SocketFunctions* loadSocketLibrary(WNDPROC notificationProcedure) {
    if (loaded) return &functions;
    if (!library) library = loadSystemLibrary(kLibraryName);  // never a copy planted elsewhere
    if (!library) return nullptr;
    // Clears any pointers left by an earlier failed attempt.
    functions = SocketFunctions{};
    // The && chain stops at the first name that is missing.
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
    // One pointer-sized window word, as the header describes.
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = instanceHandle() ? instanceHandle() : GetModuleHandleA(nullptr);
    wc.lpszClassName = kSocketWindowClass;
    RegisterClassA(&wc);  // fails harmlessly when a previous start registered it

    // WSADATA is about 400 bytes; the runtime never reads it.
    alignas(8) char data[512];
    // Asks for version 1.1 of Windows Sockets.
    functions.startup(0x0101, data);
    loaded = true;
    return &functions;
}

const SocketFunctions* socketFunctions() { return loaded ? &functions : nullptr; }

HMODULE socketLibraryModule() { return library; }

}  // namespace rt::sockets
