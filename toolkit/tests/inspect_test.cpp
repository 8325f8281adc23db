// `imagetool inspect` on an application appended to a foreign runtime and on
// its development files: every part of the report checked line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "existing_application.h"

namespace imagetool {
namespace {

using namespace imagetool::testing;

// Formats v as uppercase hexadecimal with a 0x prefix, so 255 gives "0xFF". This is the form the
// expected report lines use for offsets.
std::string hexText(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

// With no flags the command has two spaces before the target, which the shell ignores.
std::string inspectCommand(const std::string& target, const std::string& flags = "") {
    return std::string(IMAGETOOL_EXE) + " inspect " + flags + " " + target;
}

// Every expected line must appear, in this order, as a whole line.
void expectLinesInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    // Each search starts just after the previous match, so the expected lines must keep their
    // order. A missing line does not move the start, so the remaining lines are still checked.
    auto at = lines.begin();
    for (const auto& line : expected) {
        auto found = std::find(at, lines.end(), line);
        EXPECT_NE(found, lines.end()) << "missing or out of order: \"" << line << "\"";
        if (found != lines.end()) at = found + 1;
    }
}

using InspectExisting = ExistingApplicationTest;

// Runs inspect on the fixture executable and checks the report against the fixture's development
// files, its runtime and its plug-in DLL.
TEST_F(InspectExisting, ReportsSegmentsImportsResourcesProjectWindowsAndPlugins) {
    const auto r = runCommand(inspectCommand(app_.executable));
    ASSERT_EQ(r.status, 0) << r.output;
    const auto lines = outputLines(r.output);
    // Segment sizes must equal the sizes of the matching development files, code1.dat through
    // data3.dat.
    const auto size = [&](const char* file) {
        return std::to_string(std::filesystem::file_size(std::filesystem::path(app_.developmentDir) / file));
    };
    // The wording for the second missing entry point depends on whether the fixture names an entry
    // point the runtime does not implement.
    const std::string missingStatus = app_.notImplemented.empty() ? "missing (not an entry point of this runtime)"
                                                                   : "missing (not implemented in this runtime)";
    // Without such an entry point, the second missing name is AlsoNoSuchEntryPoint, reported the
    // same way as NoSuchEntryPoint.
    const std::string notImplemented = app_.notImplemented.empty() ? "AlsoNoSuchEntryPoint" : app_.notImplemented;
    const std::string dllSize = std::to_string(std::filesystem::file_size(dir_->path("dial.dll")));
    // Only the listed lines are required, in this order; other report lines may lie between them.
    expectLinesInOrder(lines, {
        "application: " + app_.executable,
        "segments:",
        "  code segment: " + size("code1.dat") + " bytes",
        "  import records: " + size("code2.dat") + " bytes",
        "  data segment: " + size("data1.dat") + " bytes",
        "  relocation words: " + size("data2.dat") + " bytes",
        "  resource block: " + size("data3.dat") + " bytes (appended)",
        "  RuntimeInit: implemented",
        "  RuntimeCreateWindow: implemented",
        "DLL routines: 1",
        "  kernel32.dll GetTickCount",
        "plug-in references: 1",
        "  M Dial!Spin",
        "resources: 3",
        "  1: 14 bytes",
        "  2: 0 bytes",
        "  3: 5 bytes",
        "  application class: DemoApp (class 2)",
        "  settings: yes",
        "  title: Demo Title",
        "  MDI: yes",
        "  script code: 14",
        "  file types: 1",
        "  runtime messages: 2",
        "  classes: 3",
        "    0: Application (reference to an existing class)",
        "    1: Window (reference to an existing class)",
        "    2: DemoApp (class, 32 bytes, superclass 0; methods: Run; events: Open; menu handlers: FileQuit)",
        "  items: 5",
        "    1: settings",
        "    2: menu bar, 1 menus",
        "    3: picture 2x1, 32 bits per pixel",
        "    5: database \"shop.db\"",
        "    6: object of class 2 (DemoApp)",
        "  menus: 1",
        "    File (FileMenu)",
        "      Quit (FileQuit) key Q",
        "  pictures: 1",
        "    item 3: 2x1, 32 bits per pixel, 8 bytes",
        "  database items: 1",
        "    item 5: \"shop.db\" (values 1, 2)",
        "windows: 1",
        "    Title = Demo",
        "    Width = 300",
        "    control 0: class 1 (Window)",
        "      Name = Knob",
        "      Left = 10",
        "    control 1: class 1 (Window)",
        "      Name = Label",
        "    binding: control 0 to control 1, binder class 1",
        "plug-ins: 1",
        "  dial.dll: " + dllSize + " bytes, plug-in DLL, MORXPluginMain: yes",
        "    classes: Meter",
        "    controls: Dial",
    });
    // These lines have no fixed place, so they are only required to be present somewhere.
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("  NoSuchEntryPoint: missing (not an entry point of this runtime)")) << r.output;
    EXPECT_TRUE(has("  " + notImplemented + ": " + missingStatus)) << r.output;
    // The image must start exactly where the foreign runtime's bytes end, and the resource block
    // must be the file's tail. For example, a runtime of 0x1000 bytes gives "appended image at
    // 0x1000".
    EXPECT_TRUE(has("form: appended image at " + hexText(std::filesystem::file_size(app_.foreignRuntime)) +
                    ", resource block at " +
                    hexText(std::filesystem::file_size(app_.executable) -
                            std::filesystem::file_size(std::filesystem::path(app_.developmentDir) / "data3.dat"))))
        << r.output;
    // The window's data offset is not fixed, so only the line's start and its class, control and
    // binding counts are matched.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("  window at data offset 0x", 0) == 0 &&
               line.find(": class 1 (Window), 2 controls, 1 bindings") != std::string::npos;
    })) << r.output;
    // Here the description must be found without the word "layout", unlike the layout test below,
    // where no call site shows the address.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("project description: found at data offset 0x", 0) == 0 && line.find("layout") == std::string::npos;
    })) << r.output;
    // The verdict is the last line and must name both missing entry points.
    const std::string last = lines.back();
    EXPECT_EQ(last.rfind("compatible: no (2 entry points missing: ", 0), 0u) << last;
    EXPECT_NE(last.find(notImplemented), std::string::npos) << last;
    EXPECT_NE(last.find("NoSuchEntryPoint"), std::string::npos) << last;
}

