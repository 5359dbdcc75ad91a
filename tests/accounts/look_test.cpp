// Each account screen drawn headless: every picture loaded, the buttons in their colours, the key texts.
#include <gtest/gtest.h>

#include "accounts/accounts.hpp"
#include "engine/display/image.hpp"
#include "engine/display/renderer.hpp"
#include "engine/display/stage.hpp"
#include "engine/display/text.hpp"
#include "engine/scene/scene_manager.hpp"
#include "tests/accounts/accounts_fixture.hpp"

namespace qv::accountstest {
namespace {

using namespace accounts;

// Coarse colour classes, told apart by margins between the channels and not by exact values, so
// shading in the button art does not matter.
enum class Hue { Green, Red, Blue, Yellow };

class Look : public AccountsTest {
  protected:
    // The backend goes up before the start: the login form offers Forgot Password only when the
    // connection test was answered, and the Login test looks for that button.
    void SetUp() override {
        startBackend();
        startAtLogin();
    }
    // The colour drawn on the button's face, below its label.
    void expectHue(const std::string& button, Hue hue) {
        auto* b = h->find(button);
        ASSERT_NE(b, nullptr) << button;
        auto bounds = b->localBounds();
        // Middle of the width, 80% down the height: a button from -20 to 20 is sampled at -20 +
        // 0.8 * 40 = 12, clear of a label centred on 0.
        auto point =
            b->localToContent({(bounds.xMin + bounds.xMax) / 2, bounds.yMin + 0.8 * bounds.height()});
        // Drawn now, so the pixels read back show the current scene and not an earlier frame.
        h->engine().render();
        auto image = h->engine().renderer().readPixels();
        // The picture read back is in screen pixels, so the content point is converted before it
        // can index it.
        auto px = h->engine().stage().content().contentToScreen(point);
        const int x = static_cast<int>(px.x), y = static_cast<int>(px.y);
        ASSERT_TRUE(x >= 0 && y >= 0 && x < image.width && y < image.height);
        // Four bytes a pixel, row after row: in a picture 480 wide, x 10 and y 2 start at byte (2
        // * 480 + 10) * 4 = 3880. The range check above keeps this inside the buffer.
        const auto* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
        const int r = p[0], g = p[1], bl = p[2];
        switch (hue) {
            case Hue::Green:
                EXPECT_TRUE(g > r + 30 && g > bl + 30) << button << " " << r << "," << g << "," << bl;
                break;
            case Hue::Red:
                EXPECT_TRUE(r > g + 30 && r > bl + 30) << button << " " << r << "," << g << "," << bl;
                break;
            // Blue needs its margin over red only, so a light blue such as 60,150,200 passes;
            // green and red must lead both other channels by more than 30.
            case Hue::Blue:
                EXPECT_TRUE(bl > r + 30 && bl > g) << button << " " << r << "," << g << "," << bl;
                break;
            case Hue::Yellow:
                EXPECT_TRUE(r > bl + 50 && g > bl + 50) << button << " " << r << "," << g << "," << bl;
                break;
        }
    }
    // Looks for the dump's mark on a picture that did not load; a failure prints the whole dump,
    // which shows which one it was.
    void expectAllPicturesLoaded() { EXPECT_EQ(h->dump().find(" missing"), std::string::npos) << h->dump(); }
    void go(const std::string& scene) {
        engine::composer::gotoScene(scene);
        // The parameter hides the fixture's method of the same name, hence `this->`.
        ASSERT_TRUE(runUntil([&] { return this->scene() == scene; }));
    }
};

TEST_F(Look, Login) {
    expectAllPicturesLoaded();
    expectHue(kSignInButton, Hue::Green);
    expectHue(kNewUserButton, Hue::Blue);
    expectHue(kForgotPasswordButton, Hue::Red);
    EXPECT_TRUE(h->showsText("Sign In"));
    EXPECT_TRUE(h->showsText("Forgot Password"));
    // Its label fits inside the small red button.
    auto* forgot = dynamic_cast<engine::Group*>(h->find(kForgotPasswordButton));
    ASSERT_NE(forgot, nullptr);
    engine::Bounds box;
    for (const auto& kid : forgot->children())
        if (dynamic_cast<engine::Image*>(kid.get())) box = kid->contentBounds();  // the button's picture
    // Without a picture among the children the box would never have been set, and the label checks
    // below would mean nothing.
    ASSERT_GT(box.width(), 0);
    for (const auto& kid : forgot->children())
        if (auto* label = dynamic_cast<engine::Text*>(kid.get())) {
            const engine::Bounds b = label->contentBounds();
            EXPECT_GE(b.xMin, box.xMin);
            EXPECT_LE(b.xMax, box.xMax);
        }
}

TEST_F(Look, NewUserDialog) {
    ASSERT_TRUE(tapOn(kNewUserButton));
    expectAllPicturesLoaded();
    expectHue(kNoButton, Hue::Red);
    expectHue(kYesButton, Hue::Green);
    EXPECT_TRUE(h->showsText("New User"));
}

TEST_F(Look, StoreAtTheEmailStep) {
    go("gameStore");
    // The scene counts as reached before its first dialog is up, so the button is waited for
    // separately.
    ASSERT_TRUE(runUntil([&] { return h->find(kOkayButton) != nullptr; }));
    EXPECT_TRUE(h->showsText("Create Online Account"));
    ASSERT_TRUE(tapOn(kOkayButton));
    ASSERT_TRUE(runUntil([&] { return h->find(kKeepButton) != nullptr; }));
    expectAllPicturesLoaded();
    expectHue(kChangeButton, Hue::Red);
    expectHue(kKeepButton, Hue::Green);
    EXPECT_TRUE(h->showsText("Update Email"));
    EXPECT_TRUE(h->showsText("Quorvex Store"));
    // Start Over belongs to the step that Change opens, so its colour can only be read after this
    // tap.
    ASSERT_TRUE(tapOn(kChangeButton));
    expectHue(kStartOverButton, Hue::Yellow);
}

TEST_F(Look, ForgotPassword) {
    go("forgotpassword");
    expectAllPicturesLoaded();
    expectHue(kReturnButton, Hue::Red);
    expectHue(kSendRequestButton, Hue::Green);
    EXPECT_TRUE(h->showsText("Send Request"));
}

TEST_F(Look, Register) {
    go("register");
    expectAllPicturesLoaded();
    expectHue(kCancelButton, Hue::Red);
    expectHue(kSubmitButton, Hue::Green);
    EXPECT_TRUE(h->showsText("Submit"));
}

}  // namespace
}  // namespace qv::accountstest
