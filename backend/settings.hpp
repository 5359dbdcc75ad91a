// The backend's settings: command-line flags with environment fallbacks and built-in defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace backend {

// Argon2id work factors; "min" exists so tests stay fast, the default is libsodium's interactive level.
struct PasswordCost {
    std::uint64_t opsLimit = 0;
    std::size_t memLimit = 0;
};
std::optional<PasswordCost> passwordCostNamed(const std::string& name);

struct Settings {
    int port = 8787;  // 0 picks a free port
    std::string bind = "127.0.0.1";
    std::filesystem::path dataDir;
    std::string appId;  // empty: "<bind>:<port>", the host address the game sends as its application id
    std::string apiKey = "quorvex-local-client-key";
    std::string connectionTestId = "connTest0001";
    std::string customerCountId = "custCount1";
    // The game's own default (app/state/settings.json blockedUserId); empty: no account is refused.
    std::string refusedUserId = "blockedUser0";
    std::size_t bodyLimit = 8u * 1024u * 1024u;
    PasswordCost passwordCost = *passwordCostNamed("interactive");
    std::string publicUrl;  // empty: "http://<bind>:<port>"; the base of reset links and file downloads
    // A kept-alive connection holds one worker while it lasts: with fewer workers than clients, one client
    // waited for another's whole connection to end (6 s at worst under 24 clients with 16).
    int threads = 64;
    bool quiet = false;  // no request log

    std::string effectiveAppId(int boundPort) const;
    std::string effectivePublicUrl(int boundPort) const;
};

// Reads flags first, then the environment (through `env`, so tests need not touch the process
// environment), then the defaults. On a bad flag it fills `error` and returns nothing.
using EnvLookup = std::function<std::optional<std::string>(const char*)>;
std::optional<Settings> parseSettings(const std::vector<std::string>& args, const EnvLookup& env,
                                      std::string& error, bool& helpShown);
EnvLookup processEnvironment();
std::string settingsHelp();

}  // namespace backend