// The report on the development folder must equal the appended report except for the first two
// lines and the resource block's origin.
TEST_F(InspectExisting, DevelopmentFilesGiveTheSameReport) {
    const auto appended = outputLines(runCommand(inspectCommand(app_.executable)).output);
    const auto r = runCommand(inspectCommand(app_.developmentDir));
    ASSERT_EQ(r.status, 0) << r.output;
    auto folder = outputLines(r.output);
    // The first report line names the target and the second the form, so both necessarily differ
    // between the two reports.
    EXPECT_EQ(folder[1], "form: development folder");
    // Apart from the form and where the resource block came from, nothing differs.
    auto origin = std::find(folder.begin(), folder.end(),
                            "  resource block: " +
                                std::to_string(std::filesystem::file_size(
                                    std::filesystem::path(app_.developmentDir) / "data3.dat")) + " bytes (data3.dat)");
    ASSERT_NE(origin, folder.end()) << r.output;
    *origin = appended[origin - folder.begin()];
    EXPECT_EQ(std::vector<std::string>(folder.begin() + 2, folder.end()),
              std::vector<std::string>(appended.begin() + 2, appended.end()));
}

TEST_F(InspectExisting, JsonCarriesTheSameFieldsAsOneDocument) {
    // Standard error is discarded, so only the JSON document is counted and parsed.
    const auto r = runCommand(inspectCommand(app_.executable, "--json") + " 2>/dev/null");
    ASSERT_EQ(r.status, 0) << r.output;
    // Exactly one newline: the whole document sits on one line.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "one document on one line";
    // Each field is matched as a literal substring, so key order and spacing inside these
    // fragments are part of the expected format.
    for (const char* field : {
             "\"form\":\"appended\"", "\"applicationClass\":\"DemoApp\"", "\"title\":\"Demo Title\"", "\"mdi\":true",
             "\"scriptCode\":14", "{\"library\":\"kernel32.dll\",\"routine\":\"GetTickCount\"}",
             "{\"kind\":\"M\",\"class\":\"Dial\",\"member\":\"Spin\"}", "{\"number\":3,\"offset\":14,\"size\":5}",
             "\"menus\":[{\"text\":\"File\",\"name\":\"FileMenu\"", "\"items\":[{\"text\":\"Quit\",\"name\":\"FileQuit\"",
             "{\"item\":3,\"width\":2,\"height\":1,\"bitsPerPixel\":32,\"bytes\":8}",
             "{\"item\":5,\"text\":\"shop.db\",\"valueA\":1,\"valueB\":2}",
             "{\"name\":\"Name\",\"value\":\"Knob\"}", "\"classes\":[\"Meter\"],\"controls\":[\"Dial\"]",
             "{\"name\":\"NoSuchEntryPoint\",\"status\":\"unknown\",\"sites\":1}", "\"compatible\":false"})
        EXPECT_NE(r.output.find(field), std::string::npos) << field << "\n" << r.output;
    // A JSON parser, when there is one, must accept it whole.
    if (runCommand("python3 -c 'pass'").status == 0) {
        // When python3 runs, the file is parsed whole and two values are printed: the settings
        // title and the number of missing entry points. The expected output is "Demo Title 2".
        writeFile(dir_->path("report.json"), r.output);
        const auto parsed = runCommand("python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                                       "print(d[\"project\"][\"settings\"][\"title\"], len(d[\"missingEntryPoints\"]))' " +
                                       dir_->path("report.json").string());
        EXPECT_EQ(parsed.output, "Demo Title 2\n");
    }
}

// Builds development files from one compiled object whose project table is reached only through a
// volatile variable. Inspect must then still locate the project description by its layout in the
// data.
TEST(InspectLayout, ProjectDescriptionWhoseAddressTheCodeComputesIsFoundByItsLayout) {
    REQUIRE_CROSS_COMPILER();
    TempDir dir;
    // The address travels through a volatile variable, so no call site shows it.
    const std::string object = compileC(dir, "app", R"SRC(
extern void RuntimeInit(void*);
static struct { unsigned kind; void* unused; unsigned length; unsigned char stream[21]; } settings = {4, 0, 21, {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 'F', 'a', 'r', ' ', 'A', 'w', 'a', 'y'}};
static unsigned filler[] = {0, 1, 2, 3};
static void* project[] = {(void*)0, (void*)1, &settings};
void ImageMain(void) {
    void* volatile handed = project;
    (void)filler;
    RuntimeInit(handed);
}
)SRC");
    const std::string dev = dir.path("dev").string();
    // Running imagetool on the object with --dev-dir writes the development files that inspect
    // then reads.
    ASSERT_EQ(runCommand(std::string(IMAGETOOL_EXE) + " " + object + " --dev-dir " + dev).status, 0);
    const auto r = runCommand(inspectCommand(dev));
    ASSERT_EQ(r.status, 0) << r.output;
    const auto lines = outputLines(r.output);
    // The report must say that the description was found by its layout.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("project description: found at data offset 0x", 0) == 0 &&
               line.find(" (by its layout)") != std::string::npos;
    })) << r.output;
    // The title comes from the settings stream: after twelve zero bytes, the byte 8 is followed by
    // exactly the eight characters of "Far Away", 21 bytes in all.
    expectLinesInOrder(lines, {"  application class: none (the built-in Application)", "  title: Far Away", "  MDI: no",
                               "  classes: 0", "  items: 1", "    1: settings", "compatible: yes"});
}


