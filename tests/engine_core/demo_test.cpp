// The demo end to end through the harness: scene changes by button and back key, and repeatable pictures.
#include "src/demo/demo.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/display/renderer.hpp"
#include "engine/display/text.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"

using namespace engine;

TEST(Demo, ButtonAndBackKeyChangeScenes) {
    engine::testing::Harness h;
    demo::start();
    auto& sm = h.engine().scenes();
    EXPECT_EQ(sm.currentName(), "demoMenu");
    h.advance(1000);
    auto* ticks = dynamic_cast<Text*>(h.find("ticks"));
    ASSERT_NE(ticks, nullptr);
    EXPECT_EQ(ticks->text(), "ticks: 4");
    ASSERT_TRUE(h.tap("playButton"));
    EXPECT_EQ(sm.currentName(), "demoPlay");
    EXPECT_TRUE(sm.isChanging());
    h.advance(500);
    EXPECT_FALSE(sm.isChanging());
    EXPECT_EQ(sm.previousName(), "demoMenu");
    ASSERT_NE(h.find("missingImage"), nullptr);
    EXPECT_TRUE(h.showsText("Second scene: press Back or Escape"));
    EXPECT_FALSE(h.isShown("playButton"));  // the menu is hidden now
    EXPECT_TRUE(h.isShown("backButton"));
    EXPECT_TRUE(h.key("back"));
    h.advance(500);
    EXPECT_EQ(sm.currentName(), "demoMenu");
    EXPECT_FALSE(h.engine().exitRequested());
    EXPECT_FALSE(h.key("back"));  // the menu does not handle it: the app ends
    EXPECT_TRUE(h.engine().exitRequested());
}

TEST(Demo, SameFramesGiveTheSamePixels) {
    auto picture = [](int frames) {
        engine::testing::Harness h;
        demo::start();
        h.frames(frames);
        h.tap("playButton");
        h.frames(10);  // half way through the slide
        h.engine().render();
        return h.engine().renderer().readPixels();
    };
    PixelImage a = picture(50), b = picture(50), c = picture(51);
    ASSERT_GT(a.width, 0);
    EXPECT_EQ(a.rgba, b.rgba);
    EXPECT_NE(a.rgba, c.rgba);
}

TEST(Demo, ScreenshotWritesAPng) {
    engine::testing::Harness h;
    demo::start();
    h.frames(120);
    std::string path = h.dataDir() + "/shot.png";
    ASSERT_TRUE(h.screenshot(path));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    EXPECT_FALSE(h.screenshot(h.dataDir() + "/no/such/folder/shot.png"));
}

TEST(Harness, ExtensionStateLivesPerHarness) {
    struct Typed {
        std::string text;
    };
    {
        engine::testing::Harness h;
        h.extension<Typed>().text = "abc";
        EXPECT_EQ(h.extension<Typed>().text, "abc");
    }
    engine::testing::Harness next;  // one engine at a time: a new harness starts clean
    EXPECT_EQ(next.extension<Typed>().text, "");
}
