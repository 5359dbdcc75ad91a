// Settings: the shipped file, the built-in defaults and the overrides, in their order.
#include "app/state/settings.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace qv {
namespace {

EnvLookup fakeEnv(std::map<std::string, std::string> vars) {
    // Captures the map by copy, because the parameter is gone by the time the lookup is called.
    return [vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// Builds the file name from the prefix, the random seed and the running test's name, so that tests
// do not overwrite each other's files. It must be called inside a test, as current_test_info() is
// null elsewhere. The unnamed stream closes at the end of its statement, so the text is on disk
// before the path is returned.
std::filesystem::path writeTemp(const std::string& name, const std::string& text) {
    auto path = std::filesystem::temp_directory_path() /
                (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
    std::ofstream(path) << text;
    return path;
}

TEST(Settings, ShippedFileHoldsTheBuiltInDefaults) {
    // Starts from an empty Settings and not from the defaults, so a key missing from the shipped
    // file shows up as a difference below.
    auto loaded = loadSettingsFile(defaultSettingsFile(), Settings{});
    ASSERT_TRUE(loaded) << loaded.error().message;
    Settings d = defaultSettings();
    for (const char* key :
         {"appId", "apiKey", "appId2", "apiKey2", "passPhrase", "blockedUserId", "blockedUserDataObjId",
          "connectionTestObjectId", "productWebAddress", "downloadAddress", "pushAppId",
          "tempAccountPassword", "verifierCost", "customerCountObjectId", "localMailDomain",
          "supportWebAddress", "ballSequence", "musicSequence", "archiveFolder"})
        EXPECT_EQ(loaded.value().value(key), d.value(key)) << key;
    EXPECT_TRUE(loaded.value().other.empty());
    EXPECT_EQ(d.appId.size(), 40u);
    EXPECT_EQ(d.apiKey.size(), 40u);
    EXPECT_EQ(d.passPhrase.size(), 10u);
}

TEST(Settings, OverridesApplyFileThenEnvironmentThenCommandLine) {
    auto file =
        writeTemp("qv-settings", R"({"appId2":"http://file:1","passPhrase":"fromFile00","newKey":"x"})");
    // appId2 is set in all three places and ends with the command line's value; passPhrase is in
    // the file and the environment, and the environment wins. An unknown key such as newKey is
    // kept and can be overridden too, by its name in capitals after QUORVEX_.
    auto s = loadSettings({"--settings-file", file.string(), "--backend", "http://cli:3", "--setting",
                           "blockedUserId=cliBlocked"},
                          fakeEnv({{"QUORVEX_APPID2", "http://env:2"},
                                   {"QUORVEX_PASSPHRASE", "fromEnv000"},
                                   {"QUORVEX_NEWKEY", "y"}}));
    std::filesystem::remove(file);
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_EQ(s.value().appId2, "http://cli:3");
    EXPECT_EQ(s.value().passPhrase, "fromEnv000");
    EXPECT_EQ(s.value().blockedUserId, "cliBlocked");
    EXPECT_EQ(s.value().value("newKey"), "y");
    EXPECT_EQ(s.value().apiKey2, defaultSettings().apiKey2);  // untouched keys keep their defaults
}

TEST(Settings, BadInputIsRefused) {
    // This is valid JSON, but the value is a number where text is required.
    auto notText = writeTemp("qv-bad", R"({"appId2": 8787})");
    EXPECT_FALSE(loadSettingsFile(notText));
    std::filesystem::remove(notText);
    auto notJson = writeTemp("qv-bad2", "appId2=x");
    EXPECT_FALSE(loadSettingsFile(notJson));
    std::filesystem::remove(notJson);
    EXPECT_FALSE(loadSettingsFile("/nonexistent/settings.json"));

    Settings s = defaultSettings();
    // A setting needs the form key=value, and an option that takes a value may not come last
    // without one.
    EXPECT_FALSE(applyCommandLine(s, {"--setting", "noEquals"}));
    EXPECT_FALSE(applyCommandLine(s, {"--backend"}));
}

}  // namespace
}  // namespace qv
