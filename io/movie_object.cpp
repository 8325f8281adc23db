/*
 * Works out movie sizes and keeps the counted references that tie movie players and their play or
 * stop binding parts together. A size comes from the library's movie when the Movie holds one;
 * otherwise a movie is opened for the moment from the resource file's bytes, measured and
 * disposed. A player holds a reference to its Movie, which mediaMovieSetter sets and its
 * destructor drops. Each MoviePlayerAction holds a reference to its player plus an action code,
 * and performing it calls play or stop, both of which do nothing here.
 */
#include "io/movie_object.h"

#include <windows.h>

#include "io/quicktime_bridge.h"
#include "runtime/resource_block.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"

namespace rt {
namespace {

namespace Q = quicktime;
namespace A = layout::moviePlayerAction;

// The type must match what is stored at that offset of the object's layout; nothing checks it.
template <typename T>
T& field(ObjectInstance* o, int32_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(o) + offset);
}

// A resource begins with its big-endian length; the movie data follows.
Q::MovieHandle movieFromResource(int32_t number) {
    HANDLE file = nullptr;
    uint32_t position = 0;
    // The movie library must load before any resource is looked up; locateResource yields the open
    // file and the resource's byte position in it.
    if (!Q::load() || !locateResource(number, &file, &position)) return nullptr;
    char path[MAX_PATH];
    // The library opens movies by path, so the path is recovered from the handle. A result of
    // sizeof path or more means the buffer was too small, and that case is treated as failure.
    DWORD n = GetFinalPathNameByHandleA(file, path, sizeof path, FILE_NAME_NORMALIZED);
    if (n == 0 || n >= sizeof path) return nullptr;
    // Drops the "\\?\" prefix the call puts in front of the path, so "\\?\C:\app\res" becomes
    // "C:\app\res".
    const char* plain = (n > 4 && path[0] == '\\' && path[1] == '\\' && path[2] == '?' && path[3] == '\\') ? path + 4 : path;
    Q::MovieHandle movie = nullptr;
    // Skipping the 4-byte length word puts the read at the movie data: for a resource at position
    // 1000, the data starts at 1004.
    return Q::newMovieFromFileData(plain, position + 4, &movie) == 0 ? movie : nullptr;
}

MovieSize boxSize(Q::MovieHandle movie, bool identityMatrix) {
    Q::MacRect box{};
    // The movie's own matrix is saved, the box is measured under the identity matrix, and then the
    // saved matrix is put back even when measuring failed. The displayed transform is therefore
    // left as it was found.
    if (identityMatrix) {
        Q::MatrixRecord saved{}, identity{};
        if (Q::getMovieMatrix(movie, &saved) != 0 || Q::setIdentityMatrix(&identity) != 0) return {};
        Q::setMovieMatrix(movie, &identity);
        int32_t err = Q::getMovieBox(movie, &box);
        Q::setMovieMatrix(movie, &saved);
        if (err != 0) return {};
    } else if (Q::getMovieBox(movie, &box) != 0) {
        return {};
    }
    // A box with left 10, right 330, top 0 and bottom 240 gives 320 by 240.
    return MovieSize{box.right - box.left, box.bottom - box.top};
}

ObjectInstance* newPlayerAction(ObjectInstance* player, int32_t action) {
    ObjectInstance* part = newObject(builtInClass("MoviePlayerAction"));
    // objectAssign takes a counted reference to the player, which moviePlayerActionDestructor
    // releases.
    objectAssign(&field<ObjectInstance*>(part, A::Player), player);
    field<int32_t>(part, A::Action) = action;
    return part;
}

}  // namespace

// A null movie gives 0 by 0. Without a held library movie, each call reopens the resource data and
// disposes the temporary movie before returning.
MovieSize movieSize(ObjectInstance* movie, bool identityMatrix) {
    if (!movie) return {};
    if (auto held = field<Q::MovieHandle>(movie, layout::movie::LibraryMovie)) return boxSize(held, identityMatrix);
    Q::MovieHandle temporary = movieFromResource(field<int32_t>(movie, layout::movie::ResourceNumber));
    if (!temporary) return {};
    MovieSize size = boxSize(temporary, identityMatrix);
    Q::disposeMovie(temporary);
    return size;
}

void movieDestructor(ObjectInstance* movie, ClassRecord*) {
    Q::MovieHandle& held = field<Q::MovieHandle>(movie, layout::movie::LibraryMovie);
    // Clearing the field makes a second destructor call do nothing.
    if (held) Q::disposeMovie(held);
    held = nullptr;
}

void moviePlayerDestructor(ObjectInstance* player, ClassRecord*) {
    // Assigning null releases the player's reference to its Movie.
    objectAssign(&field<ObjectInstance*>(player, layout::moviePlayer::Movie), nullptr);
}

void moviePlayerActionDestructor(ObjectInstance* action, ClassRecord*) {
    objectAssign(&field<ObjectInstance*>(action, A::Player), nullptr);
}

void moviePlayerActionPerformAction(ObjectInstance* action) {
    if (!action) return;
    ObjectInstance* player = field<ObjectInstance*>(action, A::Player);
    // Code 0 plays; any other code stops.
    if (field<int32_t>(action, A::Action) == 0) RuntimeMediaPlay(player);
    else RuntimeMediaStop(player);
}

}  // namespace rt

extern "C" {

// A player never has a movie controller here: playing and stopping have
// nothing to act on.
void RuntimeMediaPlay(ObjectInstance*) {}
void RuntimeMediaStop(ObjectInstance*) {}

// These ignore the parameter word. The plain getters measure the box as displayed, and the Base
// getters measure it under the identity matrix.
int32_t movieWidthGetter(ObjectInstance* m, int32_t) { return rt::movieSize(m, false).width; }
int32_t movieHeightGetter(ObjectInstance* m, int32_t) { return rt::movieSize(m, false).height; }
int32_t movieBaseWidthGetter(ObjectInstance* m, int32_t) { return rt::movieSize(m, true).width; }
int32_t movieBaseHeightGetter(ObjectInstance* m, int32_t) { return rt::movieSize(m, true).height; }

// A null player is ignored; otherwise the previous Movie reference is replaced through
// objectAssign.
void mediaMovieSetter(ObjectInstance* player, int32_t, ObjectInstance* movie) {
    if (!player) return;
    rt::objectAssign(&rt::field<ObjectInstance*>(player, rt::layout::moviePlayer::Movie), movie);
}

ObjectInstance* mediaGetBoundPart(ObjectInstance* player, StringValue* name) {
    // Each call builds a new binding part, with code 0 for play and 1 for stop.
    if (rt::nameEqual(name, "getPlayAction")) return rt::newPlayerAction(player, 0);
    if (rt::nameEqual(name, "getStopAction")) return rt::newPlayerAction(player, 1);
    return nullptr;
}

// With no controller, its size is always 0.
int32_t mediaControllerWidthGetter(ObjectInstance*, int32_t) { return 0; }
int32_t mediaControllerHeightGetter(ObjectInstance*, int32_t) { return 0; }

// Every URL gives nil.
ObjectInstance* openURLMovie(StringValue*) { return nullptr; }

// Movie files open only through the movie library, which this runtime never
// uses: like a URL, a movie file gives nil (applications test for it).
ObjectInstance* FolderItemOpenMovie(ObjectInstance*) { return nullptr; }

}  // extern "C"
