// Every asset path that the game's code and level data write out in full must be an asset we ship:
// listed in the manifest, or a level picture that the level tool has drawn.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "tests/assets/manifest.hpp"

namespace fs = std::filesystem;

namespace {

std::set<std::string> namedPaths() {
    const std::regex literal(
        R"re("((?:images|sounds|emitters|levels)/[A-Za-z0-9_@./-]+\.(?:png|ogg|pex)|Fire[1-3]\.pex)")re");
    std::set<std::string> found;
    for (const char* dir : {"app", "levels", "race", "results", "select", "menu", "garage", "accounts",
                            "settings", "minigame"}) {
        fs::path root = assets_test::resourceDir() / dir;
        if (!fs::is_directory(root)) continue;
        for (const auto& f : fs::recursive_directory_iterator(root)) {
            const std::string ext = f.path().extension().string();
            if (!f.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".json")) continue;
            std::ifstream in(f.path());
            std::ostringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (std::sregex_iterator it(s.begin(), s.end(), literal), end; it != end; ++it)
                found.insert((*it)[1]);
        }
    }
    return found;
}

}  // namespace

TEST(AssetNamedPaths, EveryPathTheGameNamesIsShipped) {
    const std::set<std::string> named = namedPaths();
    // The scan must see the code and the level data, or it checks nothing.
    EXPECT_TRUE(named.count("images/loadScreen2.png")) << "a path the shell's code names";
    EXPECT_TRUE(named.count("sounds/menuSound.ogg")) << "a path the shell's code names";
    EXPECT_TRUE(named.count("levels/level14/boulder.png")) << "a path the level data names";
    EXPECT_GT(named.size(), 50u);
    for (const std::string& path : named) {
        if (assets_test::find(path)) continue;
        bool drawnByLevelTool =
            path.rfind("levels/", 0) == 0 && fs::is_regular_file(assets_test::resourceDir() / path);
        EXPECT_TRUE(drawnByLevelTool) << "named by the game but not shipped: " << path;
    }
}

// The game composes these names from numbers and colour words at run time, so the literal scan above
// cannot see them: every member of each family must be shipped.
TEST(AssetNamedPaths, EveryMemberOfTheComposedFamiliesIsShipped) {
    std::vector<std::string> names;
    for (int n = 1; n <= 20; ++n) {
        const std::string k = std::to_string(n);
        names.push_back("images/cars/wheels/wheel" + k + ".png");
        names.push_back("images/cars/decals/pattern" + k + ".png");
        names.push_back("images/ranks/rank" + k + ".png");
    }
    for (int n = 1; n <= 18; ++n) {
        const std::string k = std::to_string(n);
        names.push_back("sounds/level" + k + "BgSound.ogg");
        for (const char* colour : {"Red", "Blue", "White"}) {
            names.push_back("images/levelButtons/level" + k + "Button" + colour + ".png");
            names.push_back("images/levelButtons/level" + k + "Button" + colour + "Over.png");
        }
    }
    for (const char* colour : {"Red", "Blue", "White"}) {
        names.push_back(std::string("images/levelButtons/level18Button") + colour + "Norm.png");
        names.push_back(std::string("images/levelButtons/level18Button") + colour + "OverNorm.png");
    }
    for (int n = 1; n <= 5; ++n) {
        for (const char* part : {"engineStart", "engineStop", "engineCruise"})
            names.push_back(std::string("sounds/") + part + std::to_string(n) + ".ogg");
    }
    for (int n = 1; n <= 6; ++n) names.push_back("images/controlScheme" + std::to_string(n) + ".png");
    for (int n = 2; n <= 4; ++n) names.push_back("images/flameSkullSprite" + std::to_string(n) + ".png");
    for (const std::string& name : names) EXPECT_TRUE(assets_test::find(name)) << "not shipped: " << name;
}
