// The deployment's settings: backend host and keys, pass phrase, refused ids, fixed object ids.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/result.hpp"

namespace qv {

struct Settings {
    std::string appId;                   // REST application id (40 letters and digits)
    std::string apiKey;                  // REST key (40 letters and digits)
    std::string appId2;                  // backend host address the client talks to
    std::string apiKey2;                 // backend client key
    std::string passPhrase;              // decrypts account data still kept in the older encrypted form
    std::string blockedUserId;           // a user objectId whose data is refused
    std::string blockedUserDataObjId;    // a userData objectId whose data is refused
    std::string connectionTestObjectId;  // the object fetched to test the connection
    std::string productWebAddress;       // shown in the storage permission explanation
    std::string downloadAddress;
    std::string pushAppId;
    std::string tempAccountPassword;
    std::string verifierCost;           // "interactive" (the game) or "min" (tests): Argon2id cost
    std::string customerCountObjectId;  // the usage counter's record (the backend's --customer-count-id)
    std::string localMailDomain;        // the mail domain of a New User account's made-up address
    std::string supportWebAddress;      // named in the sign-up's error text
    std::string ballSequence;   // the menu logo's hidden taps: 8 pieces (1 top, 2 bottom, 3 left, 4 right)
    std::string musicSequence;  // and 7 for the music player
    std::string archiveFolder;  // where ais.zip and ads.zip lie; empty: the resource folder
    // Keys the file has that no field above names, for settings added later.
    std::map<std::string, std::string> other;

    // The value of any key, named as in the settings file.
    std::optional<std::string> value(std::string_view key) const;
    // Sets a named field, or an entry of `other` for a key that no field names.
    void set(std::string_view key, std::string value);
};

// The built-in defaults, the same values that app/state/settings.json holds.
Settings defaultSettings();

// The settings file shipped with the game: <resource folder>/app/state/settings.json.
std::filesystem::path defaultSettingsFile();

// Reads a settings file over `base`; a missing key keeps its value in `base`. A value that is not
// text is refused (a number or list is an error, so a typo cannot pass unnoticed).
engine::Result<Settings> loadSettingsFile(const std::filesystem::path& file,
                                          Settings base = defaultSettings());

// QUORVEX_<KEY IN UPPER CASE>, e.g. QUORVEX_APPID2, overrides a key.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
void applyEnvironment(Settings& settings, const EnvLookup& lookup);
std::optional<std::string> processEnvironment(const std::string& name);

// Command line: `--setting key=value`, `--settings-file path` (read first, before every other
// override), `--backend url` (the host address appId2). Other arguments are left for others.
engine::Result<> applyCommandLine(Settings& settings, const std::vector<std::string>& args);

// The settings of this process: the defaults until start-up replaces them with loadSettings' result.
Settings& appSettings();

// The whole chain: defaults, the settings file (the one named on the command line, else the shipped
// one when present), the environment, then the command line.
engine::Result<Settings> loadSettings(const std::vector<std::string>& args,
                                      const EnvLookup& lookup = processEnvironment);

}  // namespace qv
