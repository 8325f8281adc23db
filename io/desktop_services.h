// Small desktop services: the time base, the beep, opening a URL, the
// user-cancel flag and playing a sound file.
#pragma once

#include <cstdint>
#include <string_view>

#include "object/object.h"
#include "object/string_value.h"

namespace rt {

// Ticks of 16 milliseconds since the system started.
int32_t ticksFrom(uint32_t milliseconds);
// ShellExecuteA "open" on the text; false when the shell refused it.
bool showURL(std::string_view url);

// The runtime's user-cancel flag.
bool userCancelled();
void setUserCancelled(bool cancelled);

// Sound objects hold a FolderItem at this offset (nil: no file).
namespace soundLayout {
constexpr int32_t File = 24;
}
// PlaySoundA of the file, asynchronously; false when nothing was started
// (no file, or no sound device).
bool playSoundFile(const std::string& path);

}  // namespace rt

extern "C" {
int32_t RuntimeTicks(void);
double RuntimeMicroseconds(void);
void RuntimeBeep(void);
void RuntimeShowURL(StringValue* url);
void GlobalShowURL(StringValue* url);
int32_t getUserCancelled(void);
void soundPlay(ObjectInstance* sound);
}
