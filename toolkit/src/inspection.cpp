/*
 * Reads an application, analyses its image, and renders the findings as text, as JSON, or as a
 * description of one code offset. inspectApplication fills an Inspection in a fixed order: source
 * blocks, image analysis, one runtime status per entry import, the resource list, then the project
 * description, which needs both the blocks and the analysis. entryStatus is index-aligned with
 * analysis.entryImports, and every formatter relies on that. formatInspectionText and
 * formatInspectionJson walk the same Inspection, and both decide compatibility through
 * missingEntryPoints.
 */
#include "inspection.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "json_writer.h"

namespace imagetool {

namespace {

std::string hex(std::uint64_t v) {
    char text[24];
    // The 24-byte buffer fits "0x", sixteen hex digits and the terminator.
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

// Big-endian, unlike the little-endian words used for the image blocks; the caller must keep at +
// 3 inside the view.
std::uint32_t readBE32(ByteView b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// A resource runs to where the next one begins; when offsets do not ascend,
// to the next larger offset; the last to the end of the block.
std::vector<ResourceInfo> listResources(ByteView block) {
    std::vector<ResourceInfo> out;
    // An empty block means no resources, and checkResourceBlock is never called for it.
    if (block.empty()) return out;
    const std::uint32_t count = checkResourceBlock(block);
    // Resource offsets count from the start of the area after the header word and the offset
    // table. Example: a 40-byte block with count 3 gives 40 - 4 - 12 = 24 bytes of contents.
    const std::uint64_t contents = block.size() - 4 - 4ull * count;
    std::vector<std::uint32_t> offsets;
    // Offset n is read from byte 4n, so the table starts right after the first word.
    for (std::uint32_t n = 1; n <= count; ++n) offsets.push_back(readBE32(block, 4ull * n));
    std::vector<std::uint32_t> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    for (std::uint32_t n = 1; n <= count; ++n) {
        const std::uint32_t offset = offsets[n - 1];
        std::uint64_t end = contents;
        // Example with contents 30 and offsets {0, 20, 8}: the first resource ends at 20 (size
        // 20). For the second, the next offset 8 is smaller, so upper_bound over {0, 8, 20} finds
        // nothing above 20 and it runs to 30 (size 10). The third is last and runs to 30 (size
        // 22).
        if (n < count && offsets[n] >= offset) {
            end = offsets[n];
        } else if (n < count) {
            // upper_bound skips any offsets equal to this one, so a duplicate offset never
            // produces a zero-size end.
            const auto next = std::upper_bound(sorted.begin(), sorted.end(), offset);
            if (next != sorted.end()) end = *next;
        }
        out.push_back({n, offset, static_cast<std::uint32_t>(end - offset)});
    }
    return out;
}

const char* statusText(EntryStatus s) {
    switch (s) {
        case EntryStatus::Implemented: return "implemented";
        case EntryStatus::NotImplemented: return "missing (not implemented in this runtime)";
        // Every status other than the two named ones is reported as not an entry point.
        default: return "missing (not an entry point of this runtime)";
    }
}

const char* statusWord(EntryStatus s) {
    switch (s) {
        case EntryStatus::Implemented: return "implemented";
        case EntryStatus::NotImplemented: return "not implemented";
        // Short JSON form of the same three cases as statusText.
        default: return "unknown";
    }
}

std::string deferredText(const DeferredReference& d) {
    // A zero kind prints as '?', and the "class!" prefix is dropped when the class name is empty.
    // Example: kind 'M', class "Window", member "Show" gives "M Window!Show".
    return std::string(1, d.kind ? d.kind : '?') + " " + (d.className.empty() ? "" : d.className + "!") + d.member;
}

std::string joined(const std::vector<std::string>& list, const char* separator = ", ") {
    std::string out;
    // The separator goes only between elements, so an empty list yields "".
    for (const auto& s : list) out += (out.empty() ? "" : separator) + s;
    return out;
}

// Text from the image as one line: control bytes and bytes outside ASCII as \xNN.
std::string shown(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // The backslash is escaped as well, so a literal "\x41" in the image cannot be confused
        // with an escape: "a\b" becomes "a\x5Cb".
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        }
    }
    return out;
}

// " (Name)" for a class-table index of the project, or nothing.
std::string classNameSuffix(const ProjectInfo& p, std::int32_t index) {
    // A negative or out-of-range index, or a class with no name, yields an empty suffix.
    if (index < 0 || static_cast<std::size_t>(index) >= p.classes.size() || p.classes[index].name.empty()) return {};
    return " (" + shown(p.classes[index].name) + ")";
}

std::string yesNo(bool b) { return b ? "yes" : "no"; }

std::string applicationClassText(const ProjectInfo& p) {
    // A negative index means no class in the table acts as the application class.
    const int index = applicationClassIndex(p.classes);
    return index < 0 ? std::string("none (the built-in Application)")
                     : p.classes[index].name + " (class " + std::to_string(index) + ")";
}

std::string classLine(const ClassInfo& c) {
    // Reference entries have only a name, so size, superclass and handler lists are not shown for
    // them.
    if (c.reference) return c.name + " (reference to an existing class)";
    std::string line = c.name + " (" + (c.interface ? "interface" : "class") + ", " + std::to_string(c.instanceSize) +
                       " bytes, superclass " + (c.superclass < 0 ? std::string("none") : std::to_string(c.superclass));
    if (!c.methods.empty()) line += "; methods: " + joined(c.methods);
    if (!c.eventHandlers.empty()) line += "; events: " + joined(c.eventHandlers);
    if (!c.menuHandlers.empty()) line += "; menu handlers: " + joined(c.menuHandlers);
    return line + ")";
}

void menuLines(std::ostringstream& out, const std::vector<MenuEntry>& entries, int depth) {
    for (const auto& e : entries) {
        // Indentation grows by two spaces per level, starting at four, so a submenu item of a
        // top-level menu is indented six spaces.
        out << std::string(4 + 2 * depth, ' ') << shown(e.text) << " (" << shown(e.name) << ")";
        if (!e.commandKey.empty()) out << " key " << shown(e.commandKey);
        out << "\n";
        menuLines(out, e.items, depth + 1);
    }
}

// Each entry's submenu items become its nested "items" array, built by recursion.
void menuJson(JsonWriter& j, const std::vector<MenuEntry>& entries) {
    for (const auto& e : entries) {
        j.beginObject().value("text", e.text).value("name", e.name).value("kind", e.kind).value("index", e.index);
        j.value("commandKey", e.commandKey).beginArray("items");
        menuJson(j, e.items);
        j.endArray().endObject();
    }
}

void pairsJson(JsonWriter& j, const char* key, const NamedValues& pairs) {
    j.beginArray(key);
    for (const auto& [name, value] : pairs) j.beginObject().value("name", name).value("value", value).endObject();
    j.endArray();
}

void stringsJson(JsonWriter& j, const char* key, const std::vector<std::string>& list) {
    j.beginArray(key);
    for (const auto& s : list) j.element(s);
    j.endArray();
}

}  // namespace

std::vector<std::string> Inspection::missingEntryPoints() const {
    // Collects the names of entry imports whose status is not Implemented, keeping
    // first-occurrence order and listing each name once. It relies on entryStatus having one entry
    // per entryImports element.
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < analysis.entryImports.size(); ++i)
        if (entryStatus[i] != EntryStatus::Implemented &&
            std::find(missing.begin(), missing.end(), analysis.entryImports[i].name) == missing.end())
            missing.push_back(analysis.entryImports[i].name);
    return missing;
}

