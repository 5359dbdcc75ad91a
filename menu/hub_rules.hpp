// What the menu's hub needs without a screen: the checked reading of challenge results that other players
// wrote, the progress percentage, the profile's texts and status, and the log-out's reset and notice.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/state/globals.hpp"

namespace qv::menu {

// Challenge results as other players left them in the account's `userData`, held to what a settle writes.
struct ChallengeResults {
    std::vector<std::string> messages;
    int wins = 0, losses = 0;
    bool any() const { return wins > 0 || losses > 0 || !messages.empty(); }
};

inline constexpr std::size_t kMaxResultMessages = 20;
inline constexpr std::size_t kMaxResultMessageChars = 300;
inline constexpr int kMaxResultCount = 20;

// A list (or its JSON text) of at most 20 texts, each cut to 300 characters without control characters;
// entries that are not texts are dropped, anything else is an empty list.
std::vector<std::string> checkedMessages(const Json& value);
// A whole number 0-20, else 0.
int checkedResultCount(const Json& value);
ChallengeResults checkedResults(const Json& userData);
// What the sign-in copied into the shared table, read the same way.
ChallengeResults sharedResults(const Globals& g);

// Plain text without control characters.
std::string plainText(const std::string& text);

// The progress rule of the profile panel. `collectAll` is raised to 2 first when the ball was got.
struct Progress {
    int done = 0, total = 0;
    double percent = 0;  // done / total * 100 + Xtreme level * 100, once the first race is done; else 0
};
Progress computeProgress(Globals& g);
std::string percentText(double percent);  // "%.2f"

// The shown name: cut to the longest prefix (at most 28 characters) whose width fits, then "...".
std::string cutName(const std::string& name, double maxWidth,
                    const std::function<double(const std::string&)>& width);

std::string humanWinLossText(const Globals& g);
std::string aiWinLossText(const Globals& g);

enum class OnlineStatus { Connected, NoNetwork, LocalAccount, Disconnected };
OnlineStatus onlineStatus(const Globals& g);

// The "Log Out" notice of a local account: its e-mail and its own drawn password, or, when the player
// chose the password, a pointer to it.
std::string logoutNotice(const Globals& g);

// The shared state after a log-out: start-up values and new-account progress; the device account list,
// the backend settings, `email`, `sessionToken` and the session's sound handles stay.
void resetAfterLogout(Globals& g);

}  // namespace qv::menu
