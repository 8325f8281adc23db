/*
 * Picks library members for a link in the classic archive-resolution style. The given objects seed
 * a set of defined and a set of referenced external names. withLibraryMembers then scans every
 * library in order, appending any member that defines a name still referenced but undefined and
 * adding that member's symbols to both sets. Passes repeat until one pulls nothing, so a member
 * pulled late can make an earlier library supply more.
 */
#include "archive_selection.h"

#include <set>

#include "ar_archive.h"
#include "file_io.h"

namespace imagetool {

namespace {

// Any section number other than undefined counts, so absolute externals also define their name.
bool definesSymbol(const CoffSymbol& sym) {
    return !sym.isAuxSlot && sym.storageClass == coff::kClassExternal && sym.section != coff::kSectionUndefined;
}

// A name can be in both sets; referenced never shrinks, which is why isWanted also checks defined.
void addSymbols(const CoffObject& obj, std::set<std::string>& defined, std::set<std::string>& referenced) {
    for (const auto& sym : obj.symbols) {
        if (sym.isAuxSlot) continue;
        if (definesSymbol(sym)) defined.insert(sym.name);
        else if (sym.isUndefinedReference()) referenced.insert(sym.name);
    }
}

}  // namespace

Library loadLibrary(const std::string& path) {
    Bytes bytes = readWholeFile(path);
    Library library{path, {}};
    for (auto& member : parseArchive(path, bytes)) {
        // Archives may carry members for other targets or plain data; only COFF counts.
        if (!looksLikeI386Coff(member.bytes)) continue;
        library.members.push_back(parseCoffObject(path + "(" + member.name + ")", member.bytes));
    }
    return library;
}

std::vector<CoffObject> withLibraryMembers(std::vector<CoffObject> objects, const std::vector<Library>& libraries) {
    std::set<std::string> defined, referenced;
    for (const auto& obj : objects) addSymbols(obj, defined, referenced);

    // One flag per member so each is appended at most once across all passes.
    std::vector<std::vector<bool>> pulled;
    for (const auto& lib : libraries) pulled.emplace_back(lib.members.size(), false);

    auto isWanted = [&](const CoffObject& member) {
        for (const auto& sym : member.symbols)
            if (definesSymbol(sym) && !defined.count(sym.name) && referenced.count(sym.name)) return true;
        return false;
    };

    // The loop ends because every pass that continues pulls at least one member and members are
    // finite.
    for (bool progress = true; progress;) {
        progress = false;
        for (std::size_t l = 0; l < libraries.size(); ++l) {
            for (std::size_t m = 0; m < libraries[l].members.size(); ++m) {
                const CoffObject& member = libraries[l].members[m];
                if (pulled[l][m] || !isWanted(member)) continue;
                pulled[l][m] = true;
                progress = true;
                addSymbols(member, defined, referenced);
                objects.push_back(member);
            }
        }
    }
    return objects;
}

}  // namespace imagetool
