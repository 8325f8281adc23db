/*
 * Reconstructs a compiled project's classes, items, windows and embedded plug-ins from an analysed
 * image. readProject takes the first arguments passed to imported runtime entries and reads the
 * structures at those data addresses. Fixed-layout records are read word by word through
 * DataWords, whose first error sticks, while settings, menu and window streams go through
 * PackedReader. Problems are recorded as messages in ProjectInfo rather than thrown. A description
 * whose address is computed at run time is found by scanning the data for its layout.
 */
#include "project_reader.h"

#include <algorithm>
#include <cctype>

#include "packed_reader.h"
#include "plugin_scan.h"

namespace imagetool {

namespace {

constexpr std::uint32_t kMaxCount = 1u << 20;  // beyond this no count in a data segment is real

// Reads words of the relocated data; after the first failure every read fails
// and the first message stays.
class DataWords {
public:
    // `at` is an absolute data address and `where` prefixes every failure message.
    DataWords(const ImageAnalysis& image, std::uint32_t at, std::string where)
        : image_(image), at_(at), where_(std::move(where)) {}

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    std::uint32_t at() const { return at_; }

    // Reads the next word and advances by four; a word outside the data segment records a failure
    // and yields 0 without advancing.
    std::uint32_t word(const char* what) {
        if (!ok()) return 0;
        auto w = image_.dataWord(at_);
        if (!w) return fail(std::string("its ") + what + " lies outside the data segment"), 0;
        at_ += 4;
        return *w;
    }
    // A count may not exceed 1<<20, and its records of wordsEach words apiece must fit in the data
    // after it; e.g. 3 records of 2 words need 24 bytes. On failure 0 is returned, so callers'
    // loops do not run.
    std::uint32_t count(std::uint32_t wordsEach, const char* what) {
        const std::uint32_t n = word(what);
        if (ok() && (n > kMaxCount || !image_.holdsData(at_, std::uint64_t(n) * wordsEach * 4)))
            fail(std::string("its ") + what + " (" + std::to_string(n) + ") runs past the data segment");
        return ok() ? n : 0;
    }
    // A string value pointer: nil, or a 16-byte record whose buffer holds a
    // length byte, the text and a zero.
    std::string string(const char* what) {
        // The record is 16 bytes; its word at +4 addresses the buffer and its word at +12 gives
        // the length.
        const std::uint32_t record = word(what);
        if (!ok() || record == 0) return {};
        const auto buffer = image_.dataWord(record + 4);
        const auto length = image_.dataWord(record + 12);
        if (!image_.holdsData(record, 16) || !buffer || !length)
            return fail(std::string("its ") + what + " string lies outside the data segment"), std::string();
        // A length with the top bit set is refused; the buffer must hold the length byte, the text
        // and the zero, so length + 2 bytes.
        if (static_cast<std::int32_t>(*length) < 0 || !image_.holdsData(*buffer, std::uint64_t(*length) + 2))
            return fail(std::string("the text of its ") + what + " string lies outside the data segment"), std::string();
        // The text starts one byte past the buffer's length byte; the length word, not that byte,
        // sets how much is taken.
        const auto* text = image_.relocatedData.data() + (*buffer - kAnalysisDataBase) + 1;
        return std::string(reinterpret_cast<const char*>(text), *length);
    }
    // A zero address passes only when nullAllowed; the address is returned even after a failure,
    // so callers check ok().
    std::uint32_t code(const char* what, bool nullAllowed) {
        const std::uint32_t address = word(what);
        if (ok() && (address != 0 || !nullAllowed) && !image_.holdsCode(address))
            fail(std::string("its ") + what + " lies outside the code segment");
        return address;
    }
    // With noneAllowed, -1 stands for no class; any other value must index the class table.
    std::int32_t index(std::uint32_t classCount, bool noneAllowed, const char* what) {
        const auto value = static_cast<std::int32_t>(word(what));
        if (!ok() || (noneAllowed && value == -1)) return value;
        if (value < 0 || static_cast<std::uint32_t>(value) >= classCount)
            fail(std::string("its ") + what + " " + std::to_string(value) + " is not in the class table");
        return value;
    }
    void fail(const std::string& what) {
        // Only the first failure is kept, prefixed with the place being read.
        if (ok()) error_ = where_ + ": " + what;
    }

private:
    const ImageAnalysis& image_;
    std::uint32_t at_;
    std::string where_;
    std::string error_;
};

// Callers check holdsData first; the absolute address becomes an offset into relocatedData.
ByteView dataBytes(const ImageAnalysis& image, std::uint32_t address, std::uint32_t length) {
    return ByteView(image.relocatedData.data() + (address - kAnalysisDataBase), length);
}

// Kind 1 refers to a class by name only. Kind 0 carries, in order: instance size, name,
// superclass, optional constructor and destructor, interfaces, methods, event and menu handlers
// and virtual methods. After an unknown kind every later read yields zero or empty, and that
// kind's message is returned.
std::string readClass(const ImageAnalysis& image, std::uint32_t address, std::uint32_t position, std::uint32_t classCount,
                      ClassInfo& c) {
    DataWords in(image, address, "class descriptor " + std::to_string(position));
    const std::uint32_t kind = in.word("kind");
    if (in.ok() && kind > 1) in.fail("its kind " + std::to_string(kind) + " is unknown");
    if (kind == 1) {
        c.reference = true;
        c.name = in.string("class name");
        return in.error();
    }
    c.instanceSize = static_cast<std::int32_t>(in.word("instance size"));
    // Sizes below 16 or above 16 MiB are taken as a misread descriptor.
    if (in.ok() && (c.instanceSize < 16 || c.instanceSize > 0x1000000))
        in.fail("its instance size " + std::to_string(c.instanceSize) + " is impossible");
    c.name = in.string("class name");
    c.superclass = in.index(classCount, true, "superclass index");
    c.hooks = in.word("hooks flag") != 0;
    // Every routine the descriptor names, for telling what lies at a code offset.
    auto named = [&](std::uint32_t address, std::string name) {
        // Routine offsets are relative to the code base; zero addresses and reads after a failure
        // are left out.
        if (in.ok() && address != 0) c.routines.push_back({std::move(name), address - kAnalysisCodeBase});
    };
    if (c.hooks) {
        named(in.code("constructor", true), c.name + " constructor");
        named(in.code("destructor", true), c.name + " destructor");
    }
    // Only the low byte of the interface flag word counts.
    c.interface = (in.word("interface flag") & 0xFF) != 0;
    for (std::uint32_t i = 0, n = in.count(1, "interface count"); i < n && in.ok(); ++i)
        c.interfaces.push_back(in.index(classCount, false, "interface index"));
    // Interface methods are names only, one word each; other classes pair each name with an
    // address, two words.
    for (std::uint32_t i = 0, n = in.count(c.interface ? 1 : 2, "method count"); i < n && in.ok(); ++i) {
        c.methods.push_back(in.string("method name"));
        if (!c.interface) named(in.code("method address", false), c.name + "." + c.methods.back());
    }
    for (std::uint32_t i = 0, n = in.count(3, "event handler count"); i < n && in.ok(); ++i) {
        c.eventHandlers.push_back(in.string("event handler name"));
        named(in.code("event handler address", false), c.name + " event " + c.eventHandlers.back());
        in.word("hook number");
    }
    for (std::uint32_t i = 0, n = in.count(2, "menu handler count"); i < n && in.ok(); ++i) {
        c.menuHandlers.push_back(in.string("menu item name"));
        named(in.code("menu handler address", false), c.name + " menu handler " + c.menuHandlers.back());
    }
    c.virtualMethods = in.count(1, "virtual method count");
    for (std::uint32_t i = 0; i < c.virtualMethods && in.ok(); ++i)
        named(in.code("virtual method address", false), c.name + " virtual method " + std::to_string(i));
    return in.error();
}

// The settings stream holds a flag, a reserved number, the script code, file types of four strings
// each, messages, the MDI flag and the title.
std::string readSettings(ByteView bytes, SettingsInfo& s) {
    PackedReader in(bytes);
    s.projectFlag = in.boolean();
    in.number();  // reserved
    s.scriptCode = in.number();
    const std::int32_t fileTypes = in.integer();
    // A file type count above a quarter of the stream's size is refused before any entry is read.
    if (fileTypes > 0 && static_cast<std::size_t>(fileTypes) > bytes.size() / 4)
        return "the settings name " + std::to_string(fileTypes) + " file types, more than the stream holds";
    for (std::int32_t i = 0; i < fileTypes && in.ok(); ++i) {
        std::array<std::string, 4> entry;
        for (auto& field : entry) field = in.string();
        s.fileTypes.push_back(std::move(entry));
    }
    const std::int32_t messages = in.integer();
    for (std::int32_t i = 0; i < messages && in.ok(); ++i) {
        std::string message = in.string();
        // Every message is read to keep the stream in step, but only the first 12 are kept.
        if (i < 12) s.messages.push_back(std::move(message));
    }
    s.mdi = in.boolean();
    s.title = in.string();
    return in.ok() ? std::string() : "the settings stream is cut short: " + in.error();
}

// The values 0x80000010 and 0x80100000 are both stored as 0x80000000; any other index is kept as
// read.
std::int32_t menuIndex(PackedReader& in) {
    const std::int32_t index = in.integer();
    return index == static_cast<std::int32_t>(0x80000010u) || index == static_cast<std::int32_t>(0x80100000u)
               ? static_cast<std::int32_t>(0x80000000u)
               : index;
}

void readMenuItems(PackedReader& in, std::vector<MenuEntry>& items, int depth) {
    const std::int32_t count = in.integer();
    for (std::int32_t i = 0; i < count && in.ok(); ++i) {
        MenuEntry e;
        e.kind = in.integer();
        e.text = in.string();
        e.name = in.string();
        e.index = menuIndex(in);
        e.commandKey = in.string();
        // Strings and flags that are not kept are still read, so the following fields line up.
        in.string();
        in.string();
        in.boolean();
        const bool submenu = in.boolean();
        in.integer();  // class number
        // Nesting deeper than any menu could be is a damaged description.
        if (submenu && depth >= 64) in.fail();
        else if (submenu) readMenuItems(in, e.items, depth + 1);
        // An entry is kept only if it and its submenu read completely, so a truncated tail leaves
        // no half-read entry.
        if (in.ok()) items.push_back(std::move(e));
    }
}

// Each title is followed by its own item list, read at depth 0; after a failure the titles read so
// far stay.
std::string readMenuBar(ByteView bytes, std::vector<MenuEntry>& titles) {
    PackedReader in(bytes);
    const std::int32_t count = in.integer();
    for (std::int32_t t = 0; t < count && in.ok(); ++t) {
        MenuEntry title;
        title.kind = in.integer();
        title.text = in.string();
        title.name = in.string();
        title.index = menuIndex(in);
        for (int s = 0; s < 3; ++s) in.string();
        in.boolean();
        in.boolean();
        in.integer();
        readMenuItems(in, title.items, 0);
        if (in.ok()) titles.push_back(std::move(title));
    }
    return in.ok() ? std::string() : "the menu description is cut short: " + in.error();
}

// Replaces each non-printable byte with '?', e.g. 'A', 0x01, 'B' gives "A?B".
std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) out += std::isprint(c) ? static_cast<char>(c) : '?';
    return out;
}

