#include "io/text_streams.h"

#include <cstring>

#include "io/builtin_instances.h"
#include "io/stream_instances.h"

namespace rt {
namespace {

// Open streams of the right class only: the read buffer lies beyond the
// end of the other streams' instances.
TextInputStreamInstance* inputOf(ObjectInstance* stream) {
    static ClassRecord* cls = builtInClassReady("TextInputStream");
    auto* s = reinterpret_cast<TextInputStreamInstance*>(stream);
    return s && s->file && objectIsa(stream, cls) ? s : nullptr;
}

TextOutputStreamInstance* outputOf(ObjectInstance* stream) {
    static ClassRecord* cls = builtInClassReady("TextOutputStream");
    auto* s = reinterpret_cast<TextOutputStreamInstance*>(stream);
    return s && s->file && objectIsa(stream, cls) ? s : nullptr;
}

// Reads the next block into the buffer; false when nothing came.
bool refill(TextInputStreamInstance* s) {
    uint32_t got = 0;
    if (!s->file->read(s->buffer, kTextReadBufferSize, &got)) got = 0;
    s->readPosition = 0;
    s->bufferCount = static_cast<int32_t>(got);
    return got > 0;
}

StringValue* toValue(const std::string& text) { return text.empty() ? nullptr : strMake(text.data(), static_cast<int>(text.size())); }

}  // namespace

namespace {

// Steps over the terminator at the read position; the LF of a CR LF pair may
// sit in the next block.
void skipTerminator(TextInputStreamInstance* s) {
    uint8_t terminator = s->buffer[s->readPosition++];
    if (terminator != '\r') return;
    if (s->readPosition == s->bufferCount) refill(s);
    if (s->readPosition < s->bufferCount && s->buffer[s->readPosition] == '\n') ++s->readPosition;
}

// The first CR or LF in [begin, end), or end.
const uint8_t* findTerminator(const uint8_t* begin, const uint8_t* end) {
    while (begin < end && *begin != '\r' && *begin != '\n') ++begin;
    return begin;
}

}  // namespace

StringValue* readTextLineValue(ObjectInstance* stream) {
    TextInputStreamInstance* s = inputOf(stream);
    if (!s) return nullptr;
    // Most lines end inside the buffer: make the value straight from it.
    const uint8_t* begin = s->buffer + s->readPosition;
    const uint8_t* stop = findTerminator(begin, s->buffer + s->bufferCount);
    if (stop < s->buffer + s->bufferCount) {
        int n = static_cast<int>(stop - begin);
        StringValue* line = n ? strMake(begin, n) : nullptr;
        s->readPosition = static_cast<int32_t>(stop - s->buffer);
        skipTerminator(s);
        return line;
    }
    return toValue(readTextLine(stream));
}

std::string readTextLine(ObjectInstance* stream) {
    TextInputStreamInstance* s = inputOf(stream);
    std::string line;
    if (!s) return line;
    for (;;) {
        const uint8_t* begin = s->buffer + s->readPosition;
        const uint8_t* end = s->buffer + s->bufferCount;
        const uint8_t* stop = findTerminator(begin, end);
        line.append(reinterpret_cast<const char*>(begin), stop - begin);
        s->readPosition = static_cast<int32_t>(stop - s->buffer);
        if (stop < end) {
            skipTerminator(s);
            return line;
        }
        // A refill at the end of the file brings nothing: the line is complete.
        if (!refill(s)) return line;
    }
}

std::string readTextRest(ObjectInstance* stream) {
    TextInputStreamInstance* s = inputOf(stream);
    std::string text;
    if (!s) return text;
    do {
        text.append(reinterpret_cast<const char*>(s->buffer + s->readPosition), s->bufferCount - s->readPosition);
        s->readPosition = s->bufferCount;
    } while (refill(s));
    return text;
}

bool textInputAtEnd(ObjectInstance* stream) {
    TextInputStreamInstance* s = inputOf(stream);
    return s && s->readPosition >= s->bufferCount && s->file->atEnd();
}

bool writeText(ObjectInstance* stream, std::string_view text) {
    TextOutputStreamInstance* s = outputOf(stream);
    return s && s->file->write(text.data(), static_cast<uint32_t>(text.size()));
}

bool writeTextLine(ObjectInstance* stream, std::string_view text) {
    TextOutputStreamInstance* s = outputOf(stream);
    if (!s) return false;
    std::string_view delimiter = strView(s->delimiter);
    if (delimiter.empty()) delimiter = "\r\n";
    // One write, so that a line and its end reach the file together.
    size_t total = text.size() + delimiter.size();
    char small[2048];
    std::string large;
    char* line = small;
    if (total > sizeof small) {
        large.resize(total);
        line = large.data();
    }
    std::memcpy(line, text.data(), text.size());
    std::memcpy(line + text.size(), delimiter.data(), delimiter.size());
    return s->file->write(line, static_cast<uint32_t>(total));
}

}  // namespace rt

using namespace rt;

extern "C" {

StringValue* TextInputStreamReadLine(ObjectInstance* stream) { return readTextLineValue(stream); }
StringValue* TextInputStreamReadAll(ObjectInstance* stream) { return toValue(readTextRest(stream)); }
int32_t TextInputStreamEOF(ObjectInstance* stream, int32_t) { return textInputAtEnd(stream) ? 1 : 0; }
void TextInputStreamClose(ObjectInstance* stream) { closeStream(stream); }
void TextOutputStreamWrite(ObjectInstance* stream, StringValue* text) { writeText(stream, strView(text)); }
void TextOutputStreamWriteLine(ObjectInstance* stream, StringValue* text) { writeTextLine(stream, strView(text)); }
void TextOutputStreamClose(ObjectInstance* stream) { closeStream(stream); }

}  // extern "C"
