/*
 * Checks that linking refuses what an image cannot express, through two paths. linkSources must
 * throw an Error naming the object, symbol and reason. The imagetool command must print one line,
 * exit nonzero and leave no output behind. kCodeAddressInCode stores the absolute address of
 * on_open from code, and both tests use it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace imagetool {
namespace {

using namespace imagetool::testing;

constexpr const char* kCodeAddressInCode = R"(
void on_open(void) {}
void (*volatile handler)(void);
void ImageMain(void) { handler = on_open; }
)";

// Each case links in its own TempDir. Every fragment must appear in the error, so object names
// such as app.o and quoted symbol names are part of the message.
TEST(Refusals, NameWhatCannotBeExpressedInAnImage) {
    REQUIRE_CROSS_COMPILER();
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> sources;
        std::vector<std::string> fragments;
    } cases[] = {
        {"code address inside code", {{"app", kCodeAddressInCode}}, {"app.o", "'on_open'", "inside code"}},
        {"import address inside code",
         {{"app", "extern void RuntimeInit(void); void (*volatile h)(void);"
                  "void ImageMain(void) { h = RuntimeInit; }"}},
         {"app.o", "'RuntimeInit'", "inside code"}},
        {"import address in data",
         {{"app", "extern void RuntimeInit(void); void (*hook)(void) = RuntimeInit; void ImageMain(void) {}"}},
         {"app.o", "'RuntimeInit'", "stored in data"}},
        {"global defined twice",
         {{"one", "int shared = 1; void ImageMain(void) {}"}, {"two", "int shared = 2;"}},
         {"'shared'", "one.o", "two.o"}},
        {"missing entry", {{"app", "void Other(void) {}"}}, {"ImageMain"}},
        {"constructor section",
         {{"app", "int ready; void ImageMain(void) {} __attribute__((constructor)) void early(void) { ready = 1; }"}},
         {"app.o", ".ctors"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        try {
            linkSources(dir, c.sources);
            // Reaching this line means the link succeeded, which counts as a failure.
            ADD_FAILURE() << "linked although it should be refused";
        } catch (const Error& e) {
            // Each fragment is checked separately, so the error reports every fragment that is
            // missing.
            for (const auto& fragment : c.fragments) EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
    }
}

TEST(Refusals, CommandFailsWithOneLineAndWritesNothing) {
    REQUIRE_CROSS_COMPILER();
    TempDir dir;
    const std::string object = compileC(dir, "app", kCodeAddressInCode);
    std::filesystem::create_directory(dir.path("dev"));
    const auto r = runCommand(std::string(IMAGETOOL_EXE) + " " + object + " --dev-dir " + dir.path("dev").string() +
                              " --map " + dir.path("app.map").string());
    // The link is refused, so the process must exit with a nonzero status.
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.output.rfind("imagetool: ", 0), 0u) << r.output;
    // The first newline must be the last character: exactly one line, and not an empty one.
    EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << r.output;
    EXPECT_NE(r.output.find("absolute address of code symbol 'on_open' inside code"), std::string::npos) << r.output;
    // The dev folder created before the run stays empty and the map file never appears, so a
    // refused link writes neither.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path("dev")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("app.map")));
}

}  // namespace
}  // namespace imagetool