// The item is added to project.items only if it reads cleanly; kinds with content also add to
// pictures, menuBar, settings or databases. position is 1-based, and the first problem or an empty
// string is returned.
std::string readItem(const ImageAnalysis& image, std::uint32_t address, int position, std::uint32_t classCount,
                     const std::vector<ClassInfo>& classes, ProjectInfo& project) {
    DataWords in(image, address, "project item " + std::to_string(position));
    ProjectItemInfo item;
    item.position = position;
    item.kind = in.word("kind");
    switch (item.kind) {
        case 1: {
            PictureInfo p;
            p.position = position;
            p.value = in.word("value");
            p.bitsPerPixel = in.word("bits per pixel");
            p.width = in.word("width");
            p.height = in.word("height");
            p.byteCount = in.word("byte count");
            // Pixel bytes follow the header inline; only their extent is checked.
            if (in.ok() && !image.holdsData(in.at(), p.byteCount)) in.fail("its pixel bytes run past the data segment");
            item.summary = "picture " + std::to_string(p.width) + "x" + std::to_string(p.height) + ", " +
                           std::to_string(p.bitsPerPixel) + " bits per pixel";
            if (in.ok()) project.pictures.push_back(p);
            break;
        }
        case 2: {
            const std::uint32_t length = in.word("length");
            if (in.ok() && !image.holdsData(in.at(), length))
                in.fail("its " + std::to_string(length) + " bytes run past the data segment");
            if (in.ok()) {
                // The menu stream follows its length inline, and titles go straight into
                // project.menuBar, so the summary counts every title collected so far.
                const std::string problem = readMenuBar(dataBytes(image, in.at(), length), project.menuBar);
                if (!problem.empty()) in.fail(problem);
            }
            item.summary = "menu bar, " + std::to_string(project.menuBar.size()) + " menus";
            break;
        }
        case 3: item.summary = "movie, value " + std::to_string(in.word("value")); break;
        case 4: {
            in.word("unused pointer");
            const std::uint32_t length = in.word("length");
            if (in.ok() && !image.holdsData(in.at(), length))
                in.fail("its " + std::to_string(length) + " bytes run past the data segment");
            if (in.ok()) {
                const std::string problem = readSettings(dataBytes(image, in.at(), length), project.settings);
                if (!problem.empty()) in.fail(problem);
                // hasSettings is what findDescriptionByLayout demands of a candidate.
                project.hasSettings = problem.empty();
            }
            item.summary = "settings";
            break;
        }
        case 5: {
            const std::int32_t index = in.index(classCount, false, "class index");
            const std::uint32_t variable = in.word("variable address");
            if (in.ok() && !image.holdsData(variable, 4)) in.fail("its variable lies outside the data segment");
            // classes[index] is touched only when the index has passed the class table check.
            item.summary = "object of class " + std::to_string(index) +
                           (in.ok() && !classes[index].name.empty() ? " (" + classes[index].name + ")" : "");
            break;
        }
        case 6:
        case 7:
        case 8: item.summary = "plain object, value " + std::to_string(in.word("value")); break;
        case 9: item.summary = "mouse cursor from resource " + std::to_string(in.word("value")); break;
        case 10: {
            DatabaseItemInfo db;
            db.position = position;
            const std::uint32_t length = in.word("length");
            // Unlike the other kinds, a database's bytes lie out of line, at the address held in
            // this word.
            const std::uint32_t bytes = in.word("bytes pointer");
            if (in.ok() && !image.holdsData(bytes, length)) in.fail("its bytes lie outside the data segment");
            db.valueA = in.word("value A");
            db.valueB = in.word("value B");
            if (in.ok()) {
                const ByteView text = dataBytes(image, bytes, length);
                db.text = printable(std::string(text.begin(), text.end()));
                project.databases.push_back(db);
            }
            item.summary = "database \"" + db.text + "\"";
            break;
        }
        // Only the kind word is read, and the item is still listed.
        default: item.summary = "unknown kind, skipped by the runtime"; break;
    }
    if (in.ok()) project.items.push_back(std::move(item));
    return in.error();
}

