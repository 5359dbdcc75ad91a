// The one way a time in seconds is written for the player: two decimals ("12.30").
#pragma once

#include <cstdio>
#include <string>

namespace qv {

inline std::string secondsText(double seconds) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", seconds);
    return buf;
}

}  // namespace qv
