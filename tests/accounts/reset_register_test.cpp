// The password reset scene against a backend on loopback, and the register scene on real save files.
#include <gtest/gtest.h>

#include <filesystem>

#include "accounts/accounts.hpp"
#include "app/nubix/mod_nubix.hpp"
#include "app/save/credential.hpp"
#include "app/state/device_players.hpp"
#include "engine/display/text.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/json.hpp"
#include "engine/testing/ui_driver.hpp"
#include "tests/accounts/accounts_fixture.hpp"

namespace qv::accountstest {
namespace {

namespace ui = engine::testing::ui;
using namespace accounts;

// Drives the forgotten-password scene. atReset puts one online account on the backend and walks
// from login to the scene, popupShows waits for a popup by its title, and outboxFiles counts what
// the backend has left in its outbox folder. The tests use popup and count together, because a
// popup alone does not show whether a message was produced.
class Reset : public AccountsTest {
  protected:
    void atReset() {
        startBackend();
        // An online account as its sign-up left it: a user record and a userData object with the address.
        ModNubix c;
        c.init({server->baseUrl(), settings.apiKey2});
        // Turns a callback request into a blocking one: start receives a callback that stores the
        // response and raises done, and waitReal holds until then. The three requests below
        // therefore run strictly one after another on the same client.
        auto call = [&](auto start) {
            bool done = false;
            NubixResponse got;
            start([&](const NubixResponse& r, const engine::net::HttpEvent&) {
                got = r;
                done = true;
            });
            EXPECT_TRUE(waitReal([&] { return done; }));
            EXPECT_FALSE(got.failed()) << got.error.value_or("");
        };
        call([&](auto cb) {
            c.registerUser({{"email", "ann@example.com"}, {"password", "pw-123456"}, {"name", "Ann"}}, cb);
        });
        call([&](auto cb) { c.loginUser("ann@example.com", "pw-123456", cb); });
        call([&](auto cb) {
            c.createObject("userData", {{"email", "ann@example.com"}, {"name", "Ann"}}, cb);
        });
        startAtLogin();
        ASSERT_TRUE(h->find(kForgotPasswordButton)) << "offered: the connection test answered up";
        ASSERT_TRUE(tapOn(kForgotPasswordButton));
        // The field is waited for along with the scene name, because the tests tap and type as
        // soon as this helper returns.
        ASSERT_TRUE(runUntil([&] { return scene() == "forgotpassword" && h->find(kEmailField); }));
    }
    // The popup's parts are found by name, the popup's own name with "Title" or "Text" added. A
    // missing object gives a null pointer, and the cast of null is null again, so "no popup" reads
    // as an empty string and not as a crash.
    std::string popupTitle() const {
        auto* t = dynamic_cast<engine::Text*>(h->find(std::string(kResetPopup) + "Title"));
        return t ? t->text() : "";
    }
    std::string popupText() const {
        auto* t = dynamic_cast<engine::Text*>(h->find(std::string(kResetPopup) + "Text"));
        return t ? t->text() : "";
    }
    // The title is read afresh on each check, so this also recognises a popup that replaces an
    // earlier one.
    bool popupShows(const std::string& title) {
        return runUntil([&] { return popupTitle() == title; });
    }
    // Counts directory entries. The error_code form of the iterator does not throw when the folder
    // is missing: ec is set, the loop is skipped and the count is 0, the same as for an empty
    // folder.
    int outboxFiles() const {
        std::error_code ec;
        int n = 0;
        for (auto it = std::filesystem::directory_iterator(h->dataDir() + "/backend/outbox", ec);
             !ec && it != std::filesystem::directory_iterator(); ++it)
            ++n;
        return n;
    }
};

// Takes a blank, an unknown and a known address through one visit to the scene. The outbox is
// counted after the unknown and after the known one, so the single file at the end can only come
// from the last request.
TEST_F(Reset, ThePopupsAndOneLinkInTheOutbox) {
    atReset();
    ASSERT_TRUE(tapOn(kSendRequestButton));
    ASSERT_TRUE(popupShows("Email Blank"));
    EXPECT_EQ(popupText(), "The email field cannot be left blank.");
    EXPECT_DOUBLE_EQ(dynamic_cast<engine::Text*>(h->find(std::string(kResetPopup) + "Text"))->def().width,
                     340);
    // The field is gone while a popup is up, so each popup has to be closed before the next
    // address can be typed.
    EXPECT_EQ(h->find(kEmailField), nullptr);
    ASSERT_TRUE(tapOn(kPopupCloseButton));
    ASSERT_TRUE(h->find(kEmailField)) << "closing builds a new field";

    typeField(kEmailField, "nobody@example.com");
    ASSERT_TRUE(tapOn(kSendRequestButton));
    ASSERT_TRUE(popupShows("User not Found"));
    EXPECT_EQ(popupText(), "No user exists with that email address.");
    // Here the action button closes the popup, where the blank case used the close button. Typing
    // the next address needs the field back, so both ways out are exercised.
    ASSERT_TRUE(tapOn(kPopupActionButton));
    EXPECT_EQ(outboxFiles(), 0);

    typeField(kEmailField, "Ann@Example.com");
    ASSERT_TRUE(tapOn(kSendRequestButton));
    // Whether this tap had an effect shows only further down, where the outbox must hold one file
    // and not two.
    ASSERT_TRUE(tapOn(kSendRequestButton)) << "a second tap while the first runs sends nothing more";
    ASSERT_TRUE(popupShows("Email Sent"));
    EXPECT_EQ(popupText(),
              "Thank you!\n\nA password reset email has been sent to ann@example.com.\n\nIf you don't see it "
              "in your "
              "inbox, please check your spam messages.")
        << "capitals find the account; no user name is told";
    {
        // The long line wraps at 340 units, wider than the 82 % of the box other popups use.
        auto* t = dynamic_cast<engine::Text*>(h->find(std::string(kResetPopup) + "Text"));
        ASSERT_NE(t, nullptr);
        EXPECT_LE(t->width(), 340);
        // 0.82 * 0.8 * 480 is 314.88, so the measured width has to lie above that and at most at
        // 340. Text wrapped to the narrower limit would fail here.
        EXPECT_GT(t->width(), 0.82 * 0.8 * 480);
    }
    ASSERT_TRUE(waitForBackend());
    EXPECT_EQ(outboxFiles(), 1);
    ASSERT_TRUE(tapOn(kPopupActionButton));
    EXPECT_TRUE(h->find(kEmailField));
    ASSERT_TRUE(tapOn(kReturnButton));
    ASSERT_TRUE(runUntil([&] { return scene() == "login" && formShown(); }));
}

TEST_F(Reset, AnAnswerAfterReturnChangesNothing) {
    atReset();
    typeField(kEmailField, "ann@example.com");
    // Return in the same frame as Send: no frame drains the loop's queue between them, so the lookup's
    // answer comes after Return however quickly the backend answers (a frame between let a fast answer
    // in first under load, and the reset went ahead).
    ASSERT_TRUE(h->tap(kSendRequestButton));
    // The checks at the end are all for things that did not happen. Without this one, a tap that
    // sent nothing would pass them too.
    ASSERT_GE(nubix.pendingCount(), 1u) << "the lookup is on its way";
    ASSERT_TRUE(tapOn(kReturnButton));
    ASSERT_TRUE(runUntil([&] { return scene() == "login" && formShown(); }));
    ASSERT_TRUE(waitForBackend());
    // An absence cannot be waited for, so time runs on to give a late popup or alert the chance to
    // appear.
    run(1000);
    EXPECT_EQ(scene(), "login");
    EXPECT_TRUE(engine::native::openAlerts().empty());
    EXPECT_EQ(h->find(kResetPopup), nullptr);
    EXPECT_EQ(outboxFiles(), 0) << "the lookup's answer was dropped: no reset was asked for";
}

// Drives the register scene and then reads the save files it wrote. None of these tests starts a
// backend.
class Register : public AccountsTest {
  protected:
    void atRegister() {
        startAtLogin();
        engine::composer::gotoScene("register");
        ASSERT_TRUE(runUntil([&] { return scene() == "register" && h->find(kConfirmField); }));
    }
    // An empty argument means the field is left untouched, not that empty text is typed into it.
    // Submit is tapped in every case, and the outcome is left to the caller.
    void fill(const std::string& email, const std::string& name, const std::string& password,
              const std::string& confirmation) {
        if (!email.empty()) typeField(kEmailField, email);
        if (!name.empty()) typeField(kUserNameField, name);
        if (!password.empty()) typeField(kPasswordField, password);
        if (!confirmation.empty()) typeField(kConfirmField, confirmation);
        ASSERT_TRUE(tapOn(kSubmitButton));
    }
};

TEST_F(Register, AnUntouchedFormIsTooShortAndMissingFieldsAreRequired) {
    atRegister();
    ASSERT_TRUE(tapOn(kSubmitButton));
    auto m = alertMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, "Password is too short, minimum 8 characters.");
    EXPECT_EQ(engine::native::openAlerts().front().buttons,
              (std::vector<std::string>{"Try Again", "Cancel"}));
    ASSERT_TRUE(press("Try Again"));
    ASSERT_TRUE(h->find(kEmailField));
    // Eight characters is the minimum, so the password rule is met and the missing address and
    // name are what remains to be refused. The first submit shows the order: with nothing filled
    // in, the password length is reported first.
    fill("", "", "12345678", "12345678");
    m = alertMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, "All fields required");
    EXPECT_EQ(engine::native::openAlerts().front().title, "Error");
    EXPECT_EQ(engine::native::openAlerts().front().buttons,
              (std::vector<std::string>{"Try Again", "Return to login"}));
    ASSERT_TRUE(press("Return to login"));
    ASSERT_TRUE(runUntil([&] { return scene() == "login"; }));
}

