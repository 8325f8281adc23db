// imagetool: links i386 COFF objects into an application image and writes it as
// development files and/or appended to a copy of the runtime executable; with
// `inspect` and `rehost` it reads an existing application instead.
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
#include "inspection.h"
#include "link_map.h"
#include "rehost.h"

namespace {

using namespace imagetool;

// Printed by parseOptions on --help, which then exits with status 0.
constexpr const char* kUsage =
    "usage: imagetool [options] OBJECT... [--lib ARCHIVE]...\n"
    "  --entry NAME          entry routine (C name, default ImageMain)\n"
    "  --lib ARCHIVE         ar archive to pull still-undefined symbols from (repeatable)\n"
    "  --resource N=FILE     numbered resource for the resource block (repeatable)\n"
    "  --dev-dir DIR         write code1.dat code2.dat data1.dat data2.dat data3.dat\n"
    "  --runtime EXE --out FILE  write EXE with the image appended\n"
    "  --map FILE            write a text map of symbols and imports\n"
    "\n"
    "       imagetool inspect APP.exe|FOLDER [--json]\n"
    "  what an application is made of, and whether this runtime can run it\n"
    "       imagetool inspect --offset 0x1C APP.exe|FOLDER\n"
    "  what lies at an image code offset (as a crash message names it): the\n"
    "  routine the image's tables name that holds it, and the last call before it\n"
    "       imagetool rehost OLD.exe|FOLDER [--runtime EXE --out FILE] [--dev-dir DIR]\n"
    "  the application moved behind a copy of EXE (keeping its icon group and\n"
    "  version information), or written as development files\n";

// Link-mode settings; resources are keyed by number, so duplicates are caught and files are read
// in ascending number order.
struct Options {
    std::string entry = "ImageMain";
    std::vector<std::string> objects;
    std::vector<std::string> libraries;
    std::map<std::uint32_t, std::string> resources;
    std::string devDir, runtime, out, map;
};

// Every argument starting with "--" takes a value, after '=' or as the next argument, so
// "--entry=Main" and "--entry Main" are equal; any other argument is an object path.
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
            // Splits at the first '=', so "--resource=3=a.bin" gives option "--resource" and value
            // "3=a.bin".
            if (auto eq = arg.find('='); eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            } else if (i + 1 < argc) {
                // The next argument is taken as the value even if it starts with "--".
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
            // With no '=', substr(0, npos) is the whole value and the npos test below rejects it.
            const auto eq = value.find('=');
            const std::string number = value.substr(0, eq);
            // At most six digits keeps stoul's result well inside 32 bits; e.g. "12=icon.bin"
            // gives resource 12 from icon.bin.
            if (eq == std::string::npos || number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
                number.size() > 6)
                throw Error("--resource wants N=FILE, got '" + value + "'");
            const auto n = static_cast<std::uint32_t>(std::stoul(number));
            // emplace refuses an existing number, so the same N given twice is an error rather
            // than an overwrite.
            if (!o.resources.emplace(n, value.substr(eq + 1)).second)
                throw Error("resource " + number + " given twice");
        } else {
            throw Error("unknown option " + arg + " (see --help)");
        }
    }
    // Checked after the whole loop, so option order does not matter.
    if (o.objects.empty()) throw Error("no object files given (see --help)");
    if (o.runtime.empty() != o.out.empty()) throw Error("--runtime and --out go together");
    if (o.devDir.empty() && o.out.empty() && o.map.empty())
        throw Error("nothing to write: give --dev-dir, --runtime/--out or --map");
    return o;
}

// Options of inspect and rehost: one application path and NAME VALUE pairs.
struct ExistingOptions {
    std::string application, runtime, out, devDir, offset;
    bool json = false;
};

// Starts at argv[2] to skip the subcommand; --json and --offset are accepted only for inspect,
// --runtime, --out and --dev-dir only for rehost, and a second bare path is rejected.
ExistingOptions parseExistingOptions(int argc, char** argv, bool rehost) {
    ExistingOptions o;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json" && !rehost) {
            o.json = true;
        } else if (arg == "--offset" && !rehost) {
            if (i + 1 >= argc) throw Error("--offset needs a value");
            o.offset = argv[++i];
        } else if (rehost && (arg == "--runtime" || arg == "--out" || arg == "--dev-dir")) {
            if (i + 1 >= argc) throw Error(arg + " needs a value");
            (arg == "--runtime" ? o.runtime : arg == "--out" ? o.out : o.devDir) = argv[++i];
        } else if (arg.rfind("--", 0) == 0 || !o.application.empty()) {
            throw Error("unexpected argument " + arg + " (see --help)");
        } else {
            o.application = arg;
        }
    }
    // argv[1] is the subcommand here, "inspect" or "rehost".
    if (o.application.empty()) throw Error(std::string(argv[1]) + " needs an application executable or folder");
    if (rehost) {
        if (o.runtime.empty() != o.out.empty()) throw Error("--runtime and --out go together");
        if (o.out.empty() && o.devDir.empty()) throw Error("nothing to write: give --runtime/--out or --dev-dir");
    }
    return o;
}

