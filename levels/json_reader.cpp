// Numbers of the level data, including sizes given as fractions of the content width and height.
#include "levels/json_reader.hpp"

#include <cmath>

namespace qv::detail {

double JsonReader::toNumber(const nlohmann::json& v, const std::string& where) const {
    if (v.is_number()) {
        double d = v.get<double>();
        if (!std::isfinite(d)) throw FieldError(where, "not a finite number");
        return d;
    }
    if (v.is_string()) {
        // "_W*0.05" or "_H*0.38": worked out once, here, against the content size of the first load.
        const std::string s = v.get<std::string>();
        if (s.size() > 3 && s[0] == '_' && (s[1] == 'W' || s[1] == 'H') && s[2] == '*') {
            std::size_t used = 0;
            double k = 0;
            try {
                k = std::stod(s.substr(3), &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used == s.size() - 3 && std::isfinite(k)) return k * (s[1] == 'W' ? size_.W : size_.H);
        }
        throw FieldError(where, "\"" + s + "\" is neither a number nor a size like \"_W*0.05\"");
    }
    throw FieldError(where, "expected a number");
}

}  // namespace qv::detail
