// The line that bench/run.sh gathers into its closing table, one for each
// ratio a benchmark measures against a baseline from the same run:
//     RATIO <name> <value> <target>
// name: the benchmark's and the measure's, one word (blanks and commas in
// what is passed become underscores); target: "<=X" when lower is better,
// ">=X" when higher is, "-" when the ratio is only reported.
#pragma once

#include <cstdio>
#include <string>

namespace bench {

inline void printRatio(std::string name, double value, const char* target) {
    for (char& c : name)
        if (c == ' ' || c == ',' || c == '\t') c = '_';
    std::printf("RATIO %s %.3f %s\n", name.c_str(), value, target);
    std::fflush(stdout);
}

}  // namespace bench
