// imagetool: links i386 COFF objects into an application image and writes it as
// development files and/or appended to a copy of the runtime executable.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ar_archive.h"
#include "archive_selection.h"
#include "coff_object.h"
#include "file_io.h"
#include "image_linker.h"
#include "image_writer.h"
#include "link_map.h"

namespace {

using namespace imagetool;

constexpr const char* kUsage =
    "usage: imagetool [options] OBJECT... [--lib ARCHIVE]...\n"
    "  --entry NAME          entry routine (C name, default ImageMain)\n"
    "  --lib ARCHIVE         ar archive to pull still-undefined symbols from (repeatable)\n"
    "  --resource N=FILE     numbered resource for the resource block (repeatable)\n"
    "  --dev-dir DIR         write code1.dat code2.dat data1.dat data2.dat data3.dat\n"
    "  --runtime EXE --out FILE  write EXE with the image appended\n"
    "  --map FILE            write a text map of symbols and imports\n";

struct Options {
    std::string entry = "ImageMain";
    std::vector<std::string> objects;
    std::vector<std::string> libraries;
    std::map<std::uint32_t, std::string> resources;
    std::string devDir, runtime, out, map;
};

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        const bool isOption = arg.rfind("--", 0) == 0;
        if (isOption) {
            if (arg == "--help") {
                std::fputs(kUsage, stdout);
                std::exit(0);
            }
            if (auto eq = arg.find('='); eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                throw Error(arg + " needs a value");
            }
        }
        if (!isOption) o.objects.push_back(arg);
        else if (arg == "--entry") o.entry = value;
        else if (arg == "--lib") o.libraries.push_back(value);
        else if (arg == "--dev-dir") o.devDir = value;
        else if (arg == "--runtime") o.runtime = value;
        else if (arg == "--out") o.out = value;
        else if (arg == "--map") o.map = value;
        else if (arg == "--resource") {
            const auto eq = value.find('=');
            const std::string number = value.substr(0, eq);
            if (eq == std::string::npos || number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
                number.size() > 6)
                throw Error("--resource wants N=FILE, got '" + value + "'");
            const auto n = static_cast<std::uint32_t>(std::stoul(number));
            if (!o.resources.emplace(n, value.substr(eq + 1)).second)
                throw Error("resource " + number + " given twice");
        } else {
            throw Error("unknown option " + arg + " (see --help)");
        }
    }
    if (o.objects.empty()) throw Error("no object files given (see --help)");
    if (o.runtime.empty() != o.out.empty()) throw Error("--runtime and --out go together");
    if (o.devDir.empty() && o.out.empty() && o.map.empty())
        throw Error("nothing to write: give --dev-dir, --runtime/--out or --map");
    return o;
}

int run(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);

    std::vector<CoffObject> objects;
    std::vector<Library> libraries;
    for (const auto& path : options.objects) {
        Bytes bytes = readWholeFile(path);
        // An archive among the inputs is searched like --lib.
        if (isArchive(bytes)) libraries.push_back(loadLibrary(path));
        else objects.push_back(parseCoffObject(path, bytes));
    }
    for (const auto& path : options.libraries) libraries.push_back(loadLibrary(path));

    const LinkedImage image = linkImage(withLibraryMembers(std::move(objects), libraries), options.entry);

    std::map<std::uint32_t, Bytes> resources;
    for (const auto& [number, path] : options.resources) resources.emplace(number, readWholeFile(path));
    const ImageBlocks blocks = buildImageBlocks(image, resources);

    // Everything is built in memory first; nothing is written unless all of it succeeded.
    std::vector<PendingFile> files;
    if (!options.devDir.empty())
        for (auto& file : developmentFiles(options.devDir, blocks)) files.push_back(std::move(file));
    if (!options.out.empty())
        files.push_back({options.out, appendedExecutable(readWholeFile(options.runtime), blocks)});
    if (!options.map.empty()) {
        const std::string text = formatLinkMap(image);
        files.push_back({options.map, Bytes(text.begin(), text.end())});
    }
    if (!options.devDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.devDir, ec);
        if (ec) throw Error(options.devDir + ": cannot create directory: " + ec.message());
    }
    writeFilesAtomically(files);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "imagetool: %s\n", e.what());
        return 1;
    }
}
