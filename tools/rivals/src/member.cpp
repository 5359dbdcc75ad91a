#include "member.hpp"

#include <nlohmann/json.hpp>

namespace rivals {

std::string memberText(const Recording& r) {
    using nlohmann::json;
    // Written key by key: a JSON object of the library would sort its keys.
    std::string out = "{\"ghostTable\":" + json(r.ghostTable).dump() +
                      ",\"ghostTable2\":" + json(r.ghostTable2).dump() +
                      ",\"TimeComplete\":" + json(r.levelTime).dump();
    if (r.car)
        out += ",\"carSelection\":" + std::to_string(r.car->selection) +
               ",\"carColor\":" + std::to_string(r.car->color) +
               ",\"carWheel\":" + std::to_string(r.car->wheel) +
               ",\"carDecal\":" + std::to_string(r.car->decal);
    return out + "}";
}

}  // namespace rivals
