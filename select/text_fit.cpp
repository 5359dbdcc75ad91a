// Texts of the Grand Prix bracket.
#include "select/text_fit.hpp"

#include <cstdio>

namespace qv::select {

namespace {

// Bytes of the UTF-8 character that starts at `i`; 1 for a byte that starts none.
std::size_t charBytes(const std::string& s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

}  // namespace

std::size_t utf8Length(const std::string& text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += charBytes(text, i)) ++n;
    return n;
}

std::string utf8Prefix(const std::string& text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < text.size(); ++n) i += charBytes(text, i);
    return text.substr(0, i);
}

std::string fitPlayerName(const std::string& name, double maxWidth,
                          const std::function<double(const std::string&)>& width) {
    if (width(name) <= maxWidth) return utf8Prefix(name, 28);
    for (std::size_t n = std::min<std::size_t>(27, utf8Length(name)); n > 0; --n) {
        std::string cut = utf8Prefix(name, n);
        if (width(cut) <= maxWidth) return cut;
    }
    return {};
}

std::string legTime(double seconds) {
    if (seconds == 0) return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", seconds);
    return buf;
}

std::string plainTotal(double seconds) {
    if (seconds == 0) return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14g", seconds);
    return buf;
}

}  // namespace qv::select