// Address and name both clash with the stored account once capitals are ignored, which fixes the
// order of the two checks.
TEST_F(Register, BothTakenGivesTheEmailMessage) {
    storeWithVerifier({.autoFBLogin = 0});
    atRegister();
    fill("ANN@example.com", "ANN", "12345678", "12345678");
    auto m = alertMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, "A user already exists with that email, please try again.")
        << "the e-mail is compared in lower case, as sign-in keeps it";
}

TEST_F(Register, YesEntersTheMenuWithTheNewEntryLastAndDefaultProgress) {
    storeWithVerifier({.autoFBLogin = 0});
    atRegister();
    globals().CURRENCY = 99999;  // what an earlier account left in the table
    fill("Bob@Example.COM", "BobRacer", "bob-pass-1", "bob-pass-1");
    auto m = alertMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, "Would you like to login now?");
    ASSERT_TRUE(press("Yes"));
    ASSERT_TRUE(runUntil([&] { return scene() == "menu"; }));
    Globals& g = globals();
    EXPECT_EQ(g.email, "bob@example.com");
    EXPECT_TRUE(g.localPlay && g.localPlayHard);
    EXPECT_EQ(g.autoFBLogin, 1);
    EXPECT_EQ(g.CURRENCY, 500);
    // The entry must be last in two lists, the one in file "0" and the one in the account's own
    // file. Address and name are both kept in lower case: BobRacer is stored as bobracer.
    for (const std::string file : {"0", "bob@example.com"}) {
        auto list = deviceList(file);
        ASSERT_FALSE(list.empty()) << file;
        EXPECT_EQ(list.back().e, "bob@example.com") << file;
        EXPECT_EQ(list.back().n, "bobracer");
        EXPECT_EQ(list.back().u, "false");
        ASSERT_TRUE(list.back().p);
        EXPECT_TRUE(checkStoredPassword(*list.back().p, "bob-pass-1", settings.passPhrase));
    }
    // Adding an account must not push the earlier one out of the shared list.
    EXPECT_NE(findDevicePlayer(deviceList("0"), "ann@example.com"), nullptr);
}

