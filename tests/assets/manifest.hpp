// Reads assets/manifest.json of the resource folder for the asset checks.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace assets_test {

std::filesystem::path resourceDir();
// Every entry of the manifest; an empty list when the file is missing or unreadable.
const std::vector<nlohmann::json>& entries();
std::vector<nlohmann::json> entriesOfKind(const std::string& kind);
const nlohmann::json* find(const std::string& path);

}  // namespace assets_test