Inspection inspectApplication(const std::string& path) {
    Inspection in;
    // Errors from readApplication propagate unchanged; only the analysis and resource errors below
    // get the path prefixed.
    in.source = readApplication(path);
    try {
        in.analysis = analyseImage(in.source.blocks);
    } catch (const Error& e) {
        throw Error(path + ": " + e.what());
    }
    // One status per entry import, in the same order, which missingEntryPoints and both formatters
    // index by position.
    for (const auto& import : in.analysis.entryImports) in.entryStatus.push_back(runtimeEntryStatus(import.name.c_str()));
    try {
        in.resources = listResources(in.source.blocks.resourceBlock);
    } catch (const Error& e) {
        throw Error(path + ": " + e.what());
    }
    // Runs last because it reads both the raw blocks and the finished analysis.
    in.project = readProject(in.source.blocks, in.analysis);
    return in;
}

std::string describeCodeOffset(const Inspection& in, std::uint32_t offset) {
    // The offset must lie inside the code segment; otherwise this throws instead of describing it.
    const ImageAnalysis& a = in.analysis;
    if (offset >= a.codeLength)
        throw Error("code offset " + hex(offset) + " lies past the image's code (" + std::to_string(a.codeLength) +
                    " bytes)");
    // The routines the tables name; one address may carry several names.
    std::vector<NamedRoutine> routines = {{"the entry routine", a.entryOffset}};
    // Routines from every class are pooled with the entry routine, so the search below spans all
    // named code.
    for (const auto& c : in.project.classes) routines.insert(routines.end(), c.routines.begin(), c.routines.end());
    std::uint32_t start = 0;
    bool found = false;
    // Picks the highest routine start at or below the offset; on equal starts the first found is
    // kept. Example: starts 0x0, 0x40 and 0x100 with offset 0x90 give 0x40.
    for (const auto& r : routines)
        if (r.offset <= offset && (!found || r.offset > start)) start = r.offset, found = true;
    std::ostringstream out;
    out << "image code offset " << hex(offset) << " (of " << a.codeLength << " bytes of code):\n";
    if (found) {
        std::string names;
        for (const auto& r : routines)
            if (r.offset == start) names += (names.empty() ? "" : " = ") + r.name;
        out << "  in " << names << ", which starts at " << hex(start) << " (" << hex(offset - start) << " into it)\n";
    } else {
        // Reached only when the entry routine and every class routine start above the offset.
        out << "  before every routine the image's tables name\n";
    }
    // The call sites hold the operand of a call: the call ends 4 bytes after.
    std::string lastName;
    std::uint32_t lastSite = 0;
    bool call = false;
    auto consider = [&](const std::string& name, const std::vector<std::uint32_t>& sites) {
        for (std::uint32_t site : sites)
            if (site + 4 <= offset && site >= start && (!call || site > lastSite)) lastSite = site, lastName = name, call = true;
    };
    for (const auto& i : a.entryImports) consider(i.name, i.sites);
    for (const auto& d : a.dllImports) consider(d.library + " " + d.routine, d.sites);
    // The kind character is used as it is here, without the '?' that deferredText substitutes for
    // zero.
    for (const auto& d : a.deferred) consider(std::string(1, d.kind) + " " + d.className + "!" + d.member, d.sites);
    if (call) out << "  the last call before it in that routine: " << lastName << " (operand at " << hex(lastSite) << ")\n";
    return out.str();
}

