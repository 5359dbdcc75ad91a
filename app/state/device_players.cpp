// Entries of the device account list, matched by exact e-mail.
#include "app/state/device_players.hpp"

#include <algorithm>

namespace qv {

PlayerEntry* findDevicePlayer(std::vector<PlayerEntry>& players, std::string_view email) {
    // Searching from the back makes the newest entry win when an e-mail occurs twice. Entries
    // without `e` never match.
    for (auto it = players.rbegin(); it != players.rend(); ++it)
        if (it->e && *it->e == email) return &*it;
    return nullptr;
}

const PlayerEntry* findDevicePlayer(const std::vector<PlayerEntry>& players, std::string_view email) {
    // The cast only reuses the search, which changes nothing; the result is const again.
    return findDevicePlayer(const_cast<std::vector<PlayerEntry>&>(players), email);
}

void refreshDevicePlayer(std::vector<PlayerEntry>& players, const std::string& email, const std::string& name,
                         bool onlineAccount, std::optional<std::string> verifierIfNew) {
    std::optional<std::string> p;
    Json extra = Json::object();
    if (PlayerEntry* old = findDevicePlayer(players, email)) {
        // Copied out first, because the erase below invalidates `old`.
        p = old->p;
        extra = old->extra;
        players.erase(players.begin() + (old - players.data()));
    } else {
        p = std::move(verifierIfNew);
    }
    players.push_back(
        PlayerEntry{email, std::move(p), name, onlineAccount ? "true" : "false", std::move(extra)});
}

void mergeDevicePlayers(std::vector<PlayerEntry>& into, const std::vector<PlayerEntry>& from) {
    for (const PlayerEntry& entry : from) {
        // Looked up afresh for each entry, since push_back may move the elements. An entry without
        // an e-mail cannot be matched and is appended.
        PlayerEntry* mine = entry.e ? findDevicePlayer(into, *entry.e) : nullptr;
        if (!mine) {
            into.push_back(entry);
            continue;
        }
        // Absent values leave the entry in memory as it was.
        if (entry.p) mine->p = entry.p;
        if (entry.n) mine->n = entry.n;
        if (entry.u) mine->u = entry.u;
    }
}

std::optional<bool> devicePlayerOnline(const PlayerEntry& entry) {
    // An absent `u` equals neither text and falls through to nullopt.
    if (entry.u == "true") return true;
    if (entry.u == "false") return false;
    return std::nullopt;
}

}  // namespace qv
