// Encoding numbers to Windows code pages.
#include <windows.h>

#include "library/text_encoding.h"

namespace rt {
namespace {

// One row of the table that codePageForEncoding scans in order.
struct BaseCodePage {
    int32_t base;
    uint32_t codePage;
};

// Several bases share a code page; for example, 1056 and 2561 both give 932. The pseudo code pages
// appear here under their bases 2080 and 2336.
constexpr BaseCodePage kBaseCodePages[] = {
    {0, 10000},    {1, 10001},    {6, 10006},    {7, 10007},    {35, 10081},   {37, 10079},   {518, 708},
    {1024, 437},   {1029, 737},   {1030, 775},   {1040, 850},   {1041, 851},   {1042, 852},   {1043, 855},
    {1044, 857},   {1045, 860},   {1046, 861},   {1047, 862},   {1048, 863},   {1049, 864},   {1050, 865},
    {1051, 866},   {1052, 869},   {1053, 874},   {1056, 932},   {1057, 936},   {1058, 949},   {1059, 950},
    {1280, 1252},  {1281, 1250},  {1282, 1251},  {1283, 1253},  {1284, 1254},  {1285, 1255},  {1286, 1256},
    {1287, 1257},  {1288, 1258},  {1296, 1361},  {1536, 1252},  {1585, 936},   {2080, 900001}, {2336, 900000},
    {2561, 932},   {3073, 37},    {3074, 37},
};

bool isJapanese(uint32_t codePage) {
    return codePage == kShiftJisCodePage || codePage == kEucJpCodePage || codePage == kIso2022JpCodePage;
}

}  // namespace

uint32_t codePageForEncoding(int32_t base, int32_t format) {
    // For these three bases only the format chooses the code page, and any other format gives
    // kNoCodePage.
    if (base == 256 || base == 257 || base == 259) {
        switch (format) {
            case 0: return kUtf16CodePage;
            case 1: return 65000;  // UTF-7
            case 2: return 65001;  // UTF-8
            default: return kNoCodePage;
        }
    }
    // A linear scan in which the first equal base wins. The variant is never read, and a base
    // missing from the table gives kNoCodePage.
    for (const auto& entry : kBaseCodePages)
        if (entry.base == base) return entry.codePage;
    return kNoCodePage;
}

bool isUsableCodePage(uint32_t codePage) {
    if (codePage == kNoCodePage) return false;
    // UTF-16 is no multibyte code page for Windows; the converter handles it itself.
    if (codePage == kEucJpCodePage || codePage == kIso2022JpCodePage || codePage == kUtf16CodePage) return true;
    return IsValidCodePage(codePage) != FALSE;
}

bool canConvertBetween(uint32_t source, uint32_t destination) {
    if (source == kNoCodePage || destination == kNoCodePage) return false;
    // Equal code pages need no converter because convertText then copies the text, so even a code
    // page Windows does not know passes here.
    if (source == destination) return true;
    // Shift-JIS, EUC-JP and ISO-2022-JP convert among themselves by the byte algorithms alone, so
    // Windows is not asked about them.
    if (isJapanese(source) && isJapanese(destination)) return true;
    return isUsableCodePage(source) && isUsableCodePage(destination);
}

}  // namespace rt