// The code offsets of the image's routines, from the map imagetool wrote.
std::map<std::string, std::uint32_t> codeSymbols(const std::string& mapFile) {
    // Reads the map word by word. A line starting with code gives a hexadecimal offset and a name;
    // any other line is skipped to its end.
    std::map<std::string, std::uint32_t> symbols;
    std::ifstream in(mapFile);
    std::string kind, offset, name;
    while (in >> kind) {
        if (kind == "code" && in >> offset >> name) symbols[name] = std::uint32_t(std::stoul(offset, nullptr, 16));
        else std::getline(in, name);
    }
    return symbols;
}

// Checks that --offset is mapped to the routine holding it, for both the executable and the
// development folder. The link map's code offsets serve as the expected values.
TEST_F(InspectExisting, AnOffsetIsNamedByTheRoutineThatHoldsIt) {
    const auto symbols = codeSymbols(app_.linkMap);
    ASSERT_TRUE(symbols.count("_demo_on_open") && symbols.count("_demo_run") && symbols.count("_ImageMain"));
    // Where the entry routine ends: the next routine of the map, or the end of the code.
    const auto first = runCommand(inspectCommand(app_.executable, "--offset 0"));
    ASSERT_EQ(first.status, 0) << first.output;
    const auto of = first.output.find("(of ");
    ASSERT_NE(of, std::string::npos) << first.output;
    std::uint32_t entryEnd = std::uint32_t(std::stoul(first.output.substr(of + 4)));
    // entryEnd becomes the nearest routine start after _ImageMain, or the code size if none
    // follows. With the entry at 0x20 and other starts at 0x40 and 0x60, entryEnd is 0x40.
    for (const auto& [name, offset] : symbols)
        if (offset > symbols.at("_ImageMain")) entryEnd = std::min(entryEnd, offset);
    struct Case {
        std::uint32_t offset;
        std::string routineLine;
    };
    // Builds a case lying into bytes past a routine's start; its expected routine line is filled
    // in below.
    const auto at = [&](const char* name, std::uint32_t into) {
        const std::uint32_t start = symbols.at(name);
        return Case{start + into, ""};
    };
    // The two handlers are a single instruction each; the entry routine is longer.
    std::vector<Case> cases = {at("_demo_on_open", 0), at("_demo_run", 0), at("_ImageMain", 3)};
    cases[0].routineLine = "  in DemoApp event Open, which starts at " + hexText(symbols.at("_demo_on_open")) + " (0x0 into it)";
    // demo_run serves both as the method DemoApp.Run and as the FileQuit menu handler, so its line
    // names both.
    cases[1].routineLine = "  in DemoApp.Run = DemoApp menu handler FileQuit, which starts at " +
                           hexText(symbols.at("_demo_run")) + " (0x0 into it)";
    cases[2].routineLine = "  in the entry routine, which starts at " + hexText(symbols.at("_ImageMain")) + " (0x3 into it)";
    // Every offset is asked of both targets, and both must name the same routines.
    for (const std::string& target : {app_.executable, app_.developmentDir}) {
        for (const Case& c : cases) {
            const auto r = runCommand(inspectCommand(target, "--offset " + hexText(c.offset)));
            ASSERT_EQ(r.status, 0) << r.output;
            const auto lines = outputLines(r.output);
            ASSERT_GE(lines.size(), 2u) << r.output;
            EXPECT_EQ(lines[0].rfind("image code offset " + hexText(c.offset) + " (of ", 0), 0u) << r.output;
            EXPECT_EQ(lines[1], c.routineLine) << target;
        }
        // The entry routine's last byte comes after calls it makes (the very
        // last may be a jump the compiler made of it): one of them is named.
        const auto r = runCommand(inspectCommand(target, "--offset " + std::to_string(entryEnd - 1)));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("  in the entry routine, which starts at"), std::string::npos) << r.output;
        const std::string callLine = "  the last call before it in that routine: ";
        const auto call = r.output.find(callLine);
        ASSERT_NE(call, std::string::npos) << r.output;
        const auto from = call + callLine.size();
        // The callee name runs from the label up to " (operand". Any of the entry routine's calls
        // listed below may be the last one before that byte.
        const std::string callee = r.output.substr(from, r.output.find(" (operand", from) - from);
        EXPECT_TRUE(callee == "RuntimeRun" || callee == "M Dial!Spin" || callee == "NoSuchEntryPoint") << r.output;
        // Past the code: an error naming the code's size.
        const auto past = runCommand(inspectCommand(target, "--offset 0x7FFFFFFF"));
        // The status must be nonzero and the message must say the offset lies past the code.
        EXPECT_NE(past.status, 0);
        EXPECT_NE(past.output.find("lies past the image's code"), std::string::npos) << past.output;
    }
}

}  // namespace
}  // namespace imagetool
