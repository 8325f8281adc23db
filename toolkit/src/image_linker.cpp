/*
 * Links i386 COFF objects into one code segment and one data segment. run fixes the order of the
 * steps. First each section gets a role and the globals are collected and checked for clashes.
 * Then sections are laid out by role, with commons appended to data, and relocations are applied
 * object by object. Calls to undefined routines are threaded into one fix-up chain per import
 * name, and the entry offset goes into data word 0. Last, the defined symbols are listed, and the
 * site and relocation lists are sorted before the image is moved out.
 */
#include "image_linker.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <map>
#include <optional>

#include "import_names.h"

namespace imagetool {

namespace {

// Dropped and DuplicateComdat sections are never placed. Globals in a DuplicateComdat copy are
// ignored rather than reported as clashes.
enum class SectionRole { Code, Data, ReadOnlyData, Bss, Dropped, DuplicateComdat };

struct Placement {
    Segment segment = Segment::Code;
    std::uint32_t offset = 0;
};

// Code and Data targets carry a segment offset and Absolute carries a fixed value. Import carries
// only the name that its call sites will be chained under.
struct Target {
    enum class Kind { Code, Data, Absolute, Import } kind;
    std::uint32_t value = 0;  // segment offset, or the absolute value
    std::string importName;
};

// objectIndex and symbolIndex point back at the defining symbol, so its target can be computed
// after layout. Commons have no such symbol and set isCommon instead.
struct GlobalDefinition {
    Target target;  // filled in once sections are laid out
    std::string objectName;
    std::size_t objectIndex = 0;
    std::uint32_t symbolIndex = 0;
    bool isCommon = false;
};

struct CommonSymbol {
    std::uint32_t size = 0;
    std::string objectName;
};

// rfind starting at position 0 can only match at the start, so this is a plain prefix test.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// C-level name for messages: the compiler's leading underscore removed.
std::string cName(const std::string& symbol) {
    return startsWith(symbol, "_") ? symbol.substr(1) : symbol;
}

bool isDroppedByName(const std::string& name) {
    return name == ".eh_frame" || name == ".rdata$zzz" || name == ".drectve" || name == ".comment" ||
           startsWith(name, ".debug") || startsWith(name, ".note") || startsWith(name, ".stab") ||
           startsWith(name, ".gnu.");
}

// The removable flags are checked before the prefixes, so a removable ".text" section is still
// dropped. An empty section with any other name is dropped, and a non-empty one such as ".tls" is
// refused.
SectionRole roleOf(const CoffObject& obj, const CoffSection& s) {
    constexpr std::uint32_t kRemovable = coff::kScnLnkRemove | coff::kScnMemDiscardable | coff::kScnLnkInfo;
    if (isDroppedByName(s.name) || (s.characteristics & kRemovable)) return SectionRole::Dropped;
    if (startsWith(s.name, ".text")) return SectionRole::Code;
    if (startsWith(s.name, ".data")) return SectionRole::Data;
    if (startsWith(s.name, ".rdata")) return SectionRole::ReadOnlyData;
    if (startsWith(s.name, ".bss")) return SectionRole::Bss;
    if (s.size == 0) return SectionRole::Dropped;
    // Constructors, TLS and the like would need start-up support an image does not have.
    throw Error(obj.name + ": section " + s.name + " cannot be placed in an image");
}

// Rounds up to a multiple: alignUp(13, 4) = 16 and alignUp(16, 4) = 16. The alignment must not be
// zero.
std::uint32_t alignUp(std::uint32_t value, std::uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Gives the largest power of two not above the size, capped at 16. Size 12 gives 8, size 40 gives
// 16, and sizes 0 and 1 give 1.
std::uint32_t commonAlignment(std::uint32_t size) {
    std::uint32_t a = 1;
    while (a < 16 && a * 2 <= size) a *= 2;
    return a;
}

class Linker {
public:
    Linker(std::vector<CoffObject> objects, std::string entryName)
        : objects_(std::move(objects)), entryName_(std::move(entryName)) {}

    LinkedImage run() {
        decideSectionRoles();
        collectGlobals();
        layOut();
        // Relocation needs every global's target, so it must come after layOut. Chains are
        // threaded only once the call sites of all objects are gathered.
        for (std::size_t o = 0; o < objects_.size(); ++o) applyRelocations(o);
        threadImportChains();
        writeEntryWord();
        listSymbols();
        std::sort(image_.dataAddressSites.begin(), image_.dataAddressSites.end());
        std::sort(image_.dataRelocations.begin(), image_.dataRelocations.end(),
                  [](const DataRelocation& a, const DataRelocation& b) { return a.offset < b.offset; });
        return std::move(image_);
    }

private:
    std::vector<CoffObject> objects_;
    std::string entryName_;
    // roles_ and placements_ are indexed [object][section number - 1], parallel to each object's
    // sections. A placement stays empty for an unplaced section.
    std::vector<std::vector<SectionRole>> roles_;
    std::vector<std::vector<std::optional<Placement>>> placements_;
    std::map<std::string, GlobalDefinition> globals_;
    std::map<std::string, std::string> globalsInDroppedSections_;  // name -> object
    std::map<std::string, CommonSymbol> commons_;
    // Holds the code offsets of the rel32 operands that name each import, gathered across all
    // objects.
    std::map<std::string, std::vector<std::uint32_t>> importSites_;
    LinkedImage image_;

    SectionRole role(std::size_t o, std::int16_t section) const { return roles_[o][section - 1]; }

    // For each non-associative COMDAT symbol, the first kept section in object and section order
    // owns it. A later copy becomes DuplicateComdat, unless that copy's selection forbids
    // duplicates, in which case it throws. Afterwards, within each object, an associative section
    // takes its associate's role when that role is Dropped or DuplicateComdat, so it is never
    // placed without it.
    void decideSectionRoles() {
        std::map<std::string, std::string> comdatOwners;  // COMDAT symbol -> object keeping it
        roles_.resize(objects_.size());
        for (std::size_t o = 0; o < objects_.size(); ++o) {
            const CoffObject& obj = objects_[o];
            for (const CoffSection& s : obj.sections) {
                SectionRole r = roleOf(obj, s);
                if (r != SectionRole::Dropped && s.isComdat() && s.comdatSelection != coff::kComdatAssociative) {
                    auto [owner, isFirst] = comdatOwners.emplace(s.comdatSymbol, obj.name);
                    if (!isFirst) {
                        if (s.comdatSelection == coff::kComdatNoDuplicates)
                            throw Error(obj.name + ": symbol '" + cName(s.comdatSymbol) + "' is also defined in " +
                                        owner->second);
                        r = SectionRole::DuplicateComdat;
                    }
                }
                roles_[o].push_back(r);
            }
            // Associative sections live and die with the section they belong to.
            for (std::size_t i = 0; i < obj.sections.size(); ++i) {
                const CoffSection& s = obj.sections[i];
                if (!s.isComdat() || s.comdatSelection != coff::kComdatAssociative) continue;
                if (s.comdatAssociate == 0 || s.comdatAssociate > obj.sections.size())
                    throw Error(obj.name + ": associative section " + s.name + " names no section");
                SectionRole owner = roles_[o][s.comdatAssociate - 1];
                if (owner == SectionRole::Dropped || owner == SectionRole::DuplicateComdat) roles_[o][i] = owner;
            }
        }
    }

    // A common keeps the largest size requested and the first object that asked for that size.
    // Undefined symbols and those below -1 are skipped. A second definition of the same name
    // throws. At the end, commons that also have a real definition are removed, so the definition
    // wins.
    void collectGlobals() {
        for (std::size_t o = 0; o < objects_.size(); ++o) {
            const CoffObject& obj = objects_[o];
            for (std::uint32_t index = 0; index < obj.symbols.size(); ++index) {
                const CoffSymbol& sym = obj.symbols[index];
                if (sym.isAuxSlot || !sym.isGlobal()) continue;
                if (sym.isCommon()) {
                    CommonSymbol& c = commons_[sym.name];
                    if (sym.value > c.size) c = {sym.value, obj.name};
                    continue;
                }
                if (sym.section == coff::kSectionUndefined || sym.section < coff::kSectionAbsolute) continue;
                if (sym.section > 0) {
                    SectionRole r = role(o, sym.section);
                    if (r == SectionRole::DuplicateComdat) continue;
                    if (r == SectionRole::Dropped) {
                        globalsInDroppedSections_.emplace(sym.name, obj.name);
                        continue;
                    }
                }
                auto [it, isNew] = globals_.emplace(sym.name, GlobalDefinition{{}, obj.name, o, index});
                if (!isNew)
                    throw Error("symbol '" + cName(sym.name) + "' is defined in both " + it->second.objectName +
                                " and " + obj.name);
            }
        }
        for (auto it = commons_.begin(); it != commons_.end();)
            it = globals_.count(it->first) ? commons_.erase(it) : std::next(it);
    }

    // Appends each section of the wanted role, objects in order and sections in order within each.
    // The segment is padded with the fill byte up to the section's alignment, and the placement
    // records the padded offset. Sections without bytes add that many zeros.
    void place(Bytes& segment, Segment which, SectionRole wanted, std::uint8_t fill) {
        for (std::size_t o = 0; o < objects_.size(); ++o) {
            for (std::size_t i = 0; i < objects_[o].sections.size(); ++i) {
                if (roles_[o][i] != wanted) continue;
                const CoffSection& s = objects_[o].sections[i];
                segment.resize(alignUp(static_cast<std::uint32_t>(segment.size()), s.alignment), fill);
                placements_[o][i] = Placement{which, static_cast<std::uint32_t>(segment.size())};
                if (s.data.empty()) segment.resize(segment.size() + s.size, 0);
                else appendBytes(segment, s.data);
            }
        }
    }

    // Code gets every code section. Data starts with the 4-byte entry word, followed by the data,
    // read-only and uninitialised sections and then the commons in name order. For example, a
    // 12-byte common after the 4-byte entry word aligns to 8 and lands at offset 8.
    void layOut() {
        placements_.resize(objects_.size());
        for (std::size_t o = 0; o < objects_.size(); ++o) placements_[o].resize(objects_[o].sections.size());
        place(image_.code, Segment::Code, SectionRole::Code, 0x90);
        image_.data.assign(4, 0);  // entry word
        place(image_.data, Segment::Data, SectionRole::Data, 0);
        place(image_.data, Segment::Data, SectionRole::ReadOnlyData, 0);
        place(image_.data, Segment::Data, SectionRole::Bss, 0);
        for (auto& [name, common] : commons_) {
            image_.data.resize(alignUp(static_cast<std::uint32_t>(image_.data.size()), commonAlignment(common.size)), 0);
            globals_[name] = {{Target::Kind::Data, static_cast<std::uint32_t>(image_.data.size()), {}},
                              common.objectName, 0, 0, true};
            image_.data.resize(image_.data.size() + common.size, 0);
        }
        // Now that sections have addresses, give every defined global its target.
        for (auto& [name, def] : globals_) {
            if (def.isCommon) continue;
            const CoffSymbol& sym = objects_[def.objectIndex].symbols[def.symbolIndex];
            // Absolute symbols keep their value, and every other symbol is mapped through its
            // section's placement.
            def.target = sym.section == coff::kSectionAbsolute ? Target{Target::Kind::Absolute, sym.value, {}}
                                                               : localTarget(def.objectIndex, sym);
        }
    }

    // The target is the section's placement plus the symbol's value. A symbol in a section with no
    // placement throws, which catches kept code that refers into a dropped or duplicate section.
    Target localTarget(std::size_t o, const CoffSymbol& sym) const {
        const auto& placement = placements_[o][sym.section - 1];
        if (!placement) {
            throw Error(objects_[o].name + ": a kept section refers to '" + sym.name + "' in discarded section " +
                        objects_[o].sectionByNumber(sym.section).name);
        }
        return {placement->segment == Segment::Code ? Target::Kind::Code : Target::Kind::Data,
                placement->offset + sym.value, {}};
    }

    // A global is looked up in this order: its collected definition, then a refusal if it lives
    // only in a dropped section, then a weak external's default. An undefined symbol finally
    // becomes an import, whose name must be 1 to kMaxImportNameLength bytes. A non-global must be
    // absolute or lie in a section of its own object.
    Target resolve(std::size_t o, std::uint32_t index, int depth = 0) const {
        const CoffObject& obj = objects_[o];
        if (index >= obj.symbols.size() || obj.symbols[index].isAuxSlot)
            throw Error(obj.name + ": relocation names a symbol that does not exist");
        const CoffSymbol& sym = obj.symbols[index];
        if (sym.isGlobal()) {
            if (auto it = globals_.find(sym.name); it != globals_.end()) return it->second.target;
            if (auto it = globalsInDroppedSections_.find(sym.name); it != globalsInDroppedSections_.end())
                throw Error(obj.name + ": '" + cName(sym.name) + "' lies in a discarded section of " + it->second);
            // Once a weak default chain is 8 deep, the symbol is treated as having no default.
            if (sym.hasWeakTag && depth < 8) return resolve(o, sym.weakTagIndex, depth + 1);
            if (sym.section != coff::kSectionUndefined)
                throw Error(obj.name + ": symbol '" + cName(sym.name) + "' cannot be resolved");
            std::string name = importNameForSymbol(sym.name);
            if (name.empty() || name.size() > kMaxImportNameLength)
                throw Error(obj.name + ": import name for '" + sym.name + "' must be 1 to 255 bytes");
            return {Target::Kind::Import, 0, name};
        }
        if (sym.section == coff::kSectionAbsolute) return {Target::Kind::Absolute, sym.value, {}};
        if (sym.section <= 0) throw Error(obj.name + ": reference to unusable symbol '" + sym.name + "'");
        return localTarget(o, sym);
    }

    // Only placed sections are relocated, and each 4-byte field must lie inside the section's own
    // bytes. In a 10-byte section, offset 6 is accepted and offset 7 is refused. The addend is the
    // value already stored in the placed field.
    void applyRelocations(std::size_t o) {
        const CoffObject& obj = objects_[o];
        for (std::size_t i = 0; i < obj.sections.size(); ++i) {
            if (!placements_[o][i]) continue;
            const CoffSection& s = obj.sections[i];
            const Placement& p = *placements_[o][i];
            for (const CoffRelocation& r : s.relocations) {
                if (s.data.empty() || r.offset > s.size || s.size - r.offset < 4)
                    throw Error(obj.name + ": relocation outside section " + s.name);
                const std::uint32_t field = p.offset + r.offset;
                const Target t = resolve(o, r.symbolIndex);
                const std::uint32_t addend = readLE32(p.segment == Segment::Code ? image_.code : image_.data, field);
                const std::string symbol = symbolForMessages(obj, r.symbolIndex, addend);
                if (p.segment == Segment::Code) relocateInCode(obj, s, r.type, field, t, symbol);
                else relocateInData(obj, s, r.type, field, t, symbol);
            }
        }
    }

    // The compiler refers to statics through their section's symbol plus an offset;
    // name the static itself where one lies at that offset.
    static std::string symbolForMessages(const CoffObject& obj, std::uint32_t index, std::uint32_t addend) {
        const CoffSymbol& sym = obj.symbols[index];
        // A section symbol is a static with value 0 whose name matches its section. For one, the
        // first other named symbol at the addend's offset is reported; failing that, the text
        // reads like ".data+16".
        const bool isSectionSymbol = sym.storageClass == coff::kClassStatic && sym.section > 0 && sym.value == 0 &&
                                     sym.name == obj.sectionByNumber(sym.section).name;
        if (!isSectionSymbol) return sym.name;
        for (const CoffSymbol& other : obj.symbols) {
            if (other.isAuxSlot || other.section != sym.section || other.value != addend || other.name == sym.name ||
                other.name.empty() || other.name[0] == '.')
                continue;
            return other.name;
        }
        return sym.name + "+" + std::to_string(addend);
    }

    // A rel32 to code stores target + addend - (field + 4). Target 0x200 with field 0x10 stores
    // 0x1EC. A rel32 to an import is only recorded, and its bytes are rewritten when chains are
    // threaded. A dir32 to data stores the data offset and records a data address site, while an
    // absolute target is stored as it is.
    void relocateInCode(const CoffObject& obj, const CoffSection& s, std::uint16_t type, std::uint32_t field,
                        const Target& t, const std::string& symbol) {
        const std::uint32_t addend = readLE32(image_.code, field);
        const std::string where = obj.name + ": ";
        using K = Target::Kind;
        if (type == coff::kRelRel32) {
            switch (t.kind) {
                case K::Code:
                    writeLE32(image_.code, field, t.value + addend - (field + 4));
                    return;
                case K::Import:
                    if (addend != 0)
                        throw Error(where + "reference to imported routine '" + cName(symbol) +
                                    "' with an offset cannot be bound (only plain calls and jumps can)");
                    // Zero ends a chain, so an operand at offset 0 could never be linked to.
                    if (field == 0) throw Error(where + "a call site at code offset 0 cannot be chained");
                    importSites_[t.importName].push_back(field);
                    return;
                case K::Data:
                    throw Error(where + "relative reference from code to data symbol '" + cName(symbol) +
                                "' cannot be expressed in an image");
                case K::Absolute:
                    throw Error(where + "relative reference to absolute symbol '" + cName(symbol) +
                                "' cannot be expressed in an image");
            }
        }
        if (type == coff::kRelDir32) {
            switch (t.kind) {
                case K::Data:
                    writeLE32(image_.code, field, t.value + addend);
                    image_.dataAddressSites.push_back(field);
                    return;
                case K::Absolute:
                    writeLE32(image_.code, field, t.value + addend);
                    return;
                case K::Code:
                    throw Error(where + "absolute address of code symbol '" + cName(symbol) +
                                "' inside code cannot be expressed in an image (store it in initialised data instead)");
                case K::Import:
                    throw Error(where + "absolute address of imported routine '" + cName(symbol) +
                                "' inside code cannot be expressed in an image (call it directly instead" +
                                (startsWith(symbol, "__imp_") ? ", and declare it without dllimport)" : ")"));
            }
        }
        throw unsupportedRelocation(obj, s, type, symbol);
    }

    // Data allows only dir32. Code and data targets are stored as segment offsets and listed as
    // data relocations with their segment. Absolute values are stored without a relocation.
    void relocateInData(const CoffObject& obj, const CoffSection& s, std::uint16_t type, std::uint32_t field,
                        const Target& t, const std::string& symbol) {
        const std::uint32_t addend = readLE32(image_.data, field);
        const std::string where = obj.name + ": ";
        using K = Target::Kind;
        if (type == coff::kRelRel32)
            throw Error(where + "relative reference in data to '" + cName(symbol) + "' cannot be expressed in an image");
        if (type != coff::kRelDir32) throw unsupportedRelocation(obj, s, type, symbol);
        switch (t.kind) {
            case K::Code:
                writeLE32(image_.data, field, t.value + addend);
                image_.dataRelocations.push_back({field, Segment::Code});
                return;
            case K::Data:
                writeLE32(image_.data, field, t.value + addend);
                image_.dataRelocations.push_back({field, Segment::Data});
                return;
            case K::Absolute:
                writeLE32(image_.data, field, t.value + addend);
                return;
            case K::Import:
                throw Error(where + "address of imported routine '" + cName(symbol) +
                            "' stored in data cannot be expressed in an image (call it from code instead)");
        }
    }

    // Returns the Error for the caller to throw. The buffer fits "0xFFFF" and its terminator.
    static Error unsupportedRelocation(const CoffObject& obj, const CoffSection& s, std::uint16_t type,
                                       const std::string& symbol) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%X", type);
        return Error(obj.name + ": relocation type " + hex + " against '" + cName(symbol) + "' in section " + s.name +
                     " is not supported in an image");
    }

    // Each name's sites are sorted, and every operand gets the offset of the next site, with 0 in
    // the last one. So sites 0x30, 0x10 and 0x50 chain as 0x10→0x30→0x50→0, headed by the lowest.
    // A name enters importSites_ only together with a site, so front() always has a value when the
    // chains are ordered by head.
    void threadImportChains() {
        for (auto& [name, sites] : importSites_) {
            std::sort(sites.begin(), sites.end());
            for (std::size_t i = 0; i < sites.size(); ++i)
                writeLE32(image_.code, sites[i], i + 1 < sites.size() ? sites[i + 1] : 0);
            image_.imports.push_back({name, sites});
        }
        std::sort(image_.imports.begin(), image_.imports.end(),
                  [](const ImportChain& a, const ImportChain& b) { return a.sites.front() < b.sites.front(); });
    }

    // The symbol is the entry name with the compiler's underscore added, and it must be a defined
    // code global. Its code offset is relocated against the code segment like any other code
    // pointer in data.
    void writeEntryWord() {
        const std::string symbol = "_" + entryName_;
        auto it = globals_.find(symbol);
        if (it == globals_.end())
            throw Error("entry routine '" + entryName_ + "' (symbol " + symbol + ") is not defined");
        if (it->second.target.kind != Target::Kind::Code)
            throw Error("entry routine '" + entryName_ + "' is not code");
        writeLE32(image_.data, 0, it->second.target.value);
        image_.dataRelocations.push_back({0, Segment::Code});
    }

    // Absolute globals are left out; commons appear as data. The list is ordered by segment, then
    // offset, then name.
    void listSymbols() {
        for (const auto& [name, def] : globals_) {
            if (def.target.kind == Target::Kind::Code) image_.symbols.push_back({Segment::Code, def.target.value, name});
            else if (def.target.kind == Target::Kind::Data)
                image_.symbols.push_back({Segment::Data, def.target.value, name});
        }
        std::sort(image_.symbols.begin(), image_.symbols.end(), [](const DefinedSymbol& a, const DefinedSymbol& b) {
            return std::tie(a.segment, a.offset, a.name) < std::tie(b.segment, b.offset, b.name);
        });
    }
};

}  // namespace

// Each Linker is used once, and run moves its image out.
LinkedImage linkImage(std::vector<CoffObject> objects, const std::string& entryName) {
    return Linker(std::move(objects), entryName).run();
}

}  // namespace imagetool
