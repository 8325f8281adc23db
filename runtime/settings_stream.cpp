/*
 * Reads the packed encoding through PackedReader, which tracks a position and keeps the first
 * error, after which every read gives zero or empty. readSettingsStream reads the settings fields
 * in their fixed order into a local copy and replaces the caller's settings only when the whole
 * stream read cleanly.
 */
#include "runtime/settings_stream.h"

namespace rt {

void PackedReader::fail(const std::string& what) {
    // Only the first failure is kept; later reads fail without overwriting it.
    if (error_.empty()) error_ = what + " at byte " + std::to_string(position_) + " of " + std::to_string(length_);
}

bool PackedReader::take(uint32_t count, const uint8_t** out) {
    // Written as a subtraction because position_ never exceeds length_, so it cannot wrap, while
    // position_ + count could.
    if (!ok() || count > length_ - position_) {
        fail("the packed data ends early");
        return false;
    }
    *out = bytes_ + position_;
    position_ += count;
    return true;
}

bool PackedReader::readBoolean() {
    const uint8_t* p;
    // Any byte other than 1 reads as false.
    return take(1, &p) && *p == 1;
}

uint32_t PackedReader::readNumber() {
    const uint8_t* p;
    if (!take(4, &p)) return 0;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

int32_t PackedReader::readInteger() {
    const uint8_t* p;
    if (!take(1, &p)) return 0;
    // Example: the single byte 0x45 gives magnitude 5 with the sign set, so -5; bytes 0x81 0x02
    // give 1 | 2 << 6 = 129.
    uint32_t magnitude = *p & 0x3F;
    const bool negative = *p & 0x40;
    bool more = *p & 0x80;
    // Bits beyond the 32nd fall away; a long run of continuation bytes is
    // still consumed so that the next value starts in the right place.
    for (unsigned shift = 6; more; shift += 7) {
        if (!take(1, &p)) return 0;
        if (shift < 32) magnitude |= uint32_t(*p & 0x7F) << shift;
        more = *p & 0x80;
    }
    if (negative && magnitude != 0x80000000u) magnitude = 0u - magnitude;
    return static_cast<int32_t>(magnitude);
}

Str PackedReader::readString() {
    int32_t length = readInteger();
    // A failed length read returns 0, so this also ends the read on error.
    if (length <= 0 || !ok()) return Str();
    const uint8_t* p;
    if (!take(static_cast<uint32_t>(length), &p)) return Str();
    return Str::adopt(strMake(p, length));
}

// A linear search of the table by script code.
int charsetForScriptCode(uint32_t scriptCode) {
    static const struct {
        uint32_t scriptCode;
        int charset;
    } kCharsets[] = {{12, 177}, {13, 128}, {14, 178}, {16, 161}, {19, 162}, {21, 136}, {24, 222}, {34, 204}};
    for (const auto& entry : kCharsets)
        if (entry.scriptCode == scriptCode) return entry.charset;
    return 1;  // DEFAULT_CHARSET
}

std::string readSettingsStream(const uint8_t* bytes, uint32_t length, RuntimeSettings& settings) {
    PackedReader in(bytes, length);
    // Filled locally so a failed read leaves the caller's settings unchanged.
    RuntimeSettings s;
    s.projectFlag = in.readBoolean();
    s.reserved = in.readNumber();
    s.scriptCode = in.readNumber();
    int32_t fileTypeCount = in.readInteger();
    // Each file type needs at least four bytes; a larger count cannot be real.
    if (fileTypeCount > 0 && static_cast<uint32_t>(fileTypeCount) > length / 4)
        return "the settings name " + std::to_string(fileTypeCount) + " file types, more than the stream holds";
    // Stops early once the reader has failed, since every later read would give empty strings.
    for (int32_t i = 0; i < fileTypeCount && in.ok(); ++i) {
        FileTypeEntry entry;
        for (Str& field : entry.fields) field = in.readString();
        s.fileTypes.push_back(std::move(entry));
    }
    int32_t messageCount = in.readInteger();
    // A zero or negative count reads no messages.
    for (int32_t i = 0; i < messageCount && in.ok(); ++i) {
        Str message = in.readString();
        if (i < kRuntimeMessageCount) s.messages.push_back(std::move(message));
    }
    s.mdiMode = in.readBoolean();
    s.title = in.readString();
    if (!in.ok()) return "the settings stream is cut short: " + in.error();
    settings = std::move(s);
    return {};
}

RuntimeSettings& runtimeSettings() {
    static RuntimeSettings settings;
    return settings;
}

}  // namespace rt
