// windowtool: compiles the text form of a window description into a C source
// that defines the packed description as initialised data.
//
//   windowtool SYMBOL INPUT.txt OUTPUT.c
#include <cstdio>
#include <string>

#include "error.h"
#include "file_io.h"
#include "window_description.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: windowtool SYMBOL INPUT OUTPUT.c\n");
        return 2;
    }
    try {
        imagetool::Bytes in = imagetool::readWholeFile(argv[2]);
        std::string text(in.begin(), in.end());
        std::string source = imagetool::windowAsCSource(
            argv[1], imagetool::compileWindow(imagetool::parseWindowText(text)));
        imagetool::writeFilesAtomically({{argv[3], imagetool::Bytes(source.begin(), source.end())}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "windowtool: %s: %s\n", argv[2], e.what());
        return 1;
    }
    return 0;
}
