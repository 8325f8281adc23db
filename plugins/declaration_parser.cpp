/*
 * Parses a plug-in method declaration such as "Foo(ByRef x As Integer) As Boolean" into a name,
 * parameter records and a result type. Tokenizer reads the text once, matching words
 * case-insensitively against kKeywords and stopping at a comment. parseDeclaration consumes its
 * tokens in order, and typeOf resolves each type either to a built-in descriptor or through the
 * caller's findClass. Errors return a result code and leave out untouched, and
 * declarationDiagnostic turns a code into message text.
 */
#include "plugins/declaration_parser.h"

#include <array>
#include <cstring>

#include "object/type_descriptors.h"

namespace rt::plugins {
namespace {

// Lookups scan the table in order, and the first case-insensitive match wins.
constexpr std::array<std::string_view, 57> kKeywords = {
    "If",     "Sub",   "Function", "Until",  "As",    "Integer", "End",   "Mod",     "Dim",    "Then",
    "Else",   "While", "Wend",     "String", "Raise", "For",     "Exception", "Array", "Of",   "Not",
    "Single", "Double", "GoTo",    "And",    "Or",    "Nil",     "Rem",   "Next",    "ElseIf", "To",
    "True",   "False", "ByRef",    "Boolean", "New",  "Select",  "Case",  "Return",  "Self",   "Do",
    "Loop",   "Exit",  "Redim",    "downto", "step",  "color",   "isa",   "me",      "#pragma", "#bad",
    "ByVal",  "Var",   "Const",    "#if",    "#else", "#endif",  "Declare"};

bool asciiEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only a–z are folded, so "integer" equals "INTEGER" while other bytes must match exactly.
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The keyword as spelled in the table ("Var" and "Const" read as "ByRef" and
// "ByVal"), or empty for a word that is not one.
std::string_view keywordOf(std::string_view word) {
    for (std::string_view k : kKeywords)
        if (asciiEqual(k, word)) {
            // The mapping lets the parser test only ByRef and ByVal, so "var" reads as "ByRef".
            if (k == "Var") return "ByRef";
            if (k == "Const") return "ByVal";
            return k;
        }
    return {};
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Other covers numbers, quoted strings, '#' words not in the table, and any single character that
// is not a parenthesis or comma.
enum class TokenKind { Name, Keyword, Punctuation, Other, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;     // as written
    std::string_view keyword;  // table spelling for keywords
    // parseDeclaration uses end to cut parameterText just after a type token.
    size_t end = 0;            // offset just past the token
};

class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    Token next() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
        Token t;
        if (at_ >= text_.size()) { t.end = at_; return t; }
        const size_t start = at_;
        char c = text_[at_];
        // A ' or // comment ends the text: the position jumps to the end and an End token is
        // returned.
        if (c == '\'' || (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/')) {
            at_ = text_.size();
            t.end = at_;
            return t;
        }
        if (isLetter(c) || c == '_' || c == '~' || c == '#') {
            ++at_;
            while (at_ < text_.size() && (isLetter(text_[at_]) || isDigit(text_[at_]) || text_[at_] == '_')) ++at_;
            t.text = text_.substr(start, at_ - start);
            t.keyword = keywordOf(t.text);
            // Rem behaves like the other comment forms and yields End.
            if (t.keyword == "Rem") {  // a comment to the end
                at_ = text_.size();
                t = Token{};
                t.end = at_;
                return t;
            }
            // A '#' word that is not a keyword becomes Other, so it can never be a parameter or
            // method name.
            t.kind = !t.keyword.empty() ? TokenKind::Keyword : (c == '#' ? TokenKind::Other : TokenKind::Name);
        } else if (isDigit(c) || c == '.') {
            ++at_;
            while (at_ < text_.size() && (isLetter(text_[at_]) || isDigit(text_[at_]) || text_[at_] == '.')) ++at_;
            t.kind = TokenKind::Other;
        } else if (c == '"') {
            ++at_;
            while (at_ < text_.size() && text_[at_] != '"') ++at_;
            // An unterminated string runs to the end of the text.
            if (at_ < text_.size()) ++at_;
            t.kind = TokenKind::Other;
        } else {
            ++at_;
            t.kind = (c == '(' || c == ')' || c == ',') ? TokenKind::Punctuation : TokenKind::Other;
        }
        if (t.text.empty()) t.text = text_.substr(start, at_ - start);
        t.end = at_;
        return t;
    }

private:
    std::string_view text_;
    size_t at_ = 0;
};

// Punctuation tokens are always one character, so text[0] exists.
bool isPunctuation(const Token& t, char c) { return t.kind == TokenKind::Punctuation && t.text[0] == c; }
bool isKeyword(const Token& t, std::string_view k) { return t.kind == TokenKind::Keyword && t.keyword == k; }

// A type token: one of the type keywords, or a name that finds a class.
const void* typeOf(const Token& t, ClassByName findClass) {
    if (t.kind == TokenKind::Keyword) {
        if (t.keyword == "Integer") return &kIntegerType;
        if (t.keyword == "Boolean") return &kBooleanType;
        if (t.keyword == "color") return &kColorType;
        if (t.keyword == "String") return &kStringType;
        if (t.keyword == "Double") return &kDoubleType;
        if (t.keyword == "Single") return &kSingleType;
        return nullptr;
    }
    if (t.kind == TokenKind::Name && findClass) return findClass(t.text);
    return nullptr;
}

}  // namespace

bool isDeclarationKeyword(std::string_view word) {
    for (std::string_view k : kKeywords)
        if (asciiEqual(k, word)) return true;
    return false;
}

// The parse works on a local result, so out changes only on success.
DeclarationResult parseDeclaration(std::string_view text, ClassByName findClass, ParsedDeclaration& out) {
    ParsedDeclaration result;
    Tokenizer tokens(text);
    Token t = tokens.next();
    // The first token must be a Name, so a keyword cannot name a method.
    if (t.kind != TokenKind::Name) return DeclarationResult::BadFormat;
    result.name = std::string(t.text);
    t = tokens.next();
    if (isPunctuation(t, '(')) {
        t = tokens.next();
        if (!isPunctuation(t, ')')) {
            for (;;) {
                ParameterRecord parameter;
                // The whole record is zeroed, so reserved[0] stays 0 for ByVal and unmarked
                // parameters and is set to 1 only for ByRef.
                std::memset(&parameter, 0, sizeof parameter);
                if (isKeyword(t, "ByRef") || isKeyword(t, "ByVal")) {
                    if (t.keyword == "ByRef") parameter.reserved[0] = 1;
                    t = tokens.next();
                }
                if (t.kind != TokenKind::Name) return DeclarationResult::BadFormat;
                if (!isKeyword(tokens.next(), "As")) return DeclarationResult::BadFormat;
                t = tokens.next();
                parameter.type = typeOf(t, findClass);
                if (!parameter.type) return DeclarationResult::BadFormat;
                result.parameters.push_back(parameter);
                // The text runs through the latest type token, so for "F(a As Integer) As String"
                // it is "F(a As Integer".
                result.parameterText = std::string(text.substr(0, t.end));
                t = tokens.next();
                if (isPunctuation(t, ')')) break;
                if (!isPunctuation(t, ',')) return DeclarationResult::BadFormat;
                t = tokens.next();
            }
        }
        // This reads past the closing parenthesis, both for "()" and after a parameter list.
        t = tokens.next();
    }
    // No parentheses at all is allowed, as in "Foo As Integer". An unknown type after "As" gives
    // BadReturnType, and any other trailing token gives BadFormat.
    if (isKeyword(t, "As")) {
        t = tokens.next();
        result.resultType = typeOf(t, findClass);
        if (!result.resultType) return DeclarationResult::BadReturnType;
        // Keyword types keep the table spelling ("integer" becomes "Integer"), while class names
        // keep their spelling as written.
        result.resultTypeName = std::string(t.kind == TokenKind::Keyword ? t.keyword : t.text);
    } else if (t.kind != TokenKind::End) {
        return DeclarationResult::BadFormat;
    }
    out = std::move(result);
    return DeclarationResult::Valid;
}

std::string declarationDiagnostic(DeclarationResult result, std::string_view text) {
    // Every result except BadReturnType gets the format lead.
    const char* lead = result == DeclarationResult::BadReturnType ? "Invalid return type: " : "Invalid plugin method format: ";
    return lead + std::string(text);
}

}  // namespace rt::plugins
