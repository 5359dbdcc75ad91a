// Every asset path that the game's code and level data write out in full must be an asset we ship:
// listed in the manifest, or a level picture that the level tool has drawn.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "tests/assets/manifest.hpp"

namespace fs = std::filesystem;

namespace {

std::set<std::string> namedPaths() {
  const std::regex literal(R"re("((?:images|sounds|emitters|levels)/[A-Za-z0-9_@./-]+\.(?:png|ogg|pex)|Fire[1-3]\.pex)")re");
  std::set<std::string> found;
  for (const char* dir : {"app", "levels", "race", "results", "select", "menu", "garage", "accounts", "settings",
                          "minigame"}) {
    fs::path root = assets_test::resourceDir() / dir;
    if (!fs::is_directory(root)) continue;
    for (const auto& f : fs::recursive_directory_iterator(root)) {
      const std::string ext = f.path().extension().string();
      if (!f.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".json")) continue;
      std::ifstream in(f.path());
      std::ostringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      for (std::sregex_iterator it(s.begin(), s.end(), literal), end; it != end; ++it) found.insert((*it)[1]);
    }
  }
  return found;
}

}  // namespace

TEST(AssetNamedPaths, EveryPathTheGameNamesIsShipped) {
  for (const std::string& path : namedPaths()) {
    if (assets_test::find(path)) continue;
    bool drawnByLevelTool = path.rfind("levels/", 0) == 0 && fs::is_regular_file(assets_test::resourceDir() / path);
    EXPECT_TRUE(drawnByLevelTool) << "named by the game but not shipped: " << path;
  }
}
