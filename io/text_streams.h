// TextInputStream reads lines (ending at CR, LF or CR LF) or the whole rest of
// a file through a 1024-byte buffer; TextOutputStream writes text and lines
// ending in its Delimiter, or CR LF while that is empty.
#pragma once

#include <string>
#include <string_view>

#include "object/object.h"

namespace rt {

// Each takes a stream instance; a closed stream reads as empty and ignores writes.
std::string readTextLine(ObjectInstance* stream);
// The same as a string value (nil for an empty line), made without a copy
// when the line ends inside the buffer.
StringValue* readTextLineValue(ObjectInstance* stream);
std::string readTextRest(ObjectInstance* stream);
bool textInputAtEnd(ObjectInstance* stream);
// False when the stream is closed or the file refused the bytes.
bool writeText(ObjectInstance* stream, std::string_view text);
bool writeTextLine(ObjectInstance* stream, std::string_view text);

}  // namespace rt

extern "C" {
StringValue* TextInputStreamReadLine(ObjectInstance* stream);
StringValue* TextInputStreamReadAll(ObjectInstance* stream);
int32_t TextInputStreamEOF(ObjectInstance* stream, int32_t parameter);
void TextInputStreamClose(ObjectInstance* stream);
void TextOutputStreamWrite(ObjectInstance* stream, StringValue* text);
void TextOutputStreamWriteLine(ObjectInstance* stream, StringValue* text);
void TextOutputStreamClose(ObjectInstance* stream);
}
