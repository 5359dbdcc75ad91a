// Test-name suffixes for tables of cases. gtest takes only letters, digits and '_', and a parameter it
// cannot print would otherwise name the test by its bytes, which change from run to run.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace testsupport {

// "two vertices" -> "twoVertices", "coinTableHorz[2].n" -> "coinTableHorz2N".
inline std::string caseName(std::string_view text) {
    std::string name;
    bool upper = false;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            name += upper && !name.empty() ? static_cast<char>(std::toupper(u)) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name.empty() ? "empty" : name;
}

}  // namespace testsupport
