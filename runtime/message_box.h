// The runtime's message box. Every message the runtime shows goes through here,
// so that unattended runs can divert them: when the environment variable
// RUNTIME_MESSAGE_FILE names a file, each message is appended to it as one line
// "CAPTION: TEXT" (line breaks in the text written as \n) and treated as
// answered with OK, instead of showing a box.
#pragma once

#include <string_view>

#include "object/string_value.h"

namespace rt {

// Shows text with an OK button, owner and caption chosen as RuntimeMsgBox does.
// Text is a terminated C string (the C view of a string value is one); text
// after an embedded zero byte is not shown. Nothing here allocates, so the
// out-of-memory path may use it.
void showRuntimeMessage(const char* text);
void showMessageWithCaption(const char* caption, const char* text);

// Owner of the box: the front modal dialog when one is open, else the MDI
// frame, else the front window. The window layer provides the two windows.
using WindowProvider = void* (*)();
void setModalDialogProvider(WindowProvider provider);
void setFrontWindowProvider(WindowProvider provider);
void* messageOwner();
// Caption: the application title in MDI mode, "Message" otherwise. Start-up
// sets the title in MDI mode only (null: "Message").
void setMessageCaption(StringValue* titleOrNull);
const char* runtimeMessageCaption();

// Unattended runs: appends the message to RUNTIME_MESSAGE_FILE and returns
// true; false when no file is named (the caller shows a box of its own).
bool writeUnattendedMessage(const char* caption, std::string_view text);

}  // namespace rt

extern "C" void RuntimeMsgBox(StringValue* text);
