/*
 * Reads a line-based text description of one window, its controls and its bindings into a
 * WindowText. It can then compile that into a length-prefixed packed byte form and print those
 * bytes as a C array. Each text line is either a keyword line (window, control, binding) or a
 * name=value property line that attaches to the most recent window or control. compileWindow
 * writes integers in a variable-length signed form and strings as a packed length followed by
 * their bytes.
 */
#include "window_description.h"

#include <cstdio>
#include <sstream>

#include "error.h"

namespace imagetool {
namespace {

// Strips spaces, tabs and carriage returns; a line of nothing else becomes empty.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Values shorter than 2 characters, or not starting with a quote, are returned unchanged. A
// backslash directly before the closing quote is kept as a literal character.
std::string unquote(const std::string& value, int line) {
    if (value.size() < 2 || value.front() != '"') return value;
    if (value.back() != '"') throw Error("line " + std::to_string(line) + ": unterminated quoted value");
    std::string out;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        char c = value[i];
        if (c == '\\' && i + 2 < value.size()) {
            // \r, \n and \t stand for those characters; any other escaped
            // character for itself (\" and \\).
            c = value[++i];
            c = c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
        out += c;
    }
    return out;
}

// Base 0 accepts a 0x prefix for hex and a leading 0 for octal. The whole word must be used and
// must fit in 32 bits, so "12abc" fails; stoll's own exceptions are reported the same way.
int32_t number(const std::string& word, int line) {
    try {
        size_t used = 0;
        long long v = std::stoll(word, &used, 0);
        if (used != word.size() || v < INT32_MIN || v > INT32_MAX) throw std::invalid_argument(word);
        return int32_t(v);
    } catch (const std::exception&) {
        throw Error("line " + std::to_string(line) + ": \"" + word + "\" is not a number");
    }
}

}  // namespace

WindowText parseWindowText(const std::string& text) {
    WindowText w;
    bool haveWindow = false;
    // Points at the list that property lines go to. It is taken again after each control's
    // push_back, since that push may move earlier controls, and a binding sets it to null so that
    // properties cannot follow one.
    std::vector<std::pair<std::string, std::string>>* properties = nullptr;
    std::istringstream in(text);
    std::string raw;
    for (int line = 1; std::getline(in, raw); ++line) {
        std::string l = trim(raw);
        if (l.empty() || l[0] == '#') continue;
        // Any '=' anywhere in the line, even inside quotes, makes it a property line.
        size_t eq = l.find('=');
        std::istringstream words(l);
        std::string keyword;
        words >> keyword;
        if (eq == std::string::npos) {
            std::vector<std::string> args;
            // Arguments are split on whitespace, so a quoted argument containing a space fails as
            // unterminated; the word "" stands for an empty string.
            for (std::string a; words >> a;) args.push_back(a == "\"\"" ? std::string() : unquote(a, line));
            if (keyword == "window") {
                if (haveWindow) throw Error("line " + std::to_string(line) + ": a second window");
                if (args.size() != 1) throw Error("line " + std::to_string(line) + ": window takes a class index");
                w.classIndex = number(args[0], line);
                haveWindow = true;
                properties = &w.properties;
            } else if (keyword == "control") {
                if (!haveWindow) throw Error("line " + std::to_string(line) + ": control before window");
                if (args.size() != 1) throw Error("line " + std::to_string(line) + ": control takes a class index");
                w.controls.push_back({number(args[0], line), {}});
                properties = &w.controls.back().properties;
            } else if (keyword == "binding") {
                // Unlike a control, a binding is accepted before the window line.
                if (args.size() < 3 || args.size() > 5)
                    throw Error("line " + std::to_string(line) + ": binding takes SRC DST BINDER [SEL [SEL]]");
                DescribedBinding b{number(args[0], line), number(args[1], line), number(args[2], line), {}, {}};
                if (args.size() > 3) b.sourceSelector = args[3];
                if (args.size() > 4) b.destinationSelector = args[4];
                w.bindings.push_back(b);
                properties = nullptr;
            } else {
                throw Error("line " + std::to_string(line) + ": unknown keyword \"" + keyword + "\"");
            }
            continue;
        }
        if (!properties) throw Error("line " + std::to_string(line) + ": a property outside a window or control");
        std::string name = trim(l.substr(0, eq));
        if (name.empty()) throw Error("line " + std::to_string(line) + ": a property without a name");
        // The value is trimmed before it is unquoted, so quotes are the only way to keep leading
        // or trailing spaces in a value.
        properties->emplace_back(name, unquote(trim(l.substr(eq + 1)), line));
    }
    if (!haveWindow) throw Error("no window in the description");
    return w;
}

// The first byte holds the low 6 bits of the magnitude, 0x40 as the sign and 0x80 as a
// continuation flag; each further byte holds 7 more bits, lowest first. For example, 100 gives
// 0xA4 0x01 and -5 gives 0x45.
void appendPackedInteger(std::vector<uint8_t>& out, int32_t value) {
    // The no-index marker 0x80000000 travels as a magnitude without sign.
    bool negative = value < 0 && value != INT32_MIN;
    // The negation is done in 64 bits, so magnitudes up to 2^31 - 1 do not overflow.
    uint32_t magnitude = negative ? uint32_t(-int64_t(value)) : uint32_t(value);
    uint8_t first = (magnitude & 0x3F) | (negative ? 0x40 : 0);
    magnitude >>= 6;
    if (magnitude) first |= 0x80;
    out.push_back(first);
    while (magnitude) {
        uint8_t b = magnitude & 0x7F;
        magnitude >>= 7;
        if (magnitude) b |= 0x80;
        out.push_back(b);
    }
}

// The string's bytes follow its packed length directly, with no terminator.
void appendPackedString(std::vector<uint8_t>& out, const std::string& text) {
    appendPackedInteger(out, int32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

std::vector<uint8_t> compileWindow(const WindowText& w) {
    std::vector<uint8_t> body;
    auto pairs = [&](const std::vector<std::pair<std::string, std::string>>& ps) {
        for (const auto& [n, v] : ps) {
            appendPackedString(body, n);
            appendPackedString(body, v);
        }
    };
    // For the window, the property count comes before the class index; for each control, the class
    // index comes first.
    appendPackedInteger(body, int32_t(w.properties.size()));
    appendPackedInteger(body, w.classIndex);
    pairs(w.properties);
    appendPackedInteger(body, int32_t(w.controls.size()));
    for (const DescribedControl& c : w.controls) {
        appendPackedInteger(body, c.classIndex);
        appendPackedInteger(body, int32_t(c.properties.size()));
        pairs(c.properties);
    }
    appendPackedInteger(body, int32_t(w.bindings.size()));
    // Each binding is written as source, an empty string, destination, an empty string, binder
    // class, then the two selectors.
    for (const DescribedBinding& b : w.bindings) {
        appendPackedInteger(body, b.source);
        appendPackedString(body, "");
        appendPackedInteger(body, b.destination);
        appendPackedString(body, "");
        appendPackedInteger(body, b.binderClass);
        appendPackedString(body, b.sourceSelector);
        appendPackedString(body, b.destinationSelector);
    }
    std::vector<uint8_t> out;
    uint32_t n = uint32_t(body.size());
    // The 32-bit little-endian prefix counts only the body bytes.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(n >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Writes the bytes as decimal values, 16 per row, in an array aligned to 4 bytes with a GCC-style
// attribute.
std::string windowAsCSource(const std::string& symbol, const std::vector<uint8_t>& bytes) {
    std::string s = "/* Generated window description. */\n__attribute__((aligned(4))) unsigned char " + symbol +
                    "[" + std::to_string(bytes.size()) + "] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) s += "\n   ";
        char buf[8];
        std::snprintf(buf, sizeof buf, " %u,", bytes[i]);
        s += buf;
    }
    s += "\n};\n";
    return s;
}

}  // namespace imagetool
