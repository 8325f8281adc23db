// Entry points of the string-value family: thin wrappers over the internal
// operations. None of them consumes the caller's references.
#include <windows.h>

#include "object/string_value.h"

extern "C" {

void RuntimeLockString(StringValue* s) { rt::strLock(s); }
void RuntimeUnlockString(StringValue* s) { rt::strUnlock(s); }

StringValue* RuntimeAddString(StringValue* a, StringValue* b) { return rt::strConcat(a, b); }

int RuntimeStringCompare(StringValue* a, StringValue* b) {
    int r = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, rt::strCView(a), rt::strLength(a), rt::strCView(b),
                           rt::strLength(b));
    switch (r) {
        case CSTR_LESS_THAN: return -1;
        case CSTR_GREATER_THAN: return 1;
        default: return 0;  // equal, or CompareStringA failed
    }
}

const char* StringToCString(StringValue* s) { return rt::strCView(s); }
const unsigned char* StringToPString(StringValue* s) { return rt::strPascalView(s); }

uint32_t StringToOSType(StringValue* s) {
    int len = rt::strLength(s);
    if (len == 0) return 0x3F3F3F3F;  // "????"
    uint32_t code = 0;
    for (int i = 0; i < 4 && i < len; ++i) code |= static_cast<uint32_t>(s->buffer[1 + i]) << (8 * i);
    return code;
}

// Generic field accessors: the parameter word is the field's byte offset in the object.
StringValue* stringGetter(void* object, int offset) {
    if (!object) return nullptr;
    StringValue* s = *reinterpret_cast<StringValue**>(static_cast<char*>(object) + offset);
    rt::strLock(s);
    return s;
}

void stringSetter(void* object, int offset, StringValue* value) {
    if (!object) return;
    rt::strAssign(reinterpret_cast<StringValue**>(static_cast<char*>(object) + offset), value);
}

}  // extern "C"
