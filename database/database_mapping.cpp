/*
 * Finds the database mapping file, reads and parses it once per process into name and connection
 * pairs, and answers which ODBC connection string a database path is sent to.
 * parseDatabaseMappings only parses text and adds its reports to the caller's list. mappings()
 * adds reading the file and writes each report to the debugger output and to stderr.
 * mappedConnection normalizes the path and tries the entries in file order, so the first match
 * wins.
 */
#include "database/database_mapping.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "database/text_values.h"

namespace rt::db {
namespace {

// Returns a copy without leading or trailing spaces, tabs, CRs or LFs; empty or all-blank input
// gives an empty string.
std::string trimmed(std::string_view s) {
    size_t from = s.find_first_not_of(" \t\r\n");
    if (from == std::string_view::npos) return {};
    size_t to = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(from, to - from + 1));
}

// A name holding a backslash, slash or colon is matched against the full path rather than the bare
// file name.
bool isPath(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

// Turns forward slashes into backslashes, so "C:/a/b.db" and "C:\a\b.db" compare equal.
std::string normalizedPath(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string mappingFile() {
    char text[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("RUNTIME_DATABASES", text, sizeof text);
    // Zero means the variable is unset; a result at least the buffer size is the size it would
    // need, so the value did not fit and the executable's path is used instead.
    if (n > 0 && n < sizeof text) return text;
    n = GetModuleFileNameA(nullptr, text, sizeof text);
    // A truncated or failed module path gives no mapping file at all.
    if (n == 0 || n >= sizeof text) return {};
    return std::string(text, n) + ".databases";
}

const std::vector<DatabaseMapping>& mappings() {
    // The lambda runs only on the first call, so later edits to the file are not seen by this
    // process.
    static const std::vector<DatabaseMapping> lines = [] {
        std::string file = mappingFile();
        std::ifstream in(file, std::ios::binary);
        // A missing or unreadable file simply maps nothing and reports nothing.
        if (file.empty() || !in) return std::vector<DatabaseMapping>();
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::string> problems;
        auto parsed = parseDatabaseMappings(text.str(), file, &problems);
        for (const auto& p : problems) {
            OutputDebugStringA((p + "\n").c_str());
            std::fprintf(stderr, "%s\n", p.c_str());
        }
        std::fflush(stderr);
        return parsed;
    }();
    return lines;
}

}  // namespace

std::vector<DatabaseMapping> parseDatabaseMappings(std::string_view text, const std::string& file,
                                                   std::vector<std::string>* problems) {
    std::vector<DatabaseMapping> out;
    int number = 0;
    // Each pass takes one line; a final line without a newline is still read, and a CR left by
    // CRLF is removed by trimmed.
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        // A "#" starts a comment only at the line's start or after a blank: in "x = odbc:DSN=a#1 #
        // note" the line is cut at " # note" and "a#1" stays.
        for (size_t hash = line.find('#'); hash != std::string_view::npos; hash = line.find('#', hash + 1))
            if (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t') {
                line = line.substr(0, hash);
                break;
            }
        if (trimmed(line).empty()) continue;
        size_t equals = line.find('=');
        // A line without "=" gets an empty name and is reported.
        std::string name = trimmed(line.substr(0, equals == std::string_view::npos ? 0 : equals));
        std::string value = equals == std::string_view::npos ? std::string() : trimmed(line.substr(equals + 1));
        const std::string scheme = "odbc:";
        // The size must exceed the scheme's, so a bare "odbc:" fails here; a blank-only remainder
        // is rejected on the next line.
        bool odbc = value.size() > scheme.size() && foldedCompare(value.substr(0, scheme.size()), scheme) == 0;
        if (name.empty() || !odbc || trimmed(value.substr(scheme.size())).empty()) {
            if (problems)
                problems->push_back(file + " line " + std::to_string(number) +
                                    ": expected NAME = odbc:CONNECTION STRING; the line is ignored");
            continue;
        }
        // Duplicate names are all kept; mappedConnection returns the first.
        out.push_back({name, trimmed(value.substr(scheme.size()))});
    }
    return out;
}

std::optional<std::string> mappedConnection(const std::string& path) {
    const auto& lines = mappings();
    if (lines.empty()) return std::nullopt;
    std::string full = normalizedPath(path);
    size_t slash = full.find_last_of('\\');
    // The last component after normalizing, e.g. "C:\App\data.db" gives "data.db".
    std::string fileName = slash == std::string::npos ? full : full.substr(slash + 1);
    for (const auto& m : lines) {
        const std::string& against = isPath(m.name) ? full : fileName;
        if (foldedCompare(normalizedPath(m.name), against) == 0) return m.connection;
    }
    return std::nullopt;
}

}  // namespace rt::db
