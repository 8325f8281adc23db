// SQL tokeniser: takes one token at a time off the front of the remaining text.
// Tokens are text: words, numbers, "'...'" literals (quotes kept, doubled
// quotes undone), bracketed names (brackets dropped) and the symbols
// ( ) , . = < > <= >= <>. The empty token means the text is used up.
#pragma once

#include <string>

namespace rt::db {

class SqlTokenizer {
public:
    explicit SqlTokenizer(std::string text) : text_(std::move(text)) {}
    std::string next();
    // Puts a token back: the remaining text becomes token, one blank, the old rest.
    void putBack(const std::string& token) {
        if (pos_ > token.size()) {
            // Written over text already taken, so the rest is not copied.
            pos_ -= token.size() + 1;
            text_.replace(pos_, token.size(), token);
            text_[pos_ + token.size()] = ' ';
            return;
        }
        std::string joined = token;
        joined += ' ';
        joined.append(text_, pos_, std::string::npos);
        text_ = std::move(joined);
        pos_ = 0;
    }
    std::string rest() const { return text_.substr(pos_); }

private:
    std::string text_;
    size_t pos_ = 0;  // the remaining text starts here
};

bool isQuoted(const std::string& token);
std::string unquote(const std::string& token);
// A name: first byte a letter or 129-255; then letters, digits, blank, '#', '_' or 129-255.
bool isIdentifier(const std::string& token);
bool isAllDigits(const std::string& token);
bool keywordIs(const std::string& token, const char* keyword);

}  // namespace rt::db
