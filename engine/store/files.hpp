// Whole-file reads and writes; a write never leaves a half-written file in place of the old one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/result.hpp"

namespace engine::store {

bool fileExists(const std::filesystem::path& path);  // a regular file
Result<std::string> readFile(const std::filesystem::path& path);

// Writes a temporary file beside `path`, flushes it and renames it over `path`; creates missing parent
// folders.
Result<> writeFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// True when a file was removed, false when there was none.
Result<bool> removeFile(const std::filesystem::path& path);

// Entry names of a folder (files and folders), sorted.
Result<std::vector<std::string>> listDirectory(const std::filesystem::path& folder);

Result<> makeDirectories(const std::filesystem::path& folder);

}  // namespace engine::store
