/*
 * Loads the movie library once, looks its routines up by name into a table indexed by Routine, and
 * exposes typed wrappers that call through that table. The state is process-wide. load() runs on
 * the first wrapper call, and a successful load registers unload() as the event loop's
 * shutdownMovies hook. Each wrapper casts its table entry to the routine's signature and answers
 * kNotLoaded when it has no routine to call. The capability queries combine the library version
 * with mayBeUsed().
 */
#include "io/quicktime_bridge.h"

#include "runtime/event_loop.h"
#include "runtime/library_loading.h"

namespace rt::quicktime {
namespace {

// This list must keep the order of the Routine enum, because load() stores each address at the
// index of its name.
constexpr const char* kNames[kRoutineCount] = {
    "Gestalt", "FSMakeFSSpec", "GetGraphicsImporterForFile", "GraphicsImportGetBoundsRect",
    "GraphicsImportSetBoundsRect", "GraphicsImportGetImageDescription", "CloseComponent", "DisposeHandle",
    "GetGWorld", "SetGWorld", "GraphicsImportSetGWorld", "GraphicsImportDraw", "NewGWorldFromHBITMAP",
    "NewMovieController", "MCDoAction", "MCSetActionFilterWithRefCon", "MCGetControllerBoundsRect",
    "MCSetControllerBoundsRect", "DisposeMovieController", "DisposeMovie", "MCIdle", "NewMovieFromDataRef",
    "GetMovieBox", "OpenMovieFile", "NewMovieFromFile", "CloseMovieFile", "MCDraw", "CreatePortAssociation",
    "DestroyPortAssociation", "GetHWNDPort", "MacSetPort", "MCClick", "NativeEventToMacEvent", "MCIsPlayerEvent",
    "SetMovieGWorld", "NewMovieFromDataFork", "FSpOpenDF", "SetFPos", "FSRead", "GetMovieMatrix", "SetMovieMatrix",
    "SetIdentityMatrix", "SetMoviePlayHints", "GraphicsImportGetImageCount", "GraphicsImportSetImageIndex",
    "NewHandle",
};

// Because tried stays set, a failed load is final, and after unload() load() also keeps answering
// false.
bool tried = false;
bool isLoaded = false;
HMODULE library = nullptr;
FARPROC table[kRoutineCount] = {};

constexpr uint32_t kVersionSelector = 0x7174696D;  // 'qtim'
constexpr int32_t kPictureImportVersion = 0x02500000;
constexpr int32_t kMultiImageVersion = 0x04000000;

// The library's routines use the C calling convention.
template <typename Fn>
Fn routine(Routine r) {
    // A name the library lacks leaves a null entry, which this returns unchanged, so each
    // wrapper's null check also turns a missing routine into kNotLoaded.
    return load() ? reinterpret_cast<Fn>(table[r]) : nullptr;
}

// The library's file specification record: volume, directory, Pascal name.
struct FileSpec {
    int16_t volume;
    int32_t parent;
    uint8_t name[64];
};

void unloadHook() { unload(); }

}  // namespace

const char* routineName(Routine r) { return r >= 0 && r < kRoutineCount ? kNames[r] : nullptr; }

bool load() {
    if (tried) return isLoaded;
    tried = true;
    // The movie library installs itself into the system folder; it is looked
    // for there alone, never along a search path.
    library = loadSystemLibrary(kLibraryName);
    if (!library) return false;
    auto initialize = reinterpret_cast<int32_t (*)(int32_t)>(GetProcAddress(library, "InitializeQTML"));
    auto enter = reinterpret_cast<int32_t (*)()>(GetProcAddress(library, "EnterMovies"));
    // InitializeQTML must answer 0. On any failure the library is freed, and since tried is
    // already set, it is never loaded again.
    if (!initialize || !enter || initialize(0) != 0) {
        FreeLibrary(library);
        library = nullptr;
        return false;
    }
    enter();
    // The table is filled only after EnterMovies has run.
    for (int i = 0; i < kRoutineCount; ++i) table[i] = GetProcAddress(library, kNames[i]);
    isLoaded = true;
    // Registered only after a successful load, so shutdown calls unload() only for a library that
    // was entered.
    eventLoopHooks().shutdownMovies = &unloadHook;
    return true;
}

bool loadWasTried() { return tried; }
bool loaded() { return isLoaded; }

void unload() {
    if (!isLoaded) return;
    // This runs load() in reverse: ExitMovies, then TerminateQTML, then freeing the library.
    // Clearing the table afterwards makes later wrappers answer kNotLoaded instead of calling into
    // a freed module.
    if (auto exitMovies = reinterpret_cast<void (*)()>(GetProcAddress(library, "ExitMovies"))) exitMovies();
    if (auto terminate = reinterpret_cast<void (*)()>(GetProcAddress(library, "TerminateQTML"))) terminate();
    FreeLibrary(library);
    library = nullptr;
    isLoaded = false;
    for (FARPROC& p : table) p = nullptr;
}

int32_t gestalt(uint32_t selector, int32_t* response) {
    auto fn = routine<int16_t (*)(uint32_t, int32_t*)>(kGestalt);
    // The library's 16-bit result is widened to the bridge's 32-bit one.
    return fn ? fn(selector, response) : kNotLoaded;
}

int32_t getMovieBox(MovieHandle movie, MacRect* box) {
    auto fn = routine<void (*)(MovieHandle, MacRect*)>(kGetMovieBox);
    if (!fn) return kNotLoaded;
    fn(movie, box);
    return 0;
}

int32_t getMovieMatrix(MovieHandle movie, MatrixRecord* matrix) {
    auto fn = routine<void (*)(MovieHandle, MatrixRecord*)>(kGetMovieMatrix);
    if (!fn) return kNotLoaded;
    fn(movie, matrix);
    return 0;
}

int32_t setMovieMatrix(MovieHandle movie, const MatrixRecord* matrix) {
    auto fn = routine<void (*)(MovieHandle, const MatrixRecord*)>(kSetMovieMatrix);
    if (!fn) return kNotLoaded;
    fn(movie, matrix);
    return 0;
}

int32_t setIdentityMatrix(MatrixRecord* matrix) {
    auto fn = routine<void (*)(MatrixRecord*)>(kSetIdentityMatrix);
    if (!fn) return kNotLoaded;
    fn(matrix);
    return 0;
}

int32_t disposeMovie(MovieHandle movie) {
    auto fn = routine<void (*)(MovieHandle)>(kDisposeMovie);
    if (!fn) return kNotLoaded;
    fn(movie);
    return 0;
}

int32_t newMovieFromFileData(const char* path, uint32_t offset, MovieHandle* movie) {
    auto makeSpec = routine<int16_t (*)(int16_t, int32_t, const uint8_t*, FileSpec*)>(kFSMakeFSSpec);
    auto openFork = routine<int16_t (*)(const FileSpec*, int8_t, int16_t*)>(kFSpOpenDF);
    auto fromFork = routine<int16_t (*)(MovieHandle*, int16_t, int32_t, int16_t)>(kNewMovieFromDataFork);
    auto closeFile = routine<int16_t (*)(int16_t)>(kCloseMovieFile);
    if (!makeSpec || !openFork || !fromFork || !closeFile) return kNotLoaded;
    // The path becomes a length-prefixed name whose first byte is its length, so a path over 255
    // bytes answers -1 before any library call.
    uint8_t name[256];
    size_t n = lstrlenA(path);
    if (n > 255) return -1;
    name[0] = static_cast<uint8_t>(n);
    CopyMemory(name + 1, path, n);
    FileSpec spec{};
    int32_t err = makeSpec(0, 0, name, &spec);
    // A failure in FSMakeFSSpec or FSpOpenDF returns that error and leaves no fork open.
    if (err != 0) return err;
    int16_t fork = 0;
    if ((err = openFork(&spec, 1, &fork)) != 0) return err;
    err = fromFork(movie, fork, static_cast<int32_t>(offset), 0);
    // The fork is closed whether or not the movie was read.
    closeFile(fork);
    return err;
}

int32_t version() {
    int32_t v = 0;
    // Any Gestalt error, kNotLoaded included, gives 0, so every version threshold test fails
    // without the library.
    return gestalt(kVersionSelector, &v) == 0 ? v : 0;
}

bool mayBeUsed() { return false; }

// Both conditions must hold; since mayBeUsed() answers false, both queries answer false whatever
// the version.
bool canImportPictures() { return version() >= kPictureImportVersion && mayBeUsed(); }
bool canImportMultiImagePictures() { return version() >= kMultiImageVersion && mayBeUsed(); }

}  // namespace rt::quicktime
