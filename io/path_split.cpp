/*
 * Splits and joins Windows paths as text, with the backslash as the only separator; combinePath
 * and parentPath both work on splitPath's pieces.
 */
#include "io/path_split.h"

namespace rt {

PathParts splitPath(std::string_view path) {
    PathParts parts;
    std::string_view rest = path;
    // A root starts with "\\" or with a drive letter and colon, and runs to the first backslash
    // after index 2. "C:\dir\f.txt" splits into "C:\", "dir\" and "f.txt". "C:" with no backslash
    // becomes the whole root.
    if (path.size() > 1 && (path.substr(0, 2) == "\\\\" || path[1] == ':')) {
        size_t slash = path.find('\\', 2);
        if (slash == std::string_view::npos) {
            parts.root = std::string(path);
            return parts;
        }
        parts.root = std::string(path.substr(0, slash + 1));
        rest = path.substr(slash + 1);
    }
    size_t last = rest.rfind('\\');
    if (last == std::string_view::npos) {
        parts.name = std::string(rest);
    } else {
        parts.folder = std::string(rest.substr(0, last + 1));
        parts.name = std::string(rest.substr(last + 1));
    }
    return parts;
}

std::string combinePath(std::string_view base, std::string_view relative, bool append) {
    PathParts rel = splitPath(relative);
    if (!rel.root.empty()) return std::string(relative);
    PathParts b = splitPath(base);
    // A relative folder that starts with "\" is rooted on base's drive: base "C:\a\b" with "\x\y"
    // gives "C:\x\y".
    if (!rel.folder.empty() && rel.folder[0] == '\\') return b.root + rel.folder.substr(1) + rel.name;
    // Append gives "C:\a" plus "b" as "C:\a\b"; otherwise "C:\a\f" plus "g" gives "C:\a\g".
    if (append) return std::string(base) + "\\" + std::string(relative);
    if (!rel.folder.empty()) return b.root + b.folder + rel.folder + rel.name;
    return b.root + b.folder + rel.name;
}

std::string parentPath(std::string_view path) {
    PathParts p = splitPath(path);
    // "C:\a\b" gives "C:\a", and "C:\x" falls through to give "C:".
    if (!p.folder.empty()) return p.root + p.folder.substr(0, p.folder.size() - 1);
    // A bare drive ("C:") or a relative name has no parent: give the path back.
    if (p.root.empty() || p.root.back() != '\\') return std::string(path);
    return p.root.substr(0, p.root.size() - 1);
}

}  // namespace rt