// The layout is a class count and that many class pointers, then an item count and that many item
// pointers. All pointers are read before any descriptor, and found is set once they have been
// read. The first failing class cuts classes down to those already read and stops before any item.
void readProjectDescription(const ImageAnalysis& image, std::uint32_t address, ProjectInfo& project) {
    DataWords in(image, address, "the project description");
    const std::uint32_t classCount = in.count(1, "class count");
    std::vector<std::uint32_t> classPointers, itemPointers;
    for (std::uint32_t i = 0; i < classCount && in.ok(); ++i) classPointers.push_back(in.word("class pointer"));
    const std::uint32_t itemCount = in.count(1, "item count");
    for (std::uint32_t i = 0; i < itemCount && in.ok(); ++i) itemPointers.push_back(in.word("item pointer"));
    if (!in.ok()) {
        project.problem = in.error();
        return;
    }
    project.found = true;
    project.classes.resize(classCount);
    for (std::uint32_t i = 0; i < classCount; ++i) {
        const std::string problem = readClass(image, classPointers[i], i, classCount, project.classes[i]);
        if (!problem.empty()) {
            project.problem = problem;
            project.classes.resize(i);
            return;
        }
    }
    for (std::uint32_t i = 0; i < itemCount; ++i) {
        // A zero item pointer is an empty slot, but numbering still counts it.
        if (itemPointers[i] == 0) continue;
        const std::string problem =
            readItem(image, itemPointers[i], static_cast<int>(i + 1), classCount, project.classes, project);
        if (!problem.empty()) {
            project.problem = problem;
            return;
        }
    }
}

