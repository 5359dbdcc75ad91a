// The UI kit: which pictures a button is drawn with, and that a cover keeps taps from what lies beneath.
#include "app/ui/kit.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/shell_state.hpp"
#include "engine/display/image.hpp"
#include "engine/testing/harness.hpp"

namespace {

// Tests buttons and covers by building them under a harness, then looking at their child images or
// tapping them by id and counting releases. This helper lists the image paths in child order and
// passes over children of other kinds, so its result can be compared directly with the expected
// faces.
std::vector<std::string> facePaths(const engine::Group& button) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < button.numChildren(); ++i)
        if (auto* image = dynamic_cast<engine::Image*>(button.child(i))) paths.push_back(image->path());
    return paths;
}

struct FaceCase {
    const char *art, *overArt;
    std::vector<std::string> faces;  // default, pressed
};

TEST(UiKit, APictureButtonIsDrawnWithItsArtAndThePressedFace) {
    engine::testing::Harness h;
    // A bare name becomes images/<name>.png, and without a pressed picture the name with Over
    // added is used. A full path is taken as it stands, and without a pressed picture it serves
    // for both faces.
    const FaceCase cases[] = {
        {"greenButton", "", {"images/greenButton.png", "images/greenButtonOver.png"}},
        {"greyButton", "greyButton", {"images/greyButton.png", "images/greyButton.png"}},
        {"images/levelButton.png", "", {"images/levelButton.png", "images/levelButton.png"}},
        {"images/levelButton.png",
         "images/levelButtonOver.png",
         {"images/levelButton.png", "images/levelButtonOver.png"}},
    };
    for (const FaceCase& c : cases) {
        auto b = qv::ui::newPictureButton(nullptr, {.id = "b", .art = c.art, .overArt = c.overArt});
        EXPECT_EQ(facePaths(*b), c.faces) << c.art << " / " << c.overArt;
        // The next button uses the same id, so this one is taken away first.
        b->removeSelf();
    }
}

TEST(UiKit, ACoverTakesTheTapsMeantForWhatLiesBeneath) {
    engine::testing::Harness h;
    // The screen size lives in shared shell state and is set before anything is built; the button
    // is placed at its centre, (240, 160).
    qv::shell::shellState().W = 480;
    qv::shell::shellState().H = 320;
    int released = 0;
    qv::ui::newColourButton(nullptr, {.id = "go", .x = 240, .y = 160, .onRelease = [&] { ++released; }});
    auto cover = qv::ui::newCover(nullptr, {.name = "cover"});
    // tap returns true even with the cover in the way, so only the release count tells whether the
    // button acted.
    ASSERT_TRUE(h.tap("go"));
    h.frames(1);
    EXPECT_EQ(released, 0) << "the cover lies over the button";
    // Tapping again without the cover shows that the button itself works, so the earlier zero was
    // due to the cover.
    cover->removeSelf();
    ASSERT_TRUE(h.tap("go"));
    h.frames(1);
    EXPECT_EQ(released, 1);
}

TEST(UiKit, ADisabledColourButtonDoesNotAct) {
    engine::testing::Harness h;
    int released = 0;
    qv::ui::newColourButton(
        nullptr, {.id = "off", .x = 100, .y = 100, .isEnabled = false, .onRelease = [&] { ++released; }});
    // The result of the tap is left unchecked, because what matters is that no release follows.
    h.tap("off");
    h.frames(1);
    EXPECT_EQ(released, 0);
}

}  // namespace
