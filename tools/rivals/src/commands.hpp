// The tool's commands; each takes the whole argument list and reads the options it knows.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rivals {

// Options every command shares, and the value after an option ("--jobs 4").
std::optional<std::string> optionValue(const std::vector<std::string>& args, const std::string& name);
std::filesystem::path rootOption(const std::vector<std::string>& args);

// The drive check: every level (or --level N) raced through the driver with car 1, default stats and the
// pedal held; fails when a level does not finish. Prints each level's time and star verdict.
int runDriveCommand(const std::vector<std::string>& args);

// Records the catalogue's runs and writes the archive to --out.
int runRecordCommand(const std::vector<std::string>& args);

}  // namespace rivals
