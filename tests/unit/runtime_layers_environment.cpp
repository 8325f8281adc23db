// Every in-process test runs on the layers assembled as the main function
// assembles them: class routines, entry lookup, message box and exit hooks.
#include <gtest/gtest.h>

#include "loader/layer_assembly.h"

namespace {

class RuntimeLayers : public ::testing::Environment {
public:
    void SetUp() override { rt::assembleRuntimeLayers(); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new RuntimeLayers);

}  // namespace
