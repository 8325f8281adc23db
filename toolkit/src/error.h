#pragma once
#include <stdexcept>
#include <string>

namespace imagetool {

// Every refusal is reported through this; main prints it as one line.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace imagetool
