/*
 * Splits SQL text into tokens on demand. next() skips control bytes and blanks, chooses the
 * token's form from its first character, and moves pos_ past what it took. The helper functions
 * classify the resulting strings for the parser.
 */
#include "database/sql_tokenizer.h"

#include "object/string_value.h"

namespace rt::db {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Bytes that end a bare word: blanks, control bytes and the symbol characters. '.' is among them,
// so "t.col" splits into three tokens.
bool endsWord(char c) {
    return uint8_t(c) <= 0x20 || c == '(' || c == ')' || c == ',' || c == '<' || c == '>' || c == '=' || c == '.';
}
}  // namespace

std::string SqlTokenizer::next() {
    size_t i = pos_;
    while (i < text_.size() && uint8_t(text_[i]) <= 0x20) ++i;
    if (i == text_.size()) {
        pos_ = i;
        return {};
    }
    std::string token;
    size_t end = i + 1;
    char c = text_[i];
    switch (c) {
    case '<':
        // "<" may join "=" or ">", while ">" joins only "=". So "<>" and "<=" come out whole, but
        // "=<" is two tokens.
        if (end < text_.size() && (text_[end] == '=' || text_[end] == '>')) ++end;
        token.assign(text_, i, end - i);
        break;
    case '>':
        if (end < text_.size() && text_[end] == '=') ++end;
        token.assign(text_, i, end - i);
        break;
    case '(': case ')': case ',': case '.': case '=':
        token.assign(1, c);
        break;
    case '[': {
        // The brackets are dropped and everything inside them is kept, blanks included. An
        // unclosed bracket takes the rest of the text.
        size_t close = text_.find(']', end);
        if (close == std::string::npos) {
            token.assign(text_, end, std::string::npos);
            end = text_.size();
        } else {
            token.assign(text_, end, close - end);
            end = close + 1;
        }
        break;
    }
    // Quotes stay around the literal, and a doubled quote inside becomes one, so 'it''s' yields
    // 'it's'. Without a closing quote the literal runs to the end of the text, and a quote is
    // still added.
    case '\'': {
        token = "'";
        for (;;) {
            if (end >= text_.size()) break;
            if (text_[end] == '\'') {
                if (end + 1 < text_.size() && text_[end + 1] == '\'') {
                    token += '\'';
                    end += 2;
                    continue;
                }
                ++end;
                break;
            }
            token += text_[end++];
        }
        token += '\'';
        break;
    }
    default:
        // A digit or '-' starts a run of digits and dots. "-12.5" is one token, "1e5" splits after
        // "1", and a lone "-" is a token of its own.
        if (isDigit(c) || c == '-') {
            while (end < text_.size() && (isDigit(text_[end]) || text_[end] == '.')) ++end;
        } else {
            while (end < text_.size() && !endsWord(text_[end])) ++end;
        }
        token.assign(text_, i, end - i);
    }
    pos_ = end;
    return token;
}

bool isQuoted(const std::string& token) { return token.size() >= 2 && token.front() == '\''; }

std::string unquote(const std::string& token) {
    return isQuoted(token) ? token.substr(1, token.size() - 2) : token;
}

bool isIdentifier(const std::string& token) {
    if (token.empty()) return false;
    uint8_t first = uint8_t(token[0]);
    // Bytes 129 to 255 pass as letters in every position; byte 128 does not.
    if (!isLetter(token[0]) && first < 129) return false;
    for (size_t i = 1; i < token.size(); ++i) {
        char c = token[i];
        if (!isLetter(c) && !isDigit(c) && c != ' ' && c != '#' && c != '_' && uint8_t(c) < 129) return false;
    }
    return true;
}

bool isAllDigits(const std::string& token) {
    if (token.empty()) return false;
    for (char c : token)
        if (!isDigit(c)) return false;
    return true;
}

bool keywordIs(const std::string& token, const char* keyword) { return nameEqual(token, keyword); }

}  // namespace rt::db
