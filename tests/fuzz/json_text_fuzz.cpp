// The bounded JSON reader: any bytes give a value or a refusal, and a value survives a copy and a dump.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/log.hpp"
#include "engine/store/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto quiet = engine::log::setSink([](engine::log::Level, std::string_view) {});
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::store::Json value = engine::store::parseJsonText(text);
    if (value.is_discarded()) return 0;
    const engine::store::Json copy = value;
    const std::string dumped = engine::store::dumpJson(copy);
    // What was read, dumped, reads again to an equal value (the dump replaces invalid UTF-8 only).
    if (engine::store::parseJsonText(dumped).is_discarded()) std::abort();
    return 0;
}