int runInspect(int argc, char** argv) {
    const ExistingOptions o = parseExistingOptions(argc, argv, false);
    // Offset mode prints text only; strtoull with base 0 accepts 0x hex, a leading-0 octal form or
    // decimal.
    if (!o.offset.empty()) {
        if (o.json) throw Error("--offset prints text, not --json");
        char* end = nullptr;
        const unsigned long long offset = std::strtoull(o.offset.c_str(), &end, 0);
        // end at the start means no digits, a non-zero *end means trailing text, and values above
        // 32 bits are refused.
        if (end == o.offset.c_str() || *end != 0 || offset > 0xFFFFFFFFull)
            throw Error("--offset needs a number such as 0x1C, not " + o.offset);
        // Outside the try below, so a failure here always reaches main as a plain text error.
        std::fputs(describeCodeOffset(inspectApplication(o.application), std::uint32_t(offset)).c_str(), stdout);
        return 0;
    }
    // With --json a failure still prints one JSON document on stdout and returns 1; without it the
    // exception goes on to main.
    try {
        const Inspection inspection = inspectApplication(o.application);
        std::fputs((o.json ? formatInspectionJson(inspection) : formatInspectionText(inspection)).c_str(), stdout);
        return 0;
    } catch (const std::exception& e) {
        if (!o.json) throw;
        std::fputs(formatFailureJson(o.application, e.what()).c_str(), stdout);
        return 1;
    }
}

// Reads the application, checks its image, builds every output in memory, then writes them
// together.
int runRehost(int argc, char** argv) {
    const ExistingOptions o = parseExistingOptions(argc, argv, true);
    const ApplicationSource app = readApplication(o.application);
    // A damaged image would not run behind any runtime: refuse it here.
    try {
        // The analysis result is discarded; it only serves as a validity check, and its error is
        // prefixed with the application path.
        analyseImage(app.blocks);
    } catch (const Error& e) {
        throw Error(o.application + ": " + e.what());
    }
    std::vector<PendingFile> files;
    if (!o.devDir.empty()) {
        ImageBlocks blocks = app.blocks;
        for (auto& file : developmentFiles(o.devDir, blocks)) {
            // Without a resource block there is no "data3.dat" to write.
            if (blocks.resourceBlock.empty() && file.path.size() >= 9 &&
                file.path.compare(file.path.size() - 9, 9, "data3.dat") == 0)
                continue;
            files.push_back(std::move(file));
        }
    }
    std::vector<std::string> kept;
    if (!o.out.empty()) {
        // A development folder has no old executable, so an empty buffer is passed instead.
        const Bytes old = app.developmentFolder ? Bytes() : readWholeFile(o.application);
        RehostResult result = rehostedExecutable(readWholeFile(o.runtime), app, old);
        // Names of what the rehost kept, reported only after writing succeeds.
        kept = result.kept;
        files.push_back({o.out, std::move(result.executable)});
    }
    // The directory is created only after every output has been built, so a failure above leaves
    // the disk untouched.
    if (!o.devDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.devDir, ec);
        if (ec) throw Error(o.devDir + ": cannot create directory: " + ec.message());
    }
    writeFilesAtomically(files);
    // One line per kept item, e.g. "kept the icon group of old.exe".
    for (const auto& what : kept) std::printf("kept the %s of %s\n", what.c_str(), o.application.c_str());
    return 0;
}

// The subcommand in argv[1] selects inspect or rehost; any other first argument means link mode.
int run(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "inspect") return runInspect(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "rehost") return runRehost(argc, argv);
    const Options options = parseOptions(argc, argv);

    std::vector<CoffObject> objects;
    std::vector<Library> libraries;
    for (const auto& path : options.objects) {
        Bytes bytes = readWholeFile(path);
        // An archive among the inputs is searched like --lib.
        if (isArchive(bytes)) libraries.push_back(loadLibrary(path));
        else objects.push_back(parseCoffObject(path, bytes));
    }
    // Archives from --lib come after the archives among the inputs.
    for (const auto& path : options.libraries) libraries.push_back(loadLibrary(path));

    const LinkedImage image = linkImage(withLibraryMembers(std::move(objects), libraries), options.entry);

    std::map<std::uint32_t, Bytes> resources;
    // std::map iteration reads resource files in ascending number order.
    for (const auto& [number, path] : options.resources) resources.emplace(number, readWholeFile(path));
    const ImageBlocks blocks = buildImageBlocks(image, resources);

    // Everything is built in memory first; nothing is written unless all of it succeeded.
    std::vector<PendingFile> files;
    // All outputs are collected here first; writing happens only once every one has been built.
    if (!options.devDir.empty())
        for (auto& file : developmentFiles(options.devDir, blocks)) files.push_back(std::move(file));
    if (!options.out.empty())
        files.push_back({options.out, appendedExecutable(readWholeFile(options.runtime), blocks)});
    if (!options.map.empty()) {
        const std::string text = formatLinkMap(image);
        // The map text is stored as raw bytes alongside the binary outputs.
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

// Any exception becomes a single stderr line and exit status 1.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        // One line, whatever bytes a damaged file put into the message.
        std::string line = e.what();
        // Only bytes below 0x20, such as a newline, are replaced; bytes from 0x7F up pass through
        // unchanged.
        for (char& c : line)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        std::fprintf(stderr, "imagetool: %s\n", line.c_str());
        return 1;
    }
}
