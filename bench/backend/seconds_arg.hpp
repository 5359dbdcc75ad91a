// The backend benchmarks' one argument, the seconds they run: a positive number and nothing else (a Google
// Benchmark flag among them is refused, not read as 0 s).
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace benchsupport {

inline bool readSeconds(const char* text, double& seconds) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v) || v <= 0) return false;
    seconds = v;
    return true;
}

// -1 when `seconds` is set (its default kept without an argument) and the benchmark runs; otherwise the
// exit code: 0 after --help, 2 after a bad argument. `what` says what the seconds are for.
inline int secondsArgument(int argc, char** argv, const char* name, const char* what, double& seconds) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: %s [seconds]  (%s, default %g)\n", name, what, seconds);
        return 0;
    }
    if (argc > 2 || (argc == 2 && !readSeconds(argv[1], seconds))) {
        std::fprintf(stderr,
                     "%s: takes one argument, the seconds %s (a positive number)\nusage: %s [seconds]\n",
                     name, what, name);
        return 2;
    }
    return -1;
}

}  // namespace benchsupport
