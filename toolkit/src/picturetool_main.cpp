// picturetool: turns a BMP file into compiled picture data.
//
//   picturetool item SYMBOL INPUT.bmp OUTPUT.c [VALUE] [--depth 16|32]
//       a C source defining the picture's project item (kind 1)
//   picturetool data INPUT.bmp OUTPUT.bin [--depth 16|32]
//       the compiled picture data alone (for a numbered resource)
#include <cstdio>
#include <string>
#include <vector>

#include "bmp_picture.h"
#include "error.h"
#include "file_io.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: picturetool item SYMBOL INPUT.bmp OUTPUT.c [VALUE] [--depth 16|32]\n"
                 "       picturetool data INPUT.bmp OUTPUT.bin [--depth 16|32]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int depth = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--depth") continue;
        if (i + 1 >= args.size()) return usage();
        depth = std::atoi(args[i + 1].c_str());
        args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
        break;
    }
    bool item = !args.empty() && args[0] == "item" && (args.size() == 4 || args.size() == 5);
    bool data = !args.empty() && args[0] == "data" && args.size() == 3;
    if (!item && !data) return usage();
    const std::string& input = item ? args[2] : args[1];
    try {
        imagetool::CompiledPicture picture = imagetool::pictureFromBmp(imagetool::readWholeFile(input), depth);
        imagetool::Bytes out;
        if (item) {
            uint32_t value = args.size() == 5 ? uint32_t(std::stoul(args[4], nullptr, 0)) : 0;
            std::string source = imagetool::pictureItemAsCSource(args[1], value, picture);
            out.assign(source.begin(), source.end());
        } else {
            out = imagetool::compiledPictureData(picture);
        }
        imagetool::writeFilesAtomically({{item ? args[3] : args[2], out}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "picturetool: %s: %s\n", input.c_str(), e.what());
        return 1;
    }
    return 0;
}
