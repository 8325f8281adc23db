// Runs the runtime on an application image in a folder of its own, as a user
// would start it, with message boxes diverted to a file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

struct RunResult {
    DWORD exitCode = 0xFFFFFFFF;
    bool timedOut = false;
    std::string messages;  // lines "CAPTION: TEXT"
    DWORD processId = 0;   // of the runtime's process, ended by now
};

// A fresh empty folder under the temp directory, removed by its destructor.
class TempFolder {
public:
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }
private:
    std::string path_;
};

RunResult runImage(const std::string& exe, const std::string& folder, DWORD timeoutMs = 30000);
std::string readFile(const std::string& path);
// The text split at line feeds (a last line without one is kept).
std::vector<std::string> lines(const std::string& text);
bool fileExists(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
void copyDevelopmentFiles(const std::string& from, const std::string& to);

}  // namespace e2e
