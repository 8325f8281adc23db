// Windows paths as folder items see them: a root ("C:\", "\\server\"), a
// folder part ending in "\" and a name; and the combination of a base path
// with a relative one. Plain text work, no file-system calls.
#pragma once

#include <string>
#include <string_view>

namespace rt {

struct PathParts {
    std::string root;    // "C:\", "\\server\", or empty
    std::string folder;  // "dir\sub\" (ends with "\"), or empty
    std::string name;    // what follows the last "\"
};

PathParts splitPath(std::string_view path);

// Joins relative onto base. With append, a relative path without a root is
// added below base; without it, the relative name replaces base's name.
std::string combinePath(std::string_view base, std::string_view relative, bool append);

// The parent folder's path: root + folder part without its trailing "\", or
// the root without its last character when there is no folder part. A path
// without a parent (a bare drive such as "C:") is given back unchanged.
std::string parentPath(std::string_view path);

}  // namespace rt
