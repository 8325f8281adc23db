// The packed encoding shared by the settings stream, menu descriptions and
// compiled window descriptions, and the settings item read with it.
//
//   boolean    one byte, 1 is true
//   number     four bytes, big-endian
//   integer    first byte: bits 0-5 the low six bits, bit 6 the sign, bit 7
//              "more follows"; each further byte adds seven bits (bits 0-6)
//              above those read so far and has its own bit 7. The magnitude is
//              negated when the sign is set, except 0x80000000, kept as it is.
//   string     an integer length L, then L bytes; L <= 0 is the empty string.
//
// Reading past the end of the bytes is an error, not a guess: the reader
// remembers the first one and gives zeros from then on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "object/runtime_messages.h"
#include "object/string_value.h"

namespace rt {

class PackedReader {
public:
    PackedReader(const uint8_t* bytes, uint32_t length) : bytes_(bytes), length_(length) {}

    bool readBoolean();
    uint32_t readNumber();  // big-endian 32 bits
    int32_t readInteger();
    Str readString();

    bool ok() const { return error_.empty(); }
    // What went wrong first, or empty.
    const std::string& error() const { return error_; }
    uint32_t position() const { return position_; }
    bool atEnd() const { return position_ >= length_; }

private:
    bool take(uint32_t count, const uint8_t** out);
    void fail(const std::string& what);

    const uint8_t* bytes_;
    uint32_t length_;
    uint32_t position_ = 0;
    std::string error_;
};

// Script code to Windows character set; unknown codes give DEFAULT_CHARSET (1).
int charsetForScriptCode(uint32_t scriptCode);



struct FileTypeEntry {
    Str fields[4];  // kept as the settings give them, for folder items
};

struct RuntimeSettings {
    bool projectFlag = false;  // read by the text-font properties of controls
    uint32_t reserved = 0;
    uint32_t scriptCode = 0;
    std::vector<FileTypeEntry> fileTypes;
    std::vector<Str> messages;  // at most kRuntimeMessageCount
    bool mdiMode = false;
    Str title;
};

// Reads a whole settings stream. Messages beyond the twelfth are read and
// dropped. Returns empty on success, else what is wrong with the stream.
std::string readSettingsStream(const uint8_t* bytes, uint32_t length, RuntimeSettings& settings);

// The settings of the running application (empty until RuntimeInit reads them).
RuntimeSettings& runtimeSettings();

}  // namespace rt