std::string formatInspectionText(const Inspection& in) {
    std::ostringstream out;
    const ApplicationSource& s = in.source;
    const ImageAnalysis& a = in.analysis;
    out << "application: " << shown(s.path) << "\n";
    // For the appended form, the resource block offset is shown only when the block was appended;
    // otherwise its origin text is shown instead.
    if (s.developmentFolder) out << "form: development folder\n";
    else out << "form: appended image at " << hex(s.imageOffset) << ", resource block " <<
        (s.resourceBlockOrigin == "appended" ? "at " + hex(s.resourceBlockOffset) : "in " + s.resourceBlockOrigin) << "\n";
    out << "segments:\n";
    out << "  code segment: " << s.blocks.code.size() << " bytes\n";
    out << "  import records: " << s.blocks.importRecords.size() << " bytes\n";
    out << "  data segment: " << s.blocks.data.size() << " bytes\n";
    out << "  relocation words: " << s.blocks.relocationWords.size() << " bytes\n";
    out << "  resource block: " << s.blocks.resourceBlock.size() << " bytes (" << s.resourceBlockOrigin << ")\n";
    out << "  entry: code offset " << hex(a.entryOffset) << "\n";
    out << "  relocations: " << a.codeRelocations << " by the code base, " << a.dataRelocations
        << " by the data base, " << a.dataReferenceSites.size() << " data references in code\n";

    out << "entry points: " << a.entryImports.size() << "\n";
    for (std::size_t i = 0; i < a.entryImports.size(); ++i)
        out << "  " << shown(a.entryImports[i].name) << ": " << statusText(in.entryStatus[i]) << "\n";
    out << "DLL routines: " << a.dllImports.size() << "\n";
    for (const auto& d : a.dllImports) out << "  " << shown(d.library) << " " << shown(d.routine) << "\n";
    out << "plug-in references: " << a.deferred.size() << "\n";
    for (const auto& d : a.deferred) out << "  " << shown(deferredText(d)) << "\n";
    out << "resources: " << in.resources.size() << "\n";
    for (const auto& r : in.resources) out << "  " << r.number << ": " << r.size << " bytes\n";

    const ProjectInfo& p = in.project;
    // Project details appear only when a description was found, while windows and plug-ins below
    // are printed either way.
    if (!p.found) {
        out << "project description: not found (" << shown(p.problem) << ")\n";
    } else {
        // A description counts as damaged when it was found but a problem was still recorded.
        out << "project description: " << (p.problem.empty() ? "found" : "damaged (" + shown(p.problem) + ")")
            << " at data offset " << hex(p.dataOffset) << (p.locatedByLayout ? " (by its layout)" : "") << "\n";
        out << "  application class: " << shown(applicationClassText(p)) << "\n";
        out << "  settings: " << yesNo(p.hasSettings) << "\n";
        if (p.hasSettings) {
            out << "  title: " << shown(p.settings.title) << "\n";
            out << "  MDI: " << yesNo(p.settings.mdi) << "\n";
            out << "  script code: " << p.settings.scriptCode << "\n";
            out << "  file types: " << p.settings.fileTypes.size() << "\n";
            out << "  runtime messages: " << p.settings.messages.size() << "\n";
        }
        out << "  classes: " << p.classes.size() << "\n";
        for (std::size_t i = 0; i < p.classes.size(); ++i) out << "    " << i << ": " << shown(classLine(p.classes[i])) << "\n";
        out << "  items: " << p.items.size() << "\n";
        for (const auto& item : p.items) out << "    " << item.position << ": " << shown(item.summary) << "\n";
        out << "  menus: " << p.menuBar.size() << "\n";
        menuLines(out, p.menuBar, 0);
        out << "  pictures: " << p.pictures.size() << "\n";
        for (const auto& pic : p.pictures)
            out << "    item " << pic.position << ": " << pic.width << "x" << pic.height << ", " << pic.bitsPerPixel
                << " bits per pixel, " << pic.byteCount << " bytes\n";
        out << "  database items: " << p.databases.size() << "\n";
        for (const auto& db : p.databases)
            out << "    item " << db.position << ": \"" << db.text << "\" (values " << db.valueA << ", " << db.valueB << ")\n";
    }
    out << "windows: " << p.windows.size() << "\n";
    for (const auto& w : p.windows) {
        // classNameSuffix adds the class name only when the index resolves to a named class in the
        // project table.
        out << "  window at data offset " << hex(w.dataOffset) << ": class " << w.classIndex << classNameSuffix(p, w.classIndex) << ", "
            << w.controls.size() << " controls, " << w.bindings.size() << " bindings\n";
        for (const auto& [name, value] : w.properties) out << "    " << shown(name) << " = " << shown(value) << "\n";
        for (std::size_t i = 0; i < w.controls.size(); ++i) {
            out << "    control " << i << ": class " << w.controls[i].classIndex
                << classNameSuffix(p, w.controls[i].classIndex) << "\n";
            for (const auto& [name, value] : w.controls[i].properties) out << "      " << shown(name) << " = " << shown(value) << "\n";
        }
        for (const auto& b : w.bindings)
            out << "    binding: control " << b.source << " to control " << b.destination << ", binder class "
                << b.binderClass << "\n";
    }
    for (const auto& problem : p.windowProblems) out << "  damaged: " << shown(problem) << "\n";
    out << "plug-ins: " << p.plugins.size() << "\n";
    for (const auto& plugin : p.plugins) {
        out << "  " << plugin.fileName << ": " << plugin.size << " bytes, " << plugin.kind
            << ", MORXPluginMain: " << yesNo(plugin.hasMain) << "\n";
        out << "    classes: " << joined(plugin.classes) << "\n";
        out << "    controls: " << joined(plugin.controls) << "\n";
    }
    if (!p.pluginProblem.empty()) out << "  damaged: " << shown(p.pluginProblem) << "\n";

    // Compatibility depends only on entry points the runtime does not implement, not on DLL
    // routines or plug-in references.
    const auto missing = in.missingEntryPoints();
    if (missing.empty()) out << "compatible: yes\n";
    else out << "compatible: no (" << missing.size() << " entry points missing: " << shown(joined(missing)) << ")\n";
    return out.str();
}

