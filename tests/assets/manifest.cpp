// Loads the asset manifest once per test process.
#include "tests/assets/manifest.hpp"

#include <fstream>

namespace assets_test {

// Parses the manifest on the first call to entries and answers later queries from that one static
// list. The list is not changed once built, so find can return a pointer into it, whereas
// entriesOfKind hands out copies.
std::filesystem::path resourceDir() {
    return QUORVEX_RESOURCE_DIR;
}

const std::vector<nlohmann::json>& entries() {
    static const std::vector<nlohmann::json> list = [] {
        std::vector<nlohmann::json> out;
        std::ifstream in(resourceDir() / "assets/manifest.json");
        // With exceptions off, a missing or malformed file yields a discarded value, which is no
        // object, so the list stays empty.
        nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        if (doc.is_object() && doc.contains("assets") && doc["assets"].is_array()) {
            for (const auto& e : doc["assets"]) out.push_back(e);
        }
        return out;
    }();
    return list;
}

std::vector<nlohmann::json> entriesOfKind(const std::string& kind) {
    std::vector<nlohmann::json> out;
    for (const auto& e : entries())
        if (e.value("kind", "") == kind) out.push_back(e);
    return out;
}

const nlohmann::json* find(const std::string& path) {
    for (const auto& e : entries())
        if (e.value("path", "") == path) return &e;
    return nullptr;
}

}  // namespace assets_test