// When the code does not show the address, the data is searched for the
// first word-aligned place that reads whole as a project description with a
// settings item: counts, pointers into the data, descriptors and items all
// valid. Anything less is not taken for one.
bool findDescriptionByLayout(const ImageAnalysis& image, ProjectInfo& project) {
    constexpr std::uint32_t kMostClasses = 4096, kMostItems = 4096;
    const std::size_t size = image.relocatedData.size();
    // Example: at offset 0x100 with 2 classes, the item count is read at 0x10C, and offset + 8 + 8
    // must not exceed the data size.
    for (std::size_t offset = 0; offset + 8 <= size; offset += 4) {
        const std::uint32_t classes = readLE32(image.relocatedData, offset);
        if (classes > kMostClasses || offset + 8 + 4ull * classes > size) continue;
        const std::uint32_t items = readLE32(image.relocatedData, offset + 4 + 4 * classes);
        if (items == 0 || items > kMostItems) continue;
        ProjectInfo candidate;
        // Each surviving offset is parsed in full into a scratch ProjectInfo, so a rejected offset
        // leaves project untouched and the first accepted one wins.
        readProjectDescription(image, kAnalysisDataBase + static_cast<std::uint32_t>(offset), candidate);
        if (candidate.found && candidate.problem.empty() && candidate.hasSettings) {
            candidate.locatedByLayout = true;
            candidate.dataOffset = static_cast<std::uint32_t>(offset);
            project = std::move(candidate);
            return true;
        }
    }
    return false;
}

