/*
 * Holds the project's file types in one process-wide list, set at start-up and read by path
 * matching and the file dialogs. forEachPart splits extension and name lists on semicolons, and
 * comparisons ignore ASCII case only. fileTypesNamed picks types by name, and dialogFilter and
 * defaultExtension turn that selection into dialog text. The returned pointers point into the
 * list, so they hold only until the next setProjectFileTypes.
 */
#include "io/project_file_types.h"

#include <algorithm>

namespace rt {
namespace {

// A function-local static is built on first use, so the list exists before any caller reaches it.
std::vector<ProjectFileType>& fileTypes() {
    static std::vector<ProjectFileType> types;
    return types;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool asciiEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

template <typename F>
void forEachPart(std::string_view list, F f) {
    // Empty parts are skipped: "a;;b;" calls f for "a" and "b" only.
    while (!list.empty()) {
        size_t semi = list.find(';');
        std::string_view part = list.substr(0, semi);
        if (!part.empty()) f(part);
        if (semi == std::string_view::npos) break;
        list.remove_prefix(semi + 1);
    }
}

}  // namespace

void setProjectFileTypes(std::vector<ProjectFileType> types) { fileTypes() = std::move(types); }
const std::vector<ProjectFileType>& projectFileTypes() { return fileTypes(); }

std::string fileTypeNameForPath(std::string_view path) {
    const ProjectFileType* best = nullptr;
    int bestScore = 0;
    for (const ProjectFileType& type : fileTypes()) {
        int score = 0;
        if (type.extensions.empty()) {
            score = 1;
        } else {
            forEachPart(type.extensions, [&](std::string_view ext) {
                // A match sets the score to 2 rather than adding, so several matching extensions
                // still score 2. For example, ".txt" matches "NOTE.TXT" because its last four
                // characters compare equal.
                if (path.size() >= ext.size() && asciiEqual(path.substr(path.size() - ext.size()), ext)) score = 2;
            });
        }
        // Using strictly greater keeps the first of several types with the same score.
        if (score > bestScore) {
            best = &type;
            bestScore = score;
        }
    }
    return best ? best->name : std::string();
}

std::vector<const ProjectFileType*> fileTypesNamed(std::string_view names) {
    std::vector<const ProjectFileType*> found;
    for (const ProjectFileType& type : fileTypes()) {
        bool named = false;
        forEachPart(names, [&](std::string_view n) { named = named || asciiEqual(n, type.name); });
        if (named) found.push_back(&type);
    }
    return found;
}

std::string dialogFilter(const std::vector<const ProjectFileType*>& types) {
    std::string filter;
    for (const ProjectFileType* type : types) {
        std::string pattern;
        forEachPart(type->extensions, [&](std::string_view ext) {
            if (!pattern.empty()) pattern += ';';
            pattern += '*';
            // Extensions written with or without a leading dot both give "*.ext"; forEachPart
            // never passes an empty part, so front() always has a character.
            if (ext.front() != '.') pattern += '.';
            pattern += ext;
        });
        if (pattern.empty()) pattern = "*.*";
        filter += type->name;
        filter += '\0';
        filter += pattern;
        filter += '\0';
    }
    // std::string keeps the embedded NULs, so this extra one and the last pattern's own NUL form
    // the closing pair.
    if (!filter.empty()) filter += '\0';
    return filter;
}

std::string defaultExtension(const std::vector<const ProjectFileType*>& types) {
    if (types.empty()) return std::string();
    std::string ext;
    forEachPart(types.front()->extensions, [&](std::string_view e) {
        // Only the first part is used, with one leading dot stripped; for ".txt;.text" the result
        // is "txt".
        if (ext.empty()) ext = std::string(e.front() == '.' ? e.substr(1) : e);
    });
    return ext;
}

}  // namespace rt
