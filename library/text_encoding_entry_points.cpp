// The text-encoding entry points that need no encoding objects: the internet
// and font look-ups are not offered on this platform and always give nil, and
// a converter keeps no state that clearing could reset.
#include "object/string_value.h"

extern "C" {

void* getInternetTextEncoding(StringValue* name) { return nullptr; }
void* getFontTextEncoding(StringValue* fontName) { return nullptr; }
StringValue* textEncodingInternetName(void* encoding) { return nullptr; }
void textConverterClear(void* converter) {}

}  // extern "C"
