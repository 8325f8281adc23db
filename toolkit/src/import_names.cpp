#include "import_names.h"

#include <array>
#include <string_view>

namespace imagetool {

namespace {

// C library routines GCC may call on its own (block moves, builtins) that libgcc
// does not define.
constexpr std::array<std::string_view, 16> kCompilerCalledCRoutines = {
    "memcpy", "memmove", "memset", "memcmp", "memchr", "strlen", "strcmp", "strncmp",
    "strcpy", "strncpy", "strcat", "strchr", "strrchr", "abort", "abs", "labs"};

bool isPrefixedImport(std::string_view name) {
    return name.size() > 2 && name[1] == '$' &&
           (name[0] == 'X' || name[0] == 'M' || name[0] == 'W' || name[0] == 'G' || name[0] == 'S');
}

// "X$lib$routine" -> "!Xlib!routine": the "$" after the kind letter goes, the next
// one separates library (or class) from routine (or member).
std::string prefixedImportName(std::string_view name) {
    std::string result = "!";
    result += name[0];
    std::string_view rest = name.substr(2);
    std::size_t split = rest.find('$');
    if (split == std::string_view::npos) {
        result += rest;
    } else {
        result += rest.substr(0, split);
        result += '!';
        result += rest.substr(split + 1);
    }
    return result;
}

std::string_view withoutStdcallSuffix(std::string_view name) {
    std::size_t at = name.rfind('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == name.size()) return name;
    for (char c : name.substr(at + 1))
        if (c < '0' || c > '9') return name;
    return name.substr(0, at);
}

}  // namespace

std::string importNameForSymbol(const std::string& symbol) {
    std::string_view name = symbol;
    if (isPrefixedImport(name)) return prefixedImportName(name);
    if (!name.empty() && name[0] == '_') name.remove_prefix(1);
    if (isPrefixedImport(name)) return prefixedImportName(name);
    name = withoutStdcallSuffix(name);
    for (std::string_view routine : kCompilerCalledCRoutines)
        if (name == routine) return "!Xmsvcrt.dll!" + std::string(name);
    return std::string(name);
}

}  // namespace imagetool
