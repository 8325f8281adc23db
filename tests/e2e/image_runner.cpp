/*
 * Helpers that the end-to-end tests share. TempFolder gives each test a per-process folder under
 * the temp directory and empties it on destruction. runImage starts an executable with that folder
 * as its working directory and with RUNTIME_MESSAGE_FILE pointing at messages.txt there, waits for
 * it to exit, then returns the exit code and that file's text. The file helpers read and write
 * whole files as bytes.
 */
#include "image_runner.h"

#include <fstream>
#include <sstream>

namespace e2e {

TempFolder::TempFolder(const std::string& name) {
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    // GetTempPathA returns a path ending in a backslash. The process id keeps separate test
    // processes from sharing a folder. If the folder already exists, CreateDirectoryA fails and
    // the existing folder is used.
    path_ = std::string(base) + "rt_e2e_" + name + "_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((path_ + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string n = found.cFileName;
            // Only files directly inside are deleted; if a subfolder is left, RemoveDirectoryA
            // below fails and the folder stays.
            if (n != "." && n != "..") DeleteFileA((path_ + "\\" + n).c_str());
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
    RemoveDirectoryA(path_.c_str());
}

// A missing or unreadable file yields an empty string, which tests compare against "" to mean
// nothing was written.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void copyDevelopmentFiles(const std::string& from, const std::string& to) {
    for (const char* name : {"code1.dat", "code2.dat", "data1.dat", "data2.dat", "data3.dat"})
        CopyFileA((from + "/" + name).c_str(), (to + "\\" + name).c_str(), FALSE);
}

RunResult runImage(const std::string& exe, const std::string& folder, DWORD timeoutMs) {
    RunResult result;
    std::string messageFile = folder + "\\messages.txt";
    // Deleting the old messages.txt keeps an earlier run's boxes out of this result.
    DeleteFileA(messageFile.c_str());
    SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", messageFile.c_str());
    // CreateProcessA may write into its command-line buffer, so it gets a mutable string rather
    // than a literal.
    std::string commandLine = "\"" + exe + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process))
        return result;
    result.processId = process.dwProcessId;
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_TIMEOUT) {
        result.timedOut = true;
        // A process that was killed reports exit code 99, and timedOut is set.
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 5000);
    }
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", nullptr);
    result.messages = readFile(messageFile);
    return result;
}

}  // namespace e2e