NamedValues readPairs(PackedReader& in, std::int32_t count) {
    NamedValues pairs;
    for (std::int32_t i = 0; i < count && in.ok(); ++i) {
        std::string name = in.string();
        std::string value = in.string();
        pairs.emplace_back(std::move(name), std::move(value));
    }
    return pairs;
}

// A length word is followed by that many bytes of packed stream. The property count comes before
// the window's class index and its pairs. Each control gives its class index, then a count and its
// pairs. Each binding reads source, destination and binder class numbers and two selectors,
// skipping a string after source and after destination.
std::string readWindow(const ImageAnalysis& image, std::uint32_t address, WindowInfo& w) {
    const auto length = image.dataWord(address);
    const std::string where = "the window description at data offset " + std::to_string(address - kAnalysisDataBase);
    if (!length) return where + " lies outside the data segment";
    if (!image.holdsData(address + 4, *length)) return where + " runs past the data segment";
    PackedReader in(dataBytes(image, address + 4, *length));
    w.dataOffset = address - kAnalysisDataBase;
    const std::int32_t properties = in.integer();
    w.classIndex = in.integer();
    w.properties = readPairs(in, properties);
    const std::int32_t controls = in.integer();
    for (std::int32_t i = 0; i < controls && in.ok(); ++i) {
        ControlInfo c;
        c.classIndex = in.integer();
        c.properties = readPairs(in, in.integer());
        w.controls.push_back(std::move(c));
    }
    const std::int32_t bindings = in.integer();
    for (std::int32_t i = 0; i < bindings && in.ok(); ++i) {
        BindingInfo b;
        b.source = in.integer();
        in.string();
        b.destination = in.integer();
        in.string();
        b.binderClass = in.integer();
        b.sourceSelector = in.string();
        b.destinationSelector = in.string();
        w.bindings.push_back(std::move(b));
    }
    return in.ok() ? std::string() : where + " is cut short: " + in.error();
}

// The list is a chain of records: a next address (0 ends it), a body size, then the body. The
// body's byte at index 4 is the name length, followed by the name and then the file itself.
void readPluginList(const ImageAnalysis& image, std::uint32_t list, ProjectInfo& project) {
    project.pluginListFound = true;
    // Each record takes at least 13 bytes of data, so more than size / 13 + 1 records can only
    // come from a looping chain; e.g. 1300 bytes allow 101.
    const std::uint64_t mostRecords = image.relocatedData.size() / 13 + 1;
    for (std::uint32_t at = list; at != 0;) {
        const std::string where = "embedded plug-in file " + std::to_string(project.plugins.size() + 1);
        if (project.plugins.size() >= mostRecords) {
            project.pluginProblem = "the list of embedded plug-in files loops";
            return;
        }
        // 13 bytes cover the two words and the body up to its name-length byte, so both
        // dereferences below stay within the data.
        if (!image.holdsData(at, 13)) {
            project.pluginProblem = where + " lies outside the data segment";
            return;
        }
        const std::uint32_t next = *image.dataWord(at);
        const std::uint32_t size = *image.dataWord(at + 4);
        if (!image.holdsData(at + 8, size)) {
            project.pluginProblem = where + " runs past the data segment";
            return;
        }
        const ByteView body = dataBytes(image, at + 8, size);
        const std::uint8_t nameLength = body.size() > 4 ? body[4] : 0;
        // The body must hold the 5-byte header and the whole name; what remains is the plug-in
        // file passed to describePlugin.
        if (size < std::uint32_t(nameLength) + 5) {
            project.pluginProblem = where + " is shorter than its name";
            return;
        }
        PluginInfo plugin;
        plugin.fileName = printable(std::string(reinterpret_cast<const char*>(body.data() + 5), nameLength));
        plugin.size = size - (nameLength + 5);
        describePlugin(body.subspan(5 + nameLength), plugin);
        project.plugins.push_back(std::move(plugin));
        at = next;
    }
}

