// A save file's record rows: row 5 (the progress record) and row 60 (the device's accounts).
#include <cstdint>
#include <string_view>

#include "app/save/save_record.hpp"
#include "app/state/globals.hpp"
#include "engine/core/log.hpp"
#include "engine/store/json.hpp"

// Parses the input and, when that works, applies the value to a fresh Globals, builds a record
// from that state, then reads the same value as accounts and as friends. Results are dropped, so
// only a crash fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto quiet = engine::log::setSink([](engine::log::Level, std::string_view) {});
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = engine::store::parseJson(text);
    if (!value) return 0;
    qv::Globals g;
    qv::applySaveRecord(g, value.value());
    (void)qv::buildSaveRecord(g, true);
    (void)qv::listFromJson<qv::PlayerEntry>(value.value());
    (void)qv::friendsFromJson(value.value());
    return 0;
}
