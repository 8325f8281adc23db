#include "database/sql_tokenizer.h"

#include "object/string_value.h"

namespace rt::db {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool endsWord(char c) {
    return uint8_t(c) <= 0x20 || c == '(' || c == ')' || c == ',' || c == '<' || c == '>' || c == '=' || c == '.';
}
}  // namespace

std::string SqlTokenizer::next() {
    size_t i = 0;
    while (i < rest_.size() && uint8_t(rest_[i]) <= 0x20) ++i;
    if (i == rest_.size()) {
        rest_.clear();
        return {};
    }
    std::string token;
    size_t end = i + 1;
    char c = rest_[i];
    switch (c) {
    case '<':
        if (end < rest_.size() && (rest_[end] == '=' || rest_[end] == '>')) ++end;
        token = rest_.substr(i, end - i);
        break;
    case '>':
        if (end < rest_.size() && rest_[end] == '=') ++end;
        token = rest_.substr(i, end - i);
        break;
    case '(': case ')': case ',': case '.': case '=':
        token = std::string(1, c);
        break;
    case '[': {
        size_t close = rest_.find(']', end);
        if (close == std::string::npos) {
            token = rest_.substr(end);
            end = rest_.size();
        } else {
            token = rest_.substr(end, close - end);
            end = close + 1;
        }
        break;
    }
    case '\'': {
        token = "'";
        for (;;) {
            if (end >= rest_.size()) break;
            if (rest_[end] == '\'') {
                if (end + 1 < rest_.size() && rest_[end + 1] == '\'') {
                    token += '\'';
                    end += 2;
                    continue;
                }
                ++end;
                break;
            }
            token += rest_[end++];
        }
        token += '\'';
        break;
    }
    default:
        if (isDigit(c) || c == '-') {
            while (end < rest_.size() && (isDigit(rest_[end]) || rest_[end] == '.')) ++end;
        } else {
            while (end < rest_.size() && !endsWord(rest_[end])) ++end;
        }
        token = rest_.substr(i, end - i);
    }
    rest_.erase(0, end);
    return token;
}

bool isQuoted(const std::string& token) { return token.size() >= 2 && token.front() == '\''; }

std::string unquote(const std::string& token) {
    return isQuoted(token) ? token.substr(1, token.size() - 2) : token;
}

bool isIdentifier(const std::string& token) {
    if (token.empty()) return false;
    uint8_t first = uint8_t(token[0]);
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
