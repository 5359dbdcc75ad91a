// Flag and environment reading for the backend's settings.
#include "backend/settings.hpp"

#include <sodium.h>

#include <charconv>
#include <cstdlib>

namespace backend {

// Turns environment values and command-line arguments into one Settings value. A single option
// table links each flag to its environment variable and help text, and values from either source
// pass through the same apply step, so they meet the same checks. Environment values go in first
// and arguments after them, so an argument replaces what the environment set, and an untouched
// field keeps its default. The effective address helpers need the port really bound, so they are
// of use only once the server listens.
std::optional<PasswordCost> passwordCostNamed(const std::string& name) {
    if (name == "min") return PasswordCost{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    if (name == "interactive")
        return PasswordCost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
    if (name == "moderate")
        return PasswordCost{crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
    if (name == "sensitive")
        return PasswordCost{crypto_pwhash_OPSLIMIT_SENSITIVE, crypto_pwhash_MEMLIMIT_SENSITIVE};
    return std::nullopt;
}

std::string Settings::effectiveAppId(int boundPort) const {
    return appId.empty() ? bind + ":" + std::to_string(boundPort) : appId;
}

std::string Settings::effectivePublicUrl(int boundPort) const {
    // Trailing slashes are then stripped from either form, so a path starting with "/" can be
    // appended without doubling it.
    std::string url = publicUrl.empty() ? "http://" + bind + ":" + std::to_string(boundPort) : publicUrl;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

namespace {

struct Option {
    const char* flag;
    const char* env;
    const char* help;
};

// Each flag here needs a matching branch in apply, or setting its variable ends in "unknown flag".
// --quiet and --help take no value and are handled in parseSettings, so they have no variable.
const Option kOptions[] = {
    {"--port", "QUORVEX_BACKEND_PORT", "TCP port (0 = any free port; default 8787)"},
    {"--bind", "QUORVEX_BACKEND_BIND", "address to listen on (default 127.0.0.1)"},
    {"--data-dir", "QUORVEX_BACKEND_DATA", "folder of the database, files and outbox (required)"},
    {"--app-id", "QUORVEX_APP_ID", "application id every request must carry (default <bind>:<port>)"},
    {"--api-key", "QUORVEX_API_KEY", "API key every request must carry"},
    {"--connection-test-id", "QUORVEX_CONNECTION_TEST_ID", "objectId of the connectionTest record"},
    {"--customer-count-id", "QUORVEX_CUSTOMER_COUNT_ID", "objectId of the customerCount record"},
    {"--refused-user-id", "QUORVEX_REFUSED_USER_ID",
     "user objectId that may not sign in (default blockedUser0, the game's refused id; empty: none)"},
    {"--body-limit", "QUORVEX_BODY_LIMIT", "largest request body in bytes (default 8 MiB)"},
    {"--pwhash-cost", "QUORVEX_PWHASH_COST",
     "Argon2id cost: min, interactive (default), moderate, sensitive"},
    {"--public-url", "QUORVEX_PUBLIC_URL",
     "base address of reset links and downloads (default http://<bind>:<port>)"},
    {"--threads", "QUORVEX_BACKEND_THREADS", "worker threads (default 64)"},
};

// Accepts only a whole decimal number within lo and hi, both included: "80" passes, while "80x"
// stops before the end and "" is an invalid argument. out may be changed even when the result is
// false.
bool parseInt(const std::string& text, long long lo, long long hi, long long& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out >= lo && out <= hi;
}

bool apply(Settings& s, const std::string& flag, const std::string& value, std::string& error) {
    long long n = 0;
    if (flag == "--port") {
        // The comma expression stores the message in error and then returns false; the other
        // failures below use the same form.
        if (!parseInt(value, 0, 65535, n)) return error = "bad port: " + value, false;
        s.port = static_cast<int>(n);
    } else if (flag == "--bind") {
        s.bind = value;
    } else if (flag == "--data-dir") {
        s.dataDir = value;
    } else if (flag == "--app-id") {
        s.appId = value;
    } else if (flag == "--api-key") {
        s.apiKey = value;
    } else if (flag == "--connection-test-id") {
        s.connectionTestId = value;
    } else if (flag == "--customer-count-id") {
        s.customerCountId = value;
    } else if (flag == "--refused-user-id") {
        s.refusedUserId = value;
    } else if (flag == "--body-limit") {
        // The bounds run from 1024 to 4294967296 bytes.
        if (!parseInt(value, 1024, 1LL << 32, n)) return error = "bad body limit: " + value, false;
        s.bodyLimit = static_cast<std::size_t>(n);
    } else if (flag == "--pwhash-cost") {
        auto cost = passwordCostNamed(value);
        if (!cost) return error = "bad password cost: " + value, false;
        s.passwordCost = *cost;
    } else if (flag == "--public-url") {
        s.publicUrl = value;
    } else if (flag == "--threads") {
        if (!parseInt(value, 1, 256, n)) return error = "bad thread count: " + value, false;
        s.threads = static_cast<int>(n);
    } else {
        return error = "unknown flag: " + flag, false;
    }
    return true;
}

}  // namespace

std::optional<Settings> parseSettings(const std::vector<std::string>& args, const EnvLookup& env,
                                      std::string& error, bool& helpShown) {
    Settings s;
    helpShown = false;
    // An empty variable counts as unset, so clearing a field such as the refused user id takes an
    // argument: "--refused-user-id=".
    for (const auto& opt : kOptions)
        if (auto v = env(opt.env); v && !v->empty() && !apply(s, opt.flag, *v, error)) return std::nullopt;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            // Help also returns nothing but leaves error alone, so the caller must check helpShown
            // to tell it from a failure.
            helpShown = true;
            return std::nullopt;
        }
        if (a == "--quiet") {
            s.quiet = true;
            continue;
        }
        std::string flag = a, value;
        // Splits at the first "=", so "--api-key=a=b" gives the value "a=b".
        if (auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            flag = a.substr(0, eq);
            value = a.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            // Moves past the value so that the loop does not read it as a flag.
            value = args[++i];
        } else {
            error = "missing value for " + a;
            return std::nullopt;
        }
        if (!apply(s, flag, value, error)) return std::nullopt;
    }
    // Checked last because either source may supply the folder.
    if (s.dataDir.empty()) {
        error = "a data folder is required (--data-dir or QUORVEX_BACKEND_DATA)";
        return std::nullopt;
    }
    return s;
}

EnvLookup processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        // Copies the text, so the result does not depend on the environment's own storage.
        if (const char* v = std::getenv(name)) return std::string(v);
        return std::nullopt;
    };
}

std::string settingsHelp() {
    std::string text = "usage: quorvex-backend --data-dir DIR [options]\n";
    for (const auto& opt : kOptions)
        text += std::string("  ") + opt.flag + " VALUE   " + opt.help + "  [env " + opt.env + "]\n";
    text += "  --quiet   no request log\n";
    return text;
}

}  // namespace backend