std::string formatInspectionJson(const Inspection& in) {
    // Strings go in without passing through shown, so the JSON carries the raw text and escaping
    // is left to JsonWriter.
    JsonWriter j;
    const ApplicationSource& s = in.source;
    const ImageAnalysis& a = in.analysis;
    j.beginObject().value("application", s.path).value("form", s.developmentFolder ? "development folder" : "appended");
    // Offsets exist only in the appended form, so development folders omit both keys.
    if (!s.developmentFolder) j.value("imageOffset", s.imageOffset).value("resourceBlockOffset", s.resourceBlockOffset);
    j.beginObject("segments")
        .value("code", std::uint64_t(s.blocks.code.size()))
        .value("importRecords", std::uint64_t(s.blocks.importRecords.size()))
        .value("data", std::uint64_t(s.blocks.data.size()))
        .value("relocationWords", std::uint64_t(s.blocks.relocationWords.size()))
        .value("resourceBlock", std::uint64_t(s.blocks.resourceBlock.size()))
        .value("resourceBlockOrigin", s.resourceBlockOrigin)
        .value("entryOffset", a.entryOffset)
        .value("codeRelocations", a.codeRelocations)
        .value("dataRelocations", a.dataRelocations)
        .value("dataReferences", std::uint64_t(a.dataReferenceSites.size()))
        .endObject();
    j.beginArray("entryPoints");
    for (std::size_t i = 0; i < a.entryImports.size(); ++i)
        j.beginObject()
            .value("name", a.entryImports[i].name)
            .value("status", statusWord(in.entryStatus[i]))
            .value("sites", std::uint64_t(a.entryImports[i].sites.size()))
            .endObject();
    j.endArray().beginArray("dllRoutines");
    for (const auto& d : a.dllImports) j.beginObject().value("library", d.library).value("routine", d.routine).endObject();
    j.endArray().beginArray("pluginReferences");
    for (const auto& d : a.deferred)
        j.beginObject().value("kind", std::string(1, d.kind)).value("class", d.className).value("member", d.member).endObject();
    j.endArray().beginArray("resources");
    for (const auto& r : in.resources)
        j.beginObject().value("number", r.number).value("offset", r.offset).value("size", r.size).endObject();
    j.endArray();

    const ProjectInfo& p = in.project;
    // The project object always carries "found"; its offset and detail fields are added only when
    // a description was found.
    j.beginObject("project").value("found", p.found);
    if (p.found) j.value("dataOffset", p.dataOffset).value("locatedByLayout", p.locatedByLayout);
    if (!p.problem.empty()) j.value("problem", p.problem);
    if (p.found) {
        const int appClass = applicationClassIndex(p.classes);
        // With no application class, the key is written as JSON null rather than left out.
        if (appClass < 0) j.null("applicationClass");
        else j.value("applicationClass", p.classes[appClass].name);
        if (p.hasSettings)
            j.beginObject("settings")
                .value("title", p.settings.title)
                .value("mdi", p.settings.mdi)
                .value("scriptCode", p.settings.scriptCode)
                .value("projectFlag", p.settings.projectFlag)
                .value("fileTypes", std::uint64_t(p.settings.fileTypes.size()))
                .value("runtimeMessages", std::uint64_t(p.settings.messages.size()))
                .endObject();
        else
            j.null("settings");
        j.beginArray("classes");
        for (const auto& c : p.classes) {
            // Reference classes are labelled "reference" and get no size, superclass or handler
            // arrays.
            j.beginObject().value("name", c.name).value("kind", c.reference ? "reference" : c.interface ? "interface" : "class");
            if (!c.reference) {
                j.value("instanceSize", c.instanceSize).value("superclass", c.superclass);
                stringsJson(j, "methods", c.methods);
                stringsJson(j, "events", c.eventHandlers);
                stringsJson(j, "menuHandlers", c.menuHandlers);
            }
            j.endObject();
        }
        j.endArray().beginArray("items");
        for (const auto& item : p.items)
            j.beginObject().value("position", item.position).value("kind", item.kind).value("summary", item.summary).endObject();
        j.endArray().beginArray("menus");
        menuJson(j, p.menuBar);
        j.endArray().beginArray("pictures");
        for (const auto& pic : p.pictures)
            j.beginObject()
                .value("item", pic.position)
                .value("width", pic.width)
                .value("height", pic.height)
                .value("bitsPerPixel", pic.bitsPerPixel)
                .value("bytes", pic.byteCount)
                .endObject();
        j.endArray().beginArray("databases");
        for (const auto& db : p.databases)
            j.beginObject().value("item", db.position).value("text", db.text).value("valueA", db.valueA).value("valueB", db.valueB).endObject();
        j.endArray();
    }
    // Closing the project object here makes windows, windowProblems and plugins top-level keys,
    // matching the text form, which prints them even when no project was found.
    j.endObject().beginArray("windows");
    for (const auto& w : p.windows) {
        j.beginObject().value("dataOffset", w.dataOffset).value("class", w.classIndex);
        pairsJson(j, "properties", w.properties);
        j.beginArray("controls");
        for (const auto& c : w.controls) {
            j.beginObject().value("class", c.classIndex);
            pairsJson(j, "properties", c.properties);
            j.endObject();
        }
        j.endArray().beginArray("bindings");
        for (const auto& b : w.bindings)
            j.beginObject()
                .value("source", b.source)
                .value("destination", b.destination)
                .value("binderClass", b.binderClass)
                .value("sourceSelector", b.sourceSelector)
                .value("destinationSelector", b.destinationSelector)
                .endObject();
        j.endArray().endObject();
    }
    j.endArray();
    stringsJson(j, "windowProblems", p.windowProblems);
    j.beginArray("plugins");
    for (const auto& plugin : p.plugins) {
        j.beginObject().value("file", plugin.fileName).value("size", plugin.size).value("kind", plugin.kind).value("hasMain", plugin.hasMain);
        stringsJson(j, "classes", plugin.classes);
        stringsJson(j, "controls", plugin.controls);
        j.endObject();
    }
    j.endArray();
    if (!p.pluginProblem.empty()) j.value("pluginProblem", p.pluginProblem);
    const auto missing = in.missingEntryPoints();
    // "compatible" and "missingEntryPoints" are always present, and the array is empty when
    // compatible is true.
    j.value("compatible", missing.empty());
    stringsJson(j, "missingEntryPoints", missing);
    j.endObject();
    return j.text() + "\n";
}

// Keeps the "application" and "compatible" keys of formatInspectionJson, puts the message under
// "error", and always reports compatible as false.
std::string formatFailureJson(const std::string& path, const std::string& message) {
    JsonWriter j;
    j.beginObject().value("application", path).value("error", message).value("compatible", false).endObject();
    return j.text() + "\n";
}

}  // namespace imagetool
