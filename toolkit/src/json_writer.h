/*
 * Builds one JSON document as text: each begin, value or element call appends in call order, and a
 * stack of per-container flags decides whether a comma goes before the next item. Callers must
 * pair every beginObject or beginArray with its end call, give a key inside objects and none
 * inside arrays; the writer checks neither.
 */
#pragma once
// A small writer for one JSON document: values are appended in order, commas
// and escapes are taken care of.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace imagetool {

class JsonWriter {
public:
    // A null key writes a bare bracket, as needed for the top-level value or an array element.
    JsonWriter& beginObject(const char* key = nullptr) { return open(key, '{'); }
    JsonWriter& endObject() { return close('}'); }
    JsonWriter& beginArray(const char* key = nullptr) { return open(key, '['); }
    JsonWriter& endArray() { return close(']'); }

    JsonWriter& value(const char* key, const std::string& text) { return raw(key, quoted(text)); }
    JsonWriter& value(const char* key, const char* text) { return raw(key, quoted(text)); }
    JsonWriter& value(const char* key, bool b) { return raw(key, b ? "true" : "false"); }
    JsonWriter& value(const char* key, std::int64_t n) { return raw(key, std::to_string(n)); }
    JsonWriter& value(const char* key, std::uint32_t n) { return raw(key, std::to_string(n)); }
    JsonWriter& value(const char* key, std::int32_t n) { return raw(key, std::to_string(n)); }
    JsonWriter& value(const char* key, std::uint64_t n) { return raw(key, std::to_string(n)); }
    JsonWriter& null(const char* key) { return raw(key, "null"); }
    // Array elements.
    JsonWriter& element(const std::string& text) { return raw(nullptr, quoted(text)); }

    const std::string& text() const { return out_; }

    static std::string quoted(const std::string& text) {
        std::string q = "\"";
        for (unsigned char c : text) {
            switch (c) {
                case '"': q += "\\\""; break;
                case '\\': q += "\\\\"; break;
                case '\n': q += "\\n"; break;
                case '\r': q += "\\r"; break;
                case '\t': q += "\\t"; break;
                default:
                    if (c < 0x20 || c >= 0x7F) {
                        // Bytes outside ASCII are shown as Latin-1 code points, so the document stays valid UTF-8.
                        char escape[8];
                        std::snprintf(escape, sizeof escape, "\\u%04x", c);
                        q += escape;
                    } else {
                        q += static_cast<char>(c);
                    }
            }
        }
        return q + "\"";
    }

private:
    JsonWriter& open(const char* key, char bracket) {
        prefix(key);
        out_ += bracket;
        // A new container starts with its flag set, so its first item gets no leading comma.
        first_.push_back(true);
        return *this;
    }
    // Closing needs no prefix, so no comma ever precedes a closing bracket.
    JsonWriter& close(char bracket) {
        out_ += bracket;
        first_.pop_back();
        return *this;
    }
    JsonWriter& raw(const char* key, const std::string& text) {
        prefix(key);
        out_ += text;
        return *this;
    }
    // Example: beginObject(), value("a", 1), value("b", 2), endObject() gives {"a":1,"b":2}; at
    // top level (empty stack) no comma is considered.
    void prefix(const char* key) {
        if (!first_.empty()) {
            if (!first_.back()) out_ += ',';
            first_.back() = false;
        }
        if (key) out_ += quoted(key) + ':';
    }

    std::string out_;
    // One flag per open container: true until its first item is written.
    std::vector<bool> first_;
};

}  // namespace imagetool
