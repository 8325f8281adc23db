#pragma once
// An application as its owner has it: an image built with the toolkit,
// appended to a runtime that is not ours (a small program with a "PICKLE"
// resource, an icon and version information). The image has a project
// description (application class, settings, menu bar, picture, database and
// object items), a window, an embedded plug-in DLL, resources, DLL imports
// and two entry points this runtime does not provide.
#include <string>

#include "test_support.h"

namespace imagetool::testing {

struct ExistingApplication {
    std::string executable;       // the foreign runtime with the image appended
    std::string developmentDir;   // the same image as development files
    std::string foreignRuntime;   // the stand-in the image is appended to
    std::string notImplemented;   // an entry point listed but not implemented here ("" if none is left)
    std::string linkMap;          // the map imagetool wrote ("code OFFSET NAME" lines)
};

// Builds everything in `dir`; throws when a tool fails.
ExistingApplication buildExistingApplication(const TempDir& dir);

// A 16x16 32-bit icon file whose pixels depend on `seed`.
std::string iconFile(int seed);

}  // namespace imagetool::testing

#include <gtest/gtest.h>

#include <memory>

namespace imagetool::testing {

// Builds the application once for all tests of a suite.
class ExistingApplicationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!haveCrossCompiler() || !haveWindres()) return;
        dir_ = std::make_unique<TempDir>();
        app_ = buildExistingApplication(*dir_);
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override {
        if (!dir_) GTEST_SKIP() << "the i686 cross compiler or windres is missing";
    }

    static inline std::unique_ptr<TempDir> dir_;
    static inline ExistingApplication app_;
};

// The lines of a command's output.
std::vector<std::string> outputLines(const std::string& output);

}  // namespace imagetool::testing
