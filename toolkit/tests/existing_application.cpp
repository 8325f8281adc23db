#include "existing_application.h"

#include <cstdio>
#include <stdexcept>

#include "runtime_entry_list.h"
#include "window_description.h"

namespace imagetool::testing {

namespace {

// Appends the low two bytes of v, low byte first; le32 below is built from two of these calls.
void le16(std::string& s, unsigned v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
void le32(std::string& s, unsigned v) { le16(s, v & 0xFFFF), le16(s, v >> 16); }

// A plug-in offering a control "Dial" (definition version 4) and a class
// "Meter" with a constructor, registered from MORXPluginMain.
constexpr const char* kPluginSource = R"SRC(
typedef void* (*Resolver)(const char*);
typedef void (*Register)(void*);
static void meterConstruct(void* self, void* cls) { (void)self; (void)cls; }
static struct { int unused; const char* name; int more[3]; void* construct; void* destroy; } meterClass =
    {0, "Meter", {0}, meterConstruct, 0};
static struct { int unused; const char* name; const char* type; int flags; int get; int set; int parameter; int rest[3]; }
    dialProperties[] = {{0, "Angle", "Integer", 0, -1, -1, 0, {0}}};
static int dialSpin(void* self) { (void)self; return 1; }
static struct { void* routine; void* second; const char* declaration; } dialMethods[] = {{dialSpin, 0, "Spin"}};
static struct { const char* declaration; void* slot; } dialEvents[] = {{"Turned(angle As Integer)", 0}};
static void* dialBehaviour[14];
static struct { int version; const char* name; int dataSize; int flags; int unread[4]; void* properties; int propertyCount;
                void* methods; int methodCount; void* events; int eventCount; void* behaviour; int dataOffset;
                void* routines; int routineCount; const char* interfaces; }
    dialControl = {4, "Dial", 8, 1, {0}, dialProperties, 1, dialMethods, 1, dialEvents, 1, dialBehaviour, 0, 0, 0, 0};
__declspec(dllexport) void MORXPluginMain(Resolver resolve) {
    ((Register)resolve("RegisterPluginVersion"))((void*)4);
    ((Register)resolve("PluginRegisterClass"))(&meterClass);
    ((Register)resolve("PluginRegisterControl"))(&dialControl);
}
)SRC";

// The image. NOT_IMPLEMENTED is replaced by an entry point this runtime lists
// without implementing it.
constexpr const char* kApplicationSource = R"SRC(
typedef struct { int refCount; unsigned char* buffer; int capacity; int length; } StringValue;
#define STR(name, lit) \
    static struct { unsigned char length; char text[sizeof(lit)]; } name##_text = {sizeof(lit) - 1, lit}; \
    static StringValue name = {0x3FFFFFFF, (unsigned char*)&name##_text, sizeof(lit) + 1, sizeof(lit) - 1}
extern void RuntimeInit(void*);
extern void* RuntimeCreateWindow(void*, void*);
extern void RuntimeRun(void);
extern void Win32InstallPlugins(void*);
extern int NOT_IMPLEMENTED(void);
extern int NoSuchEntryPoint(void);
extern unsigned __stdcall GetTickCount(void) __asm__("X$kernel32.dll$GetTickCount");
extern int DialSpin(void*) __asm__("M$Dial$Spin");
extern unsigned char demo_window[];
extern unsigned char plugin_file[];

STR(application, "Application");
STR(app_name, "DemoApp");
STR(window_name, "Window");
STR(run_name, "Run");
STR(open_name, "Open");
STR(quit_name, "FileQuit");
void demo_on_open(void* self) { (void)self; }
void demo_run(void* self) { (void)self; }
static void* application_ref[] = {(void*)1, &application};
static void* window_ref[] = {(void*)1, &window_name};
static void* app_class[] = {0, (void*)32, &app_name, (void*)0, 0, 0,
                            (void*)0, (void*)1, &run_name, demo_run, (void*)1, &open_name, demo_on_open, 0,
                            (void*)1, &quit_name, demo_run, (void*)0};
static struct { unsigned kind; void* unused; unsigned length; unsigned char stream[45]; } settings = {4, 0, 45, {
    0, 0, 0, 0, 0, 0, 0, 0, 14,
    1, 4, 'T', 'E', 'X', 'T', 4, 'D', 'E', 'M', 'O', 3, 'd', 'o', 'c', 0,
    2, 2, 'm', '0', 3, 'E', 'r', 'r',
    1, 10, 'D', 'e', 'm', 'o', ' ', 'T', 'i', 't', 'l', 'e'}};
/* One menu "File" with one item "Quit" (key Q); the item's last six fields are zero. */
static struct { unsigned kind; unsigned length; unsigned char bytes[47]; } menu_bar = {2, 47, {
    1, 0, 4, 'F', 'i', 'l', 'e', 8, 'F', 'i', 'l', 'e', 'M', 'e', 'n', 'u', 0, 0, 0, 0, 0, 0, 0,
    1, 0, 4, 'Q', 'u', 'i', 't', 8, 'F', 'i', 'l', 'e', 'Q', 'u', 'i', 't', 0, 1, 'Q'}};
static unsigned picture[] = {1, 7, 32, 2, 1, 8, 0x00FF0000, 0x0000FF00};
static const char database_text[] = "shop.db";
static void* database[] = {(void*)10, (void*)7, (void*)database_text, (void*)1, (void*)2};
static void* the_object;
static void* object_item[] = {(void*)5, (void*)2, &the_object};
static void* project[] = {(void*)3, application_ref, window_ref, app_class,
                          (void*)6, &settings, &menu_bar, picture, 0, database, object_item};
static void* main_window;

void ImageMain(void) {
    Win32InstallPlugins(plugin_file);
    RuntimeInit(project);
    RuntimeCreateWindow(demo_window, &main_window);
    if (GetTickCount() == 1) NOT_IMPLEMENTED();
    if (GetTickCount() == 2) NoSuchEntryPoint();
    DialSpin(main_window);
    RuntimeRun();
}
)SRC";

std::string cBytes(const Bytes& bytes) {
    std::string out;
    // Comma-separated decimal bytes, with a line break after every 32, so the generated C source
    // keeps short lines.
    for (std::size_t i = 0; i < bytes.size(); ++i) out += (i ? "," : "") + std::to_string(bytes[i]) + (i % 32 == 31 ? "\n" : "");
    return out;
}

void run(const std::string& command) {
    const auto r = runCommand(command);
    // The exception carries the command and its output, and it propagates out of
    // buildExistingApplication when any tool fails.
    if (r.status != 0) throw std::runtime_error(command + " failed:\n" + r.output);
}

}  // namespace

std::string iconFile(int seed) {
    std::string pixels;
    // 256 pixels for 16x16; the top byte is always 0xFF, and the rest varies with seed and
    // position.
    for (int i = 0; i < 256; ++i) le32(pixels, 0xFF000000u | unsigned(seed * 0x010203 + i));
    std::string image;
    // Info header: size 40, width 16, height 32 (twice 16, since the height covers the colour
    // image and its mask), one plane, 32 bits per pixel.
    le32(image, 40), le32(image, 16), le32(image, 32), le16(image, 1), le16(image, 32);
    // Uncompressed; the image size counts the 1024 pixel bytes plus a 64-byte mask, which is 16
    // rows of 4 bytes each once 16 bits are padded to a word.
    le32(image, 0), le32(image, unsigned(pixels.size() + 64)), le32(image, 0), le32(image, 0), le32(image, 0), le32(image, 0);
    image += pixels + std::string(64, '\0');
    std::string ico;
    // Icon directory: reserved 0, type 1 (icon), one entry.
    le16(ico, 0), le16(ico, 1), le16(ico, 1);
    ico += char(16), ico += char(16), ico += char(0), ico += char(0);
    // The entry gives planes, depth, the image's byte size and its offset 22, which is the 6-byte
    // directory plus the 16-byte entry.
    le16(ico, 1), le16(ico, 32), le32(ico, unsigned(image.size())), le32(ico, 22);
    return ico + image;
}

ExistingApplication buildExistingApplication(const TempDir& dir) {
    ExistingApplication app;
    // Takes the first listed entry point that is not implemented; the loop stops as soon as one is
    // found.
    for (std::size_t i = 0; i < kRuntimeEntryCount && app.notImplemented.empty(); ++i)
        if (!kRuntimeEntries[i].implemented) app.notImplemented = kRuntimeEntries[i].name;

    // The plug-in DLL, carried in the image as an embedded plug-in file.
    writeFile(dir.path("dial.c"), kPluginSource);
    run(std::string(CROSS_CC) + " -shared -O1 -o " + dir.path("dial.dll").string() + " " + dir.path("dial.c").string());
    const Bytes dll = readFile(dir.path("dial.dll"));
    // The size 5 + 8 + dll.size() counts everything after the size field: the 4 unused bytes, the
    // length byte, the 8 name bytes and the DLL itself.
    const std::string plugin = "struct { void* next; unsigned size; unsigned char unused[4]; unsigned char nameLength;\n"
                               "  char name[8]; unsigned char bytes[" + std::to_string(dll.size()) + "]; } plugin_file = {0, " +
                               std::to_string(5 + 8 + dll.size()) + ", {0}, 8, {'d','i','a','l','.','d','l','l'}, {" +
                               cBytes(dll) + "}};\n";

    // One window of class 1 with a title and width, two controls of class 1, and a binding from
    // control 0 to control 1 through binder class 1.
    WindowText window = parseWindowText(
        "window 1\nTitle = Demo\nWidth = 300\ncontrol 1\nName = Knob\nLeft = 10\ncontrol 1\nName = Label\n"
        "binding 0 1 1\n");
    const std::string windowC = windowAsCSource("demo_window", compileWindow(window));

    std::string source = kApplicationSource;
    const std::string placeholder = "NOT_IMPLEMENTED";
    // When every listed entry point is implemented, a name that does not exist is used instead, so
    // the image still calls something this runtime lacks.
    const std::string entry = app.notImplemented.empty() ? "AlsoNoSuchEntryPoint" : app.notImplemented;
    // Replaces each occurrence, searching again from the start after every replacement.
    for (std::size_t at; (at = source.find(placeholder)) != std::string::npos;) source.replace(at, placeholder.size(), entry);
    const std::string objects = compileC(dir, "app", source) + " " + compileC(dir, "window", windowC) + " " +
                                compileC(dir, "plugin", plugin);

    writeFile(dir.path("one.res"), "first resource");
    writeFile(dir.path("three.res"), "third");
    writeFile(dir.path("foreign.ico"), iconFile(1));
    app.foreignRuntime = buildRuntimeStandIn(
        dir, "foreign", std::string("PICK\0\0\0\0", 8),
        "101 PICKLE \"foreign.bin\"\n1 ICON \"foreign.ico\"\n"
        "1 VERSIONINFO\nFILEVERSION 3,1,4,1\nBEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"040904B0\"\n"
        "  BEGIN\n   VALUE \"ProductName\", \"Foreign Runtime\"\n  END\n END\nEND\n");
    app.executable = dir.path("demo.exe").string();
    app.developmentDir = dir.path("demo_dev").string();
    app.linkMap = dir.path("demo.map").string();
    // Resources 1 and 3 are given and 2 is left out; the link map and the development files are
    // also written.
    run(std::string(IMAGETOOL_EXE) + " " + objects + " --map " + app.linkMap + " --runtime " + app.foreignRuntime +
        " --out " + app.executable +
        " --dev-dir " + app.developmentDir + " --resource 1=" + dir.path("one.res").string() + " --resource 3=" +
        dir.path("three.res").string());
    return app;
}

}  // namespace imagetool::testing

namespace imagetool::testing {

std::vector<std::string> outputLines(const std::string& output) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each newline ends a line, which is stored without it; a carriage return before the newline
    // stays in the line.
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    // A last line without a newline is kept; output that ends in a newline adds no empty line, and
    // empty output gives no lines.
    if (start < output.size()) lines.push_back(output.substr(start));
    return lines;
}

}  // namespace imagetool::testing
