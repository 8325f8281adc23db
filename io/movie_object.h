// Movie objects and the movie player control's entry points. A Movie holds
// either a movie of the movie library (only openURLMovie would set one) or the
// number of a movie stored among the application's resources. Players never
// get a movie controller in this runtime, so they stay empty and silent.
#pragma once

#include <cstdint>

#include "object/object.h"
#include "object/string_value.h"

namespace rt::layout::movie {
constexpr int32_t ResourceNumber = 16;  // the project item's value word
constexpr int32_t LibraryMovie = 24;    // the library's movie, or null
}  // namespace rt::layout::movie
namespace rt::layout::moviePlayerAction {
constexpr int32_t Player = 24;  // object (a reference)
constexpr int32_t Action = 28;  // 0 play, 1 stop
}  // namespace rt::layout::moviePlayerAction

namespace rt {

struct MovieSize {
    int32_t width = 0;
    int32_t height = 0;
};
// The movie's box, as displayed (identityMatrix false) or under the identity
// matrix; 0 by 0 when the movie library cannot say.
MovieSize movieSize(ObjectInstance* movie, bool identityMatrix);

void movieDestructor(ObjectInstance* movie, ClassRecord* cls);
// Drops the player's Movie.
void moviePlayerDestructor(ObjectInstance* player, ClassRecord* cls);
void moviePlayerActionDestructor(ObjectInstance* action, ClassRecord* cls);
// "PerformAction" of the binding part: plays or stops its player.
void moviePlayerActionPerformAction(ObjectInstance* action);

}  // namespace rt

extern "C" {
void RuntimeMediaPlay(ObjectInstance* player);
void RuntimeMediaStop(ObjectInstance* player);
int32_t movieWidthGetter(ObjectInstance* movie, int32_t param);
int32_t movieHeightGetter(ObjectInstance* movie, int32_t param);
int32_t movieBaseWidthGetter(ObjectInstance* movie, int32_t param);
int32_t movieBaseHeightGetter(ObjectInstance* movie, int32_t param);
void mediaMovieSetter(ObjectInstance* player, int32_t param, ObjectInstance* movie);
// "getPlayAction" or "getStopAction": a new binding part; nil otherwise.
ObjectInstance* mediaGetBoundPart(ObjectInstance* player, StringValue* name);
int32_t mediaControllerWidthGetter(ObjectInstance* player, int32_t param);
int32_t mediaControllerHeightGetter(ObjectInstance* player, int32_t param);
ObjectInstance* openURLMovie(StringValue* url);
ObjectInstance* FolderItemOpenMovie(ObjectInstance* item);
}
