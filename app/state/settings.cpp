// Loads the settings file and applies the environment and command-line overrides.
#include "app/state/settings.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "engine/store/json_text.hpp"

namespace qv {
namespace {

using Member = std::string Settings::*;

// Builds the program's text settings in layers, each overriding the one before: built-in defaults,
// the JSON file, environment variables, then command-line options. This table ties each known key
// to its string member, and lookup, assignment and the environment pass all go through it. Keys
// outside the table live in the `other` map, so a file can carry extra ones. loadSettings runs the
// layers in order and hands back either a complete Settings or the first error.
const std::vector<std::pair<std::string_view, Member>>& members() {
    // Built once, on the first call. The string_view keys point at string literals, so they stay
    // valid for the whole run.
    static const std::vector<std::pair<std::string_view, Member>> table = {
        {"appId", &Settings::appId},
        {"apiKey", &Settings::apiKey},
        {"appId2", &Settings::appId2},
        {"apiKey2", &Settings::apiKey2},
        {"passPhrase", &Settings::passPhrase},
        {"blockedUserId", &Settings::blockedUserId},
        {"blockedUserDataObjId", &Settings::blockedUserDataObjId},
        {"connectionTestObjectId", &Settings::connectionTestObjectId},
        {"productWebAddress", &Settings::productWebAddress},
        {"downloadAddress", &Settings::downloadAddress},
        {"pushAppId", &Settings::pushAppId},
        {"tempAccountPassword", &Settings::tempAccountPassword},
        {"verifierCost", &Settings::verifierCost},
        {"customerCountObjectId", &Settings::customerCountObjectId},
        {"localMailDomain", &Settings::localMailDomain},
        {"supportWebAddress", &Settings::supportWebAddress},
        {"ballSequence", &Settings::ballSequence},
        {"musicSequence", &Settings::musicSequence},
        {"archiveFolder", &Settings::archiveFolder},
    };
    return table;
}

// The unsigned char parameter matters: std::toupper is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

}  // namespace

// A known key gives its member even when that is empty, so nullopt means the key is neither in the
// table nor in `other`.
std::optional<std::string> Settings::value(std::string_view key) const {
    for (const auto& [name, member] : members())
        if (name == key) return this->*member;
    auto it = other.find(std::string(key));
    if (it != other.end()) return it->second;
    return std::nullopt;
}

// Known keys return before the map is touched, so a value set here is stored in one place and
// value() finds it there.
void Settings::set(std::string_view key, std::string v) {
    for (const auto& [name, member] : members())
        if (name == key) {
            this->*member = std::move(v);
            return;
        }
    other[std::string(key)] = std::move(v);
}

Settings defaultSettings() {
    Settings s;
    s.appId = "QvRestAppId0000000000000000000000000000A";
    s.apiKey = "QvRestKey0000000000000000000000000000000";
    s.appId2 = "http://127.0.0.1:8787";
    s.apiKey2 = "quorvex-local-client-key";
    s.passPhrase = "QvRacing10";
    s.blockedUserId = "blockedUser0";
    s.blockedUserDataObjId = "blockedData0";
    s.connectionTestObjectId = "connTest0001";
    s.productWebAddress = "www.quorvexracing.example";
    s.downloadAddress = "http://127.0.0.1:8787/files/";
    s.pushAppId = "quorvex-push-local";
    s.tempAccountPassword = "QvTempPass1";
    s.verifierCost = "interactive";
    s.customerCountObjectId = "custCount1";
    s.localMailDomain = "quorvexracing.example";
    s.supportWebAddress = "www.quorvexracing.example/support";
    s.ballSequence = "1,3,2,4,4,2,3,1";
    s.musicSequence = "4,4,3,3,1,2,1";
    s.archiveFolder = "";
    return s;
}

std::filesystem::path defaultSettingsFile() {
    return std::filesystem::path(QUORVEX_RESOURCE_DIR) / "app" / "state" / "settings.json";
}

// `base` is taken by value: keys the file omits keep its values, and an error halfway through
// leaves the caller's own settings untouched.
engine::Result<Settings> loadSettingsFile(const std::filesystem::path& file, Settings base) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return engine::makeError("cannot read the settings file " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json doc = engine::store::parseJsonText(text.str(), "settings");
    if (doc.is_discarded() || !doc.is_object())
        return engine::makeError("the settings file " + file.string() + " is not a JSON object");
    for (const auto& [key, v] : doc.items()) {
        // Numbers and booleans are refused, not converted, so {"verifierCost": 5} fails the whole
        // load while "5" is accepted.
        if (!v.is_string())
            return engine::makeError("setting \"" + key + "\" in " + file.string() + " must be text");
        base.set(key, v.get<std::string>());
    }
    return base;
}

// A variable that exists but is empty yields an empty string, not nullopt, and so still overrides.
std::optional<std::string> processEnvironment(const std::string& name) {
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    return std::nullopt;
}

// The key is upper-cased without separators, so apiKey2 is looked up as QUORVEX_APIKEY2. An extra
// key is only looked up if it is already in `other`, which is why the file has to be loaded first.
void applyEnvironment(Settings& settings, const EnvLookup& lookup) {
    for (const auto& [name, member] : members())
        if (auto v = lookup("QUORVEX_" + upper(name))) settings.*member = *v;
    for (auto& [key, v] : settings.other)
        if (auto over = lookup("QUORVEX_" + upper(key))) v = *over;
}

// Arguments it does not recognise are skipped. Options apply from left to right, so a repeated one
// ends with its last value, and those before an error have already changed `settings`.
engine::Result<> applyCommandLine(Settings& settings, const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool takesValue = a == "--setting" || a == "--backend" || a == "--settings-file";
        if (!takesValue) continue;
        if (i + 1 >= args.size()) return engine::makeError(a + " needs a value");
        // Advancing `i` here consumes the value, so text that looks like an option is not read as
        // one. The value of --settings-file is only stepped over, since loadSettings has already
        // used it.
        const std::string& v = args[++i];
        if (a == "--backend") {
            settings.appId2 = v;
        } else if (a == "--setting") {
            // Splits at the first equals sign: "a=b=c" sets a to "b=c", and "a=" sets an empty
            // value. An empty key is refused.
            auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0)
                return engine::makeError("--setting wants key=value, not " + v);
            settings.set(v.substr(0, eq), v.substr(eq + 1));
        }
    }
    return {};
}

// One shared instance, created from the defaults on first use. loadSettings does not write to it;
// its result has to be assigned here to take effect.
Settings& appSettings() {
    static Settings settings = defaultSettings();
    return settings;
}

engine::Result<Settings> loadSettings(const std::vector<std::string>& args, const EnvLookup& lookup) {
    std::optional<std::filesystem::path> file;
    // The file must be known before the other layers run, hence this separate scan. A trailing
    // --settings-file without a value is passed over here and reported by applyCommandLine.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--settings-file") file = args[i + 1];
    Settings s = defaultSettings();
    // The default file may be absent, but a file named on the command line must load or the call
    // fails.
    if (file || std::filesystem::exists(defaultSettingsFile())) {
        auto loaded = loadSettingsFile(file.value_or(defaultSettingsFile()), s);
        if (!loaded) return loaded.error();
        s = std::move(loaded.value());
    }
    applyEnvironment(s, lookup);
    if (auto r = applyCommandLine(s, args); !r) return r.error();
    return s;
}

}  // namespace qv