TEST_F(Register, NoReturnsToLoginAndTheAccountSignsInThere) {
    atRegister();
    fill("carol@example.com", "carol", "carol-pass", "carol-pass");
    ASSERT_TRUE(alertMessage());
    ASSERT_TRUE(press("No"));
    ASSERT_TRUE(runUntil([&] { return scene() == "login" && formShown(); }));
    EXPECT_EQ(row("0", 3), "0") << "automatic sign-in stays off";
    // Signing in by hand shows that the registration was saved although the player answered No.
    typeField(kEmailField, "carol@example.com");
    typeField(kPasswordField, "carol-pass");
    ASSERT_TRUE(tapOn(kSignInButton));
    ASSERT_TRUE(runUntil([&] { return scene() == "menu"; }));
}

// An account's file is its address followed by -levelTimes.db3 in the documents folder, so
// "../evil" would name a file one folder higher. The last check looks in exactly that place.
TEST_F(Register, AnAddressThatCannotNameAFileWritesNothing) {
    atRegister();
    fill("../evil", "eve", "eve-pass-1", "eve-pass-1");
    auto m = alertMessage();
    ASSERT_TRUE(m);
    EXPECT_NE(m->find("cannot be used on this device"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(documents() + "/../evil-levelTimes.db3"));
}

}  // namespace
}  // namespace qv::accountstest
