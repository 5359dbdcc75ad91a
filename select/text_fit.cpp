// Texts of the Grand Prix bracket.
#include "select/text_fit.hpp"

#include <cstdio>

#include "app/state/seconds_text.hpp"

namespace qv::select {

// Turns names and times into display text; a name too wide for its box is cut by trial, one
// character shorter each round, until `width` accepts it.
std::string fitPlayerName(const std::string& name, double maxWidth,
                          const std::function<double(const std::string&)>& width) {
    if (width(name) <= maxWidth) return utf8Prefix(name, 28);
    for (std::size_t n = std::min<std::size_t>(27, utf8Length(name)); n > 0; --n) {
        std::string cut = utf8Prefix(name, n);
        if (width(cut) <= maxWidth) return cut;
    }
    // Reached when not even the first character fits, so callers must cope with an empty text.
    return {};
}

std::string legTime(double seconds) {
    if (seconds == 0) return "-";
    return secondsText(seconds);
}

std::string plainTotal(double seconds) {
    if (seconds == 0) return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14g", seconds);
    return buf;
}

}  // namespace qv::select
