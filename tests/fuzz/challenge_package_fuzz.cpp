// A friend's challenge package as the menu reads it after unpacking.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/log.hpp"
#include "engine/store/json_text.hpp"
#include "menu/menu_rules.hpp"

// Parses the input as JSON and passes the result to the package reader even when it is no object.
// The reader's answer and its reason are dropped, so a run fails only by crashing or by a
// sanitizer's report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto quiet = engine::log::setSink([](engine::log::Level, std::string_view) {});
    (void)quiet;
    static qv::Globals g;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const qv::Json package = engine::store::parseJsonText(text, "challenge package");
    std::string why;
    // Indexing by key needs an object, hence the checks before it.
    const std::string host = package.is_object() && package.contains("Host") && package["Host"].is_string()
                                 ? package["Host"].get<std::string>()
                                 : std::string("host");
    (void)qv::menu::readChallengePackage(package, host, g, &why);
    return 0;
}
