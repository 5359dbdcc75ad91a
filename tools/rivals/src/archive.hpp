// The archive the game ships: a zip whose bytes depend only on its members (fixed order, time stamps and
// compression), written to a temporary file beside the target and renamed over it.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace rivals {

// False with the reason in `error`; the target is then left as it was.
bool writeArchive(const std::filesystem::path& target,
                  const std::vector<std::pair<std::string, std::string>>& members, std::string& error);

}  // namespace rivals