// Call sites of the entry imported under `name` (compared as the loader does, ignoring case).
std::vector<std::uint32_t> callSitesOf(const ImageAnalysis& analysis, const char* name) {
    std::vector<std::uint32_t> sites;
    // Lengths must also be equal, so a prefix does not match.
    for (const auto& import : analysis.entryImports) {
        const bool same = std::equal(import.name.begin(), import.name.end(), name, name + std::char_traits<char>::length(name),
                                     [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
        if (same) sites.insert(sites.end(), import.sites.begin(), import.sites.end());
    }
    std::sort(sites.begin(), sites.end());
    return sites;
}

// Removes repeats and keeps the first occurrence of each value, in order.
std::vector<std::uint32_t> distinct(std::vector<std::uint32_t> values) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t v : values)
        if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    return out;
}

}  // namespace

ProjectInfo readProject(const ImageBlocks& blocks, const ImageAnalysis& analysis) {
    ProjectInfo project;
    // The first distinct argument of the RuntimeInit calls is taken as the description's data
    // offset. With no call there is only a problem; with no readable argument the data is scanned
    // by layout.
    const auto initSites = callSitesOf(analysis, "RuntimeInit");
    const auto descriptions = distinct(firstArgumentsAt(blocks, analysis, initSites));
    if (initSites.empty()) project.problem = "the image never calls RuntimeInit";
    else if (!descriptions.empty()) {
        project.dataOffset = descriptions.front();
        readProjectDescription(analysis, kAnalysisDataBase + descriptions.front(), project);
    }
    else if (!findDescriptionByLayout(analysis, project))
        project.problem = "the image computes the address it passes to RuntimeInit, and no data has the layout of a "
                          "project description";

    // Each distinct first argument of RuntimeCreateWindow is read as a window description; a
    // failure is collected and does not stop the others.
    for (std::uint32_t offset : distinct(firstArgumentsAt(blocks, analysis, callSitesOf(analysis, "RuntimeCreateWindow")))) {
        WindowInfo w;
        const std::string problem = readWindow(analysis, kAnalysisDataBase + offset, w);
        if (problem.empty()) project.windows.push_back(std::move(w));
        else project.windowProblems.push_back(problem);
    }

    const auto lists = distinct(firstArgumentsAt(blocks, analysis, callSitesOf(analysis, "Win32InstallPlugins")));
    // Only the first distinct argument to Win32InstallPlugins is followed.
    if (!lists.empty()) readPluginList(analysis, kAnalysisDataBase + lists.front(), project);
    return project;
}

// Returns the index of a defined class whose superclass chain reaches a reference class named
// application in any case, or -1. With several, the last in the table wins: with 0 a reference
// "Application", 1 deriving from 0 and 2 from 1, both qualify and 2 is returned.
int applicationClassIndex(const std::vector<ClassInfo>& classes) {
    auto isApplication = [](const std::string& name) {
        static const std::string kName = "application";
        return name.size() == kName.size() &&
               std::equal(name.begin(), name.end(), kName.begin(),
                          [](char a, char b) { return std::tolower((unsigned char)a) == b; });
    };
    int found = -1;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        if (classes[i].reference) continue;
        // Walk the superclasses; the table may loop, so at most its size steps.
        std::int32_t at = classes[i].superclass;
        for (std::size_t steps = 0; at >= 0 && static_cast<std::size_t>(at) < classes.size() && steps < classes.size();
             ++steps) {
            // The walk ends at the first reference class on the chain, whether or not its name
            // matches.
            if (classes[at].reference) {
                if (isApplication(classes[at].name)) found = static_cast<int>(i);
                break;
            }
            at = classes[at].superclass;
        }
    }
    return found;
}

}  // namespace imagetool
