// The manifest itself: well formed, one entry per file, every file present, every recipe a real source.
#include "tests/assets/manifest.hpp"

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;
using assets_test::entries;
using assets_test::resourceDir;

TEST(AssetManifest, ListsTheGameAssets) {
    // Well over the named files of the game; an empty or truncated manifest fails here.
    EXPECT_GT(entries().size(), 500u);
}

TEST(AssetManifest, EveryEntryIsWellFormedAndUnique) {
    const std::set<std::string> kinds{"image", "sheet", "sound", "music", "emitter", "font", "licence"};
    std::set<std::string> seen;
    for (const auto& e : entries()) {
        ASSERT_TRUE(e.contains("path") && e["path"].is_string()) << e.dump();
        const std::string path = e["path"];
        EXPECT_TRUE(kinds.count(e.value("kind", ""))) << path;
        EXPECT_TRUE(seen.insert(path).second) << "listed twice: " << path;
        EXPECT_FALSE(fs::path(path).is_absolute()) << path;
        EXPECT_EQ(path.find(".."), std::string::npos) << path;
        EXPECT_TRUE(e.contains("recipe")) << path;
    }
}

TEST(AssetManifest, EveryListedFileExists) {
    for (const auto& e : entries()) {
        const fs::path file = resourceDir() / e["path"].get<std::string>();
        EXPECT_TRUE(fs::is_regular_file(file)) << "missing: " << file;
    }
}

TEST(AssetManifest, GeneratedAssetsNameTheirRecipeSource) {
    for (const auto& e : entries()) {
        std::string recipe = e.value("recipe", "");
        if (recipe.rfind("copied from ", 0) == 0) continue;  // fonts are copied, not generated
        EXPECT_TRUE(fs::is_regular_file(resourceDir() / recipe)) << e["path"] << " names " << recipe;
    }
}
