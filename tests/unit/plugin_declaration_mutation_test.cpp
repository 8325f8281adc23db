// Damaged plug-in declarations: 10,000 seeded mutations of sound method and
// event declarations (characters changed, dropped, doubled or inserted, the
// text cut, control bytes and high bytes) parsed as registration does. Each
// is accepted with a name and its parameters, or rejected with the
// diagnostic that names it; never a crash or a hang.
// DECLARATION_MUTATION_SEED replays a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "object/class_registry.h"
#include "object/memory.h"
#include "plugins/declaration_parser.h"
#include "../campaign_seed.h"

namespace {

using rt::plugins::DeclarationResult;

// Lookup callback handed to the parser, so a type name that is not a keyword type is resolved
// against the registered built-in classes.
ClassRecord* findBuiltIn(std::string_view name) { return rt::findClassByName(name); }

TEST(PluginDeclarationMutation, DamagedDeclarationsAreAcceptedOrReported) {
    // The static initializer runs the lock and class setup once per process, so repeated runs of
    // this test do not rebuild them; the comma expression runs both calls and then yields true.
    static bool ready = (rt::initGlobalLock(), rt::buildBuiltInClasses(), true);
    (void)ready;
    const uint32_t seed = testseed::campaignSeed("DECLARATION_MUTATION_SEED", "declaration mutation");
    // Every failure message carries the seed, so the same run can be replayed through the
    // environment variable.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // pick(n) gives a value in [0, n) and returns 0 for n == 0 instead of taking a modulo by zero;
    // for example, pick(1) is always 0.
    auto pick = [&](uint32_t n) { return n ? rng() % n : 0; };

    const std::string sound[] = {
        "Add(n As Integer, ByRef total As Double) As Boolean",
        "Open(f As FolderItem, Const mode As Integer) As FolderItem",
        "Paint(g As Graphics)",
        "Resize(ByVal w As Single, Var h As Single, c As Color)",
        "Name As String",
        "Tick",
        "Fill(a() As Integer, s As String) // a comment",
    };
    const char* const pieces[] = {"(", ")", ",", " As ", " ByRef ", " ByVal ", "Integer", "'", "//", "\"", "()",
                                  " Array ", "Nil", "\t", "\x01", "\xff", "~", "_", "9", " Rem "};
    int accepted = 0, badFormat = 0, badReturn = 0;
    const int kMutations = 10000;
    for (int i = 0; i < kMutations; ++i) {
        // Each mutation starts again from one of the sound declarations.
        std::string text = sound[pick(std::size(sound))];
        // One to four edits are made per mutation.
        for (uint32_t n = 1 + pick(4); n > 0; --n) {
            // at ranges over 0..size inclusive, so an insertion can also append at the very end.
            size_t at = pick(uint32_t(text.size() + 1));
            switch (pick(6)) {
            // Drops one to six characters; std::string::erase shortens the count when it runs past
            // the end.
            case 0: text.erase(std::min(at, text.size()), 1 + pick(6)); break;
            case 1: text.insert(at, pieces[pick(std::size(pieces))]); break;
            case 2: text.resize(std::min(at, text.size())); break;
            // Inserts one to three copies of a single random byte, taken from the low 8 bits of
            // the generator, so control and high bytes appear.
            case 3: text.insert(at, std::string(1 + pick(3), char(rng()))); break;
            // Doubles a piece of up to eight characters copied from elsewhere in the text; substr
            // clips the length at the end, and an empty text, which a cut can leave, is skipped.
            case 4: if (!text.empty()) text.insert(at, text.substr(pick(uint32_t(text.size())), 1 + pick(8))); break;
            // Overwrites one character only when at falls inside the text.
            default: if (at < text.size()) text[at] = char(rng());
            }
        }
        rt::plugins::ParsedDeclaration d;
        DeclarationResult r = rt::plugins::parseDeclaration(text, &findBuiltIn, d);
        if (r == DeclarationResult::Valid) {
            ++accepted;
            EXPECT_FALSE(d.name.empty()) << text;
        } else {
            (r == DeclarationResult::BadFormat ? badFormat : badReturn)++;
            std::string diagnostic = rt::plugins::declarationDiagnostic(r, text);
            // The diagnostic must contain the damaged text byte for byte, control and high bytes
            // included.
            EXPECT_NE(diagnostic.find(text), std::string::npos) << diagnostic;
        }
    }
    // Only a summary is printed; the split between outcomes is not asserted.
    std::printf("%d mutated declarations: %d accepted, %d refused as badly formed, %d for their return type\n",
                kMutations, accepted, badFormat, badReturn);
}

}  // namespace
