// The rules and small steps the account scenes share: the sign-up's form rules, a New User account's drawn
// password, the fresh progress of a new account, the usage count and the backend availability checks.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/nubix/mod_nubix.hpp"
#include "app/state/globals.hpp"
#include "app/state/settings.hpp"

namespace qv::accounts {

// A refusal: the alert's title and text.
struct Refusal {
    std::string title;
    std::string text;
    bool operator==(const Refusal&) const = default;
};

// The e-mail rule of the sign-up: nothing entered, longer than 50 bytes, or not wholly an address.
std::optional<Refusal> emailRule(const std::optional<std::string>& candidate);
// The user-name rule for a non-empty candidate: 4 to 28 bytes, ASCII letters and digits, no listed word.
std::optional<Refusal> userNameRule(const std::string& candidate);
// The sign-up's password rule: 8 to 20 bytes, a confirmation, the two equal.
std::optional<Refusal> signUpPasswordRule(const std::optional<std::string>& password,
                                          const std::optional<std::string>& confirmation);

// "An error occurred, please try again.\n\nIf the error persists, please visit <address>."
std::string supportErrorText(const Settings& settings);

// A New User account's own password: eight digits from the engine's random bytes.
std::string drawAccountPassword();

// A new local account starts from the progress of a brand-new account: everything the shared table holds
// of an earlier or refused account goes, the device account list stays.
void startFromDefaultProgress(Globals& g);

// One more New User account on the backend's counter; when that cannot be done the increment is owed
// (`gotNumberOffline`), which the menu settles.
void countLocalAccount(Globals& g, const Settings& settings, ModNubix& client = nubix);

// Whether an online account already uses the value, case-insensitively and as a whole: the e-mail by
// equality of the lower-cased address, the name by an anchored pattern; one record at most is asked for.
// `done` gets the error text, or whether one was found.
using CheckDone = std::function<void(const std::optional<std::string>& error, bool taken)>;
void checkEmailTaken(const std::string& email, CheckDone done, ModNubix& client = nubix);
void checkNameTaken(const std::string& name, CheckDone done, ModNubix& client = nubix);

}  // namespace qv::accounts
