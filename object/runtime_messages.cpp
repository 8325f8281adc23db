// The runtime message table from the application's settings.
#include "object/runtime_messages.h"

namespace rt {
namespace {
// Each slot owns one reference, set and dropped through strAssign; the table is zero-initialised,
// so every entry starts nil.
StringValue* messages[kRuntimeMessageCount] = {};
}

void setRuntimeMessage(int index, StringValue* text) {
    if (index < 0 || index >= kRuntimeMessageCount) return;
    strAssign(&messages[index], text);
}

StringValue* runtimeMessage(int index) {
    return index >= 0 && index < kRuntimeMessageCount ? messages[index] : nullptr;
}

void clearRuntimeMessages() {
    for (StringValue*& m : messages) strAssign(&m, nullptr);
}

std::string unhandledExceptionText(std::string_view className) {
    std::string_view pattern = strView(runtimeMessage(kUnhandledExceptionMessage));
    std::string text;
    // A "%" not followed by "1" is copied as it stands, and so is one at the end. If entry 4 is
    // unset, the view is empty and the result is "". Example: "Class %1 failed" with "Foo" gives
    // "Class Foo failed".
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '1') {
            text += className;
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

}  // namespace rt
