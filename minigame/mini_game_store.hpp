// Quor Ball's own store: the best score and the two options, one small SQLite file per account
// ("<email>-quorBallScores.db3" in the documents folder), apart from the account's save file.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/store/result.hpp"

namespace qv::minigame {

// What a new account starts with, and what a value that cannot be read falls back to.
inline constexpr int kFirstHighscore = 0;
inline constexpr int kFirstGems = 0;
inline constexpr int kFirstPower = 1;
inline constexpr const char* kFirstSensitivity = "medium";
inline constexpr bool kFirstSoundOn = true;
inline constexpr const char* kFileSuffix = "-quorBallScores.db3";

class MiniGameUtilities {
  public:
    // `documents` empty: the engine's documents folder at each operation.
    explicit MiniGameUtilities(std::filesystem::path documents = {});

    // In-memory values, live for the whole run; the loads below replace them from the signed-in
    // account's file (the e-mail in `globals()` at the time of the call).
    int highscore = kFirstHighscore;
    int gems = kFirstGems;
    std::array<int, 3> powerupInfo{kFirstPower, kFirstPower, kFirstPower};
    std::string sensitivity = kFirstSensitivity;
    bool soundOn = kFirstSoundOn;

    // Each opens the file (preparing its tables and row 1 when missing), runs its statements and closes
    // it. A load that cannot read row 1 gives the first values, never what another account left in
    // memory; a stored number that is not a whole number of 0 or more takes its first value. A write
    // that fails is logged and leaves the in-memory value as set. Before any sign-in (e-mail "0") they
    // touch no file: loads give the first values, saves keep the values in memory.
    void loadPlayerInfo();
    void savePlayerInfo();
    void loadOptionsInfo();
    void saveOptionsInfo();

    // Creates the two tables and their row 1 when missing; a prepared file stays as it is.
    engine::Result<> prepare();

    // The file of the current e-mail; refused before any sign-in and when the e-mail would name anything
    // but one file in the documents folder.
    engine::Result<std::filesystem::path> file() const;

    // Back to the values before any load (a new engine in tests).
    void resetValues();

  private:
    std::filesystem::path documents() const;
    std::filesystem::path documents_;
};

// The store of this process, on globals() and the engine's documents folder.
MiniGameUtilities& miniGameUtilities();

// Drag factor of a sensitivity word: "low" 1, "medium" 1.4, "high" 1.8, anything else 1.
double dragFactor(const std::string& sensitivity);

// A stored whole number of 0 or more (decimal digits only, within int); nullopt for anything else.
std::optional<int> storedWholeNumber(const std::optional<std::string>& text);

}  // namespace qv::minigame
