// The bridge to the movie library, loaded on demand from "qtmlClient.dll" and
// reached only through a table of routines looked up by name. Loading is tried
// once per process; every bridge call loads first and, when the library is
// not there, answers the error result 1 without calling anything.
//
// Whether the library may be used for playing movies and importing pictures
// is a separate question, which this runtime always answers no: movie players
// stay empty and only BMP files open as pictures. The movie size getters still
// ask the library when it is installed.
#pragma once

#include <windows.h>

#include <cstdint>

namespace rt::quicktime {

// The routines, in the order they are looked up.
enum Routine : int {
    kGestalt, kFSMakeFSSpec, kGetGraphicsImporterForFile, kGraphicsImportGetBoundsRect,
    kGraphicsImportSetBoundsRect, kGraphicsImportGetImageDescription, kCloseComponent, kDisposeHandle,
    kGetGWorld, kSetGWorld, kGraphicsImportSetGWorld, kGraphicsImportDraw, kNewGWorldFromHBITMAP,
    kNewMovieController, kMCDoAction, kMCSetActionFilterWithRefCon, kMCGetControllerBoundsRect,
    kMCSetControllerBoundsRect, kDisposeMovieController, kDisposeMovie, kMCIdle, kNewMovieFromDataRef,
    kGetMovieBox, kOpenMovieFile, kNewMovieFromFile, kCloseMovieFile, kMCDraw, kCreatePortAssociation,
    kDestroyPortAssociation, kGetHWNDPort, kMacSetPort, kMCClick, kNativeEventToMacEvent, kMCIsPlayerEvent,
    kSetMovieGWorld, kNewMovieFromDataFork, kFSpOpenDF, kSetFPos, kFSRead, kGetMovieMatrix, kSetMovieMatrix,
    kSetIdentityMatrix, kSetMoviePlayHints, kGraphicsImportGetImageCount, kGraphicsImportSetImageIndex,
    kNewHandle, kRoutineCount
};
const char* routineName(Routine routine);

constexpr const char* kLibraryName = "qtmlClient.dll";
constexpr int32_t kNotLoaded = 1;  // what every bridge call answers without the library

// Loads the library on the first call (InitializeQTML(0), EnterMovies, then the
// table); later calls report the first outcome.
bool load();
bool loadWasTried();
bool loaded();
// ExitMovies, TerminateQTML and freeing the library, when it was loaded.
void unload();

// The library's own types, as far as the runtime touches them.
struct MacRect {
    int16_t top, left, bottom, right;
};
struct MatrixRecord {
    int32_t matrix[3][3];
};
using MovieHandle = void*;

// ---- bridge calls: 0 (noErr) or the library's error; kNotLoaded without it ----
int32_t gestalt(uint32_t selector, int32_t* response);
int32_t getMovieBox(MovieHandle movie, MacRect* box);
int32_t getMovieMatrix(MovieHandle movie, MatrixRecord* matrix);
int32_t setMovieMatrix(MovieHandle movie, const MatrixRecord* matrix);
int32_t setIdentityMatrix(MatrixRecord* matrix);
int32_t disposeMovie(MovieHandle movie);
// A movie from the data fork of the file at path, starting at offset.
int32_t newMovieFromFileData(const char* path, uint32_t offset, MovieHandle* movie);

// The library's version ('qtim'), or 0 without it.
int32_t version();
// The question whether the library may be used: always no in this runtime.
bool mayBeUsed();
// Picture import needs version 0x02500000, multi-image pictures 0x04000000,
// and then the permission above.
bool canImportPictures();
bool canImportMultiImagePictures();

}  // namespace rt::quicktime
