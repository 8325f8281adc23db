/*
 * Splits a Unix ar archive into named members, dropping the symbol-index members. parseArchive
 * walks 60-byte headers after the 8-byte magic, reading each 16-byte name and 10-byte decimal
 * size. A GNU "//" member fills the long-name table that later "/N" names index, so it must come
 * before them. BSD "#1/N" names sit at the front of the member data and are cut off before the
 * member is kept.
 */
#include "ar_archive.h"

#include <cctype>
#include <cstring>

namespace imagetool {

namespace {

constexpr char kMagic[] = "!<arch>\n";
constexpr std::size_t kMagicSize = 8;
constexpr std::size_t kHeaderSize = 60;

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Fields are space-padded decimal text; a blank field or any non-digit is rejected as a corrupt
// header.
std::size_t decimalField(ByteView b, std::size_t at, std::size_t width, const std::string& what) {
    std::string text = trimRight(std::string(reinterpret_cast<const char*>(b.data() + at), width));
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        throw Error(what + ": corrupt archive member header");
    return std::stoull(text);
}

}  // namespace

bool isArchive(ByteView bytes) {
    return bytes.size() >= kMagicSize && std::memcmp(bytes.data(), kMagic, kMagicSize) == 0;
}

std::vector<ArchiveMember> parseArchive(const std::string& archiveName, ByteView b) {
    if (!isArchive(b)) throw Error(archiveName + ": not an ar archive");
    std::vector<ArchiveMember> members;
    std::string longNames;
    std::size_t at = kMagicSize;
    // Trailing bytes too short for a whole header are ignored.
    while (at + kHeaderSize <= b.size()) {
        std::string rawName = trimRight(std::string(reinterpret_cast<const char*>(b.data() + at), 16));
        // The size field is the 10 bytes at offset 48 of the header.
        std::size_t size = decimalField(b, at + 48, 10, archiveName);
        std::size_t dataAt = at + kHeaderSize;
        requireRange(b, dataAt, size, archiveName);
        ByteView data = b.subspan(dataAt, size);
        // E.g. a 5-byte member whose data starts at 68 puts the next header at 74.
        at = dataAt + size + (size & 1);  // members are 2-byte aligned

        if (rawName == "/" || rawName == "/SYM64/" || rawName == "__.SYMDEF" || rawName == "__.SYMDEF SORTED")
            continue;
        if (rawName == "//") {
            longNames.assign(reinterpret_cast<const char*>(data.data()), data.size());
            continue;
        }
        std::string name;
        // "/123" means the name starts at offset 123 of the "//" table.
        if (rawName.size() > 1 && rawName[0] == '/' && std::isdigit(static_cast<unsigned char>(rawName[1]))) {
            std::size_t offset = std::stoull(rawName.substr(1));
            if (offset >= longNames.size()) throw Error(archiveName + ": bad long member name");
            // GNU long names end with "/" or a newline; without either the rest of the table is
            // taken.
            std::size_t end = longNames.find_first_of("/\n", offset);
            name = longNames.substr(offset, end == std::string::npos ? std::string::npos : end - offset);
        } else if (rawName.rfind("#1/", 0) == 0) {
            // "#1/20" means the first 20 data bytes are the name and the member's contents follow
            // them.
            std::size_t nameLength = std::stoull(rawName.substr(3));
            if (nameLength > data.size()) throw Error(archiveName + ": bad BSD member name");
            name = boundedString(data.data(), nameLength);
            data = data.subspan(nameLength);
        } else {
            name = rawName;
            // GNU short names end with "/", so "foo.o/" becomes "foo.o".
            if (!name.empty() && name.back() == '/') name.pop_back();
        }
        // A BSD-style long name can also spell a symbol index, so the resolved name is tested
        // again.
        if (name == "__.SYMDEF" || name == "__.SYMDEF SORTED") continue;
        members.push_back({name, Bytes(data.begin(), data.end())});
    }
    return members;
}

}  // namespace imagetool
