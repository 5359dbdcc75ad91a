// A stored ghost row, read and then written over with a new entry: the writer never leaves a row the
// reader refuses.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/save/ghost_rows.hpp"
#include "engine/core/log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto quiet = engine::log::setSink([](engine::log::Level, std::string_view) {});
    (void)quiet;
    const std::string row(reinterpret_cast<const char*>(data), size);
    if (auto map = qv::parseGhostRow(row)) {
        const auto styles = qv::recordFromJson<qv::GhostStyleMap>(*map);
        for (auto style :
             {qv::RaceStyle::Normal, qv::RaceStyle::Mirror, qv::RaceStyle::Invert, qv::RaceStyle::Rotation})
            (void)qv::ghostFor(styles, style);
    }
    const qv::Json entry = qv::Json::array({{{"t", 0.5}, {"x", 1}}});
    auto written = qv::ghostRowWithEntry(&row, qv::RaceStyle::Mirror, entry);
    if (!written) std::abort();
    auto back = qv::parseGhostRow(*written);
    if (!back || !back->contains("mirror") || (*back)["mirror"] != entry) std::abort();
    return 0;
}
