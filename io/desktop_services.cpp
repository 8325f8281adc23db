/*
 * Thin Windows wrappers for the runtime's time base, beep, URL opening, user-cancel flag and sound
 * playback. The user-cancel flag is a process-wide byte reached through userCancelled and
 * setUserCancelled. soundPlay follows a Sound object's FolderItem to its path through raw field
 * offsets and plays that file asynchronously.
 */
#include "io/desktop_services.h"

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <string>

#include "object/builtin_layouts.h"

namespace rt {
namespace {
uint8_t userCancelFlag = 0;

template <typename T>
T fieldOf(const ObjectInstance* o, int32_t offset) {
    // Reads T directly at the byte offset from the object's start.
    return *reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(o) + offset);
}
}  // namespace

// Integer division drops the remainder: 1000 ms gives 62 ticks.
int32_t ticksFrom(uint32_t milliseconds) { return static_cast<int32_t>(milliseconds / 16); }

bool showURL(std::string_view url) {
    std::string text(url);
    // ShellExecuteA answers a value above 32 on success.
    auto result = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", text.c_str(), nullptr, nullptr, SW_SHOW));
    return result > 32;
}

bool userCancelled() { return userCancelFlag != 0; }
void setUserCancelled(bool cancelled) { userCancelFlag = cancelled ? 1 : 0; }

bool playSoundFile(const std::string& path) {
    if (path.empty()) return false;
    return PlaySoundA(path.c_str(), nullptr, SND_ASYNC | SND_FILENAME | SND_NODEFAULT) != FALSE;
}

}  // namespace rt

extern "C" {

int32_t RuntimeTicks(void) { return rt::ticksFrom(GetTickCount()); }

// Only millisecond resolution, scaled to microseconds.
double RuntimeMicroseconds(void) { return static_cast<double>(GetTickCount()) * 1000.0; }

void RuntimeBeep(void) { MessageBeep(0); }

void RuntimeShowURL(StringValue* url) { rt::showURL(rt::strView(url)); }

void GlobalShowURL(StringValue* url) { rt::showURL(rt::strView(url)); }

int32_t getUserCancelled(void) { return rt::userCancelled() ? 1 : 0; }

void soundPlay(ObjectInstance* sound) {
    if (!sound) return;
    auto* file = rt::fieldOf<ObjectInstance*>(sound, rt::soundLayout::File);
    // Nothing plays without a file or when the FolderItem has no path.
    if (!file || !rt::fieldOf<uint8_t>(file, rt::layout::folderItem::HasPath)) return;
    auto* path = rt::fieldOf<StringValue*>(file, rt::layout::folderItem::Path);
    rt::playSoundFile(std::string(rt::strView(path)));
}

}  // extern "C"
