// The database mapping: a text file that sends database files an application
// opens or creates to a database server instead. It is the file that
// RUNTIME_DATABASES names, else the executable's path with ".databases"
// appended (runtime.exe.databases for development files). One line per
// database:
//     NAME = odbc:CONNECTION STRING
// NAME is the file's name as the application opens it, compared without
// regard to case, or a full path; "#" at a line's start or after a blank
// starts a comment. A malformed line is reported once, with its number, and
// ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::db {

struct DatabaseMapping {
    std::string name;        // a file name, or a full path when it holds a folder separator
    std::string connection;  // the ODBC connection string
};

// The lines of a mapping file's text; each malformed line adds a report
// ("FILE line N: ...") to *problems.
std::vector<DatabaseMapping> parseDatabaseMappings(std::string_view text, const std::string& file,
                                                   std::vector<std::string>* problems);

// The connection string the mapping gives the database file at path, if any.
// The mapping is read once per process.
std::optional<std::string> mappedConnection(const std::string& path);

}  // namespace rt::db
