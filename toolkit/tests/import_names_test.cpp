/*
 * Checks importNameForSymbol against a table. A leading underscore and an @N suffix are dropped.
 * Names made of kind letter X, M, W, G or S followed by $ become names starting with ! and using !
 * as separator. memcpy, memset and strlen gain an msvcrt.dll prefix, and anything else, Q$a$b
 * included, passes through.
 */
#include <gtest/gtest.h>

#include "import_names.h"

namespace imagetool {
namespace {

TEST(ImportNames, MapsUndefinedSymbolsToImportNames) {
    const struct {
        const char* symbol;
        const char* importName;
    } cases[] = {
        {"_RuntimeInit", "RuntimeInit"},
        {"_StringLeft@12", "StringLeft"},
        {"__divdi3", "_divdi3"},
        {"X$kernel32.dll$GetTickCount", "!Xkernel32.dll!GetTickCount"},
        {"_X$user32.dll$MessageBoxA", "!Xuser32.dll!MessageBoxA"},
        {"M$Button$Click", "!MButton!Click"},
        {"_M$Beep", "!MBeep"},
        {"_W$Grid$Draw", "!WGrid!Draw"},
        {"G$Grid$Rows", "!GGrid!Rows"},
        {"_S$Grid$Rows", "!SGrid!Rows"},
        {"_memcpy", "!Xmsvcrt.dll!memcpy"},
        {"_memset", "!Xmsvcrt.dll!memset"},
        {"_strlen", "!Xmsvcrt.dll!strlen"},
        {"_Xyz", "Xyz"},  // a kind letter alone does not make a plug-in symbol
        {"_Q$a$b", "Q$a$b"},
    };
    for (const auto& c : cases) EXPECT_EQ(importNameForSymbol(c.symbol), c.importName) << c.symbol;
}

}  // namespace
}  // namespace imagetool
