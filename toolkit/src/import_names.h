#pragma once
#include <string>

namespace imagetool {

// Maps the COFF name of a symbol left undefined after linking to the name an
// import record binds it by:
//   [_]X$lib$routine          -> !Xlib!routine     (DLL routine; an asm label)
//   [_]M$class$member, M$name -> !Mclass!member, !Mname  (also W, G, S)
//   _memcpy and friends       -> !Xmsvcrt.dll!memcpy (called by the compiler itself)
//   _Name, _Name@N            -> Name               (runtime entry point)
std::string importNameForSymbol(const std::string& symbol);

constexpr std::size_t kMaxImportNameLength = 255;

}  // namespace imagetool
