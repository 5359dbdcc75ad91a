// The device account list (`collectTable.playerTable`): finding and refreshing one account's entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/collect_table.hpp"

namespace qv {

// The last entry whose `e` is exactly `email` (a longer e-mail that contains it does not match).
PlayerEntry* findDevicePlayer(std::vector<PlayerEntry>& players, std::string_view email);
const PlayerEntry* findDevicePlayer(const std::vector<PlayerEntry>& players, std::string_view email);

// Moves the account's entry to the end with a fresh name and online flag, keeping its `p`; appends a
// new entry (with `p` absent, unless `verifierIfNew` is given) when the list has none for `email`.
// `u` is the JSON text "true" or "false".
void refreshDevicePlayer(std::vector<PlayerEntry>& players, const std::string& email, const std::string& name,
                         bool onlineAccount, std::optional<std::string> verifierIfNew = std::nullopt);

// Merges a list read from a file into the one in memory, by e-mail: an entry the memory lacks is
// appended; one it has takes the file's name and online flag, and the file's `p` unless the file's entry
// has none (an entry with a verifier never gives way to one without). No account loses its entry.
void mergeDevicePlayers(std::vector<PlayerEntry>& into, const std::vector<PlayerEntry>& from);

// `u` of an entry decoded: nullopt when absent or neither "true" nor "false".
std::optional<bool> devicePlayerOnline(const PlayerEntry& entry);

}  // namespace qv
