// Account credentials as the save files keep them: Argon2id verifiers, session tokens, older encrypted forms.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/store/result.hpp"

namespace qv {

enum class VerifierCost {
    Interactive,  // the game: libsodium's interactive Argon2id limits
    Minimum,      // tests: the smallest limits libsodium allows
};

VerifierCost verifierCostFromSetting(
    std::string_view setting);  // "min" -> Minimum, anything else Interactive

// A salted Argon2id verifier of `password` in libsodium's text form ("$argon2id$v=19$...").
engine::Result<std::string> makePasswordVerifier(std::string_view password, VerifierCost cost);
bool isPasswordVerifier(std::string_view text);
// False for a wrong password, for anything that is not a verifier, and for a verifier whose cost is not one
// the game writes (a damaged or edited file).
bool verifyPassword(std::string_view verifier, std::string_view password);
// The verifier names Argon2id v19 with the memory, passes and lanes of a VerifierCost.
bool hasWrittenVerifierCost(std::string_view verifier);

// What row 2 of a save file or an entry's `p` holds.
struct StoredCredential {
    enum class Kind {
        None,               // "0" or empty
        Verifier,           // an Argon2id verifier
        LegacyPassword,     // an older file's password encrypted under the pass phrase, decrypted here
        GeneratedPassword,  // a New User account's drawn password, kept protected so the player can be shown
                            // it
        SessionToken,       // anything else: an online account's backend session
    };
    Kind kind = Kind::None;
    std::string value;  // the verifier, the decrypted password or the token
};

// Row 2 of a New User account: the password the game drew for it (never one the player chose), encrypted
// under the pass phrase behind this marker, so that it can be shown to the player at log-out.
inline constexpr std::string_view kGeneratedPasswordMark = "qvgen$";
engine::Result<std::string> protectGeneratedPassword(std::string_view password, std::string_view passPhrase);

StoredCredential classifyStoredCredential(std::string_view stored, std::string_view passPhrase);

// Checks a typed password against an entry's `p` (a verifier, or the older encrypted form).
bool checkStoredPassword(std::string_view stored, std::string_view password, std::string_view passPhrase);
// The same check on a worker thread (a verifier costs tens of milliseconds); `done` runs on the loop when
// it drains engine::MainQueue.
void checkStoredPasswordAsync(std::string stored, std::string password, std::string passPhrase,
                              std::function<void(bool)> done);

// Keeps the last verifier made so that saving again with the same password does not hash again. The
// password is remembered only as a keyed hash under a key made fresh for each cache.
class VerifierCache {
  public:
    VerifierCache();
    engine::Result<std::string> verifierFor(std::string_view password, VerifierCost cost);

  private:
    std::string key_;
    std::string passwordHash_;
    std::string verifier_;
};

}  // namespace qv
