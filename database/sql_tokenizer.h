// SQL tokeniser: takes one token at a time off the front of the remaining text.
// Tokens are text: words, numbers, "'...'" literals (quotes kept, doubled
// quotes undone), bracketed names (brackets dropped) and the symbols
// ( ) , . = < > <= >= <>. The empty token means the text is used up.
#pragma once

#include <string>

namespace rt::db {

class SqlTokenizer {
public:
    explicit SqlTokenizer(std::string text) : rest_(std::move(text)) {}
    std::string next();
    // Puts a token back: the remaining text becomes token, one blank, the old rest.
    void putBack(const std::string& token) { rest_ = token + " " + rest_; }
    const std::string& rest() const { return rest_; }

private:
    std::string rest_;
};

bool isQuoted(const std::string& token);
std::string unquote(const std::string& token);
// A name: first byte a letter or 129-255; then letters, digits, blank, '#', '_' or 129-255.
bool isIdentifier(const std::string& token);
bool isAllDigits(const std::string& token);
bool keywordIs(const std::string& token, const char* keyword);

}  // namespace rt::db
