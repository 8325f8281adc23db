/*
 * Reads whole files into memory, and writes a set of files so that each is first complete under a
 * temporary name before any of them is renamed to its final path. If a write or rename fails,
 * every temporary made so far is removed and an Error naming the path is thrown. The renames
 * happen in the order the files are given.
 */
#include "file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace imagetool {

Bytes readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(path + ": cannot open: " + std::strerror(errno));
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw Error(path + ": read error");
    return bytes;
}

void writeFilesAtomically(const std::vector<PendingFile>& files) {
    std::vector<std::string> temps;
    auto discardTemps = [&temps] {
        std::error_code ignored;
        for (const auto& t : temps) std::filesystem::remove(t, ignored);
    };
    for (const auto& file : files) {
        // The temporary sits next to its target, so the later rename replaces the file within the
        // same directory.
        std::string temp = file.path + ".imagetool-tmp";
        temps.push_back(temp);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) out.write(reinterpret_cast<const char*>(file.content.data()),
                           static_cast<std::streamsize>(file.content.size()));
        // Closing before the check makes a failed flush count as a write failure, as well as a
        // failed open or write.
        out.close();
        if (!out) {
            discardTemps();
            throw Error(file.path + ": cannot write");
        }
    }
    // The renames start only after every temporary has been written and closed.
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code ec;
        std::filesystem::rename(temps[i], files[i].path, ec);
        if (ec) {
            discardTemps();
            throw Error(files[i].path + ": cannot write: " + ec.message());
        }
    }
}

}  // namespace imagetool
