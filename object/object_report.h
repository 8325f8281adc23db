// The object lines of debugDumpObjects come from the object runtime, which
// installs a reporter when it starts; until then there are no live instances.
#pragma once

#include <string>
#include <vector>

namespace rt {

struct LiveObjectReport {
    int count = 0;
    std::vector<std::string> classNames;  // newest first
};
using LiveObjectReporter = LiveObjectReport (*)();
void setLiveObjectReporter(LiveObjectReporter reporter);
LiveObjectReport reportLiveObjects();

}  // namespace rt
