#include "io/clipboard.h"

#include <cstring>
#include <new>

#include "object/builtin_layouts.h"

namespace rt {

uint8_t& ClipboardAccess::flag(int32_t offset) { return *(reinterpret_cast<uint8_t*>(object_) + offset); }

namespace {
// The clipboard's owner: a hidden message-only window of the runtime's own.
// Windows documents that after OpenClipboard(NULL) EmptyClipboard leaves no
// owner and SetClipboardData then fails, so the clipboard is always opened
// with this window.
HWND clipboardOwnerWindow() {
    static HWND owner = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "KXClipboardOwner";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "KXClipboardOwner", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }();
    return owner;
}
}  // namespace

bool ClipboardAccess::openOnDemand() {
    if (!object_) return false;
    if (flag(layout::clipboard::Open)) return true;
    if (!OpenClipboard(clipboardOwnerWindow())) return false;
    flag(layout::clipboard::Open) = 1;
    return true;
}

std::string ClipboardAccess::readText(UINT format) {
    HANDLE h = data(format);
    if (!h) return {};
    const char* bytes = static_cast<const char*>(GlobalLock(h));
    if (!bytes) return {};
    // Never past the block, even when it holds no zero byte. Another program
    // decides how large the block is: text more than this process can hold
    // reads as none.
    std::string text;
    try {
        text.assign(bytes, strnlen(bytes, GlobalSize(h)));
    } catch (const std::bad_alloc&) {
        text.clear();
    }
    GlobalUnlock(h);
    return text;
}

void ClipboardAccess::writeText(UINT format, std::string_view bytes) {
    if (format == 0 || !openOnDemand()) return;
    if (!flag(layout::clipboard::Emptied)) {
        flag(layout::clipboard::Emptied) = 1;
        EmptyClipboard();
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size() + 1);
    if (!block) return;
    char* p = static_cast<char*>(GlobalLock(block));
    memcpy(p, bytes.data(), bytes.size());
    p[bytes.size()] = 0;
    GlobalUnlock(block);
    // The block belongs to Windows once handed over, and stays ours otherwise.
    if (!SetClipboardData(format, block)) GlobalFree(block);
}

bool ClipboardAccess::available(UINT format) { return format != 0 && openOnDemand() && IsClipboardFormatAvailable(format); }

HANDLE ClipboardAccess::data(UINT format) {
    if (format == 0 || !openOnDemand()) return nullptr;
    return GetClipboardData(format);
}

void ClipboardAccess::close() {
    if (!object_ || !flag(layout::clipboard::Open)) return;
    CloseClipboard();
    flag(layout::clipboard::Open) = 0;
}

UINT macDataFormat(std::string_view type) {
    std::string name(type);
    return name.empty() ? 0 : RegisterClipboardFormatA(name.c_str());
}

}  // namespace rt
