// The sign-in scene: every outcome of Sign In against real save files and a backend on loopback (or none).
#include <gtest/gtest.h>

#include "accounts/accounts.hpp"
#include "app/save/credential.hpp"
#include "app/state/device_players.hpp"
#include "engine/display/display.hpp"
#include "engine/native/alert.hpp"
#include "engine/store/database.hpp"
#include "engine/testing/ui_driver.hpp"
#include "tests/accounts/accounts_fixture.hpp"

namespace qv::accountstest {
namespace {

namespace ui = engine::testing::ui;
using accounts::kEmailField;
using accounts::kPasswordField;
using accounts::kSignInButton;

class SignIn : public AccountsTest {
  protected:
    void signInAs(const std::string& email, const std::string& password) {
        typeField(kEmailField, email);
        typeField(kPasswordField, password);
        // The tap on Sign In ends the password's editing: what was typed is taken.
        ASSERT_TRUE(tapOn(kSignInButton));
    }
    bool reachesMenu() {
        return runUntil([&] { return scene() == "menu" || !engine::native::openAlerts().empty(); }) &&
               scene() == "menu";
    }
};

struct Outcome {
    const char* name;
    bool backend;          // a backend on loopback answers
    bool onBackend;        // the account exists on the backend
    bool storedFile;       // its save file and device entry are on this device
    bool online;           // stored as an online account
    const char* password;  // typed
    const char* alert;     // the refusal shown, or nullptr for the menu
};

const Outcome kOutcomes[] = {
    {"NoFileOnline", true, true, false, false, "pw-1", nullptr},
    {"NoFileOffline", false, false, false, false, "pw-1",
     "\nUser not found on local device.\n\nIf this is your first time logging with an existing Quorvex "
     "account into "
     "this device... you must have an internet connection."},
    {"LocalRightPasswordBackendUp", true, false, true, false, "pw-1", nullptr},
    {"LocalWrongPassword", true, false, true, false, "nope", "\nPassword incorrect."},
    {"OnlineAccountOffline", false, false, true, true, "pw-1", nullptr},
    {"OnlineAccountOfflineWrongPassword", false, false, true, true, "nope", "\nPassword incorrect."},
    {"OnlineWrongPasswordBackendUp", true, true, true, true, "nope", "Invalid email or password."},
};

class SignInOutcome : public SignIn, public ::testing::WithParamInterface<Outcome> {};

TEST_P(SignInOutcome, EndsAsTheTableSays) {
    const Outcome& c = GetParam();
    StoredAccount ann{.online = c.online, .autoFBLogin = 0};
    if (c.backend) startBackend();
    if (c.onBackend) registerOnBackend(ann);
    if (c.storedFile) storeWithVerifier(ann);
    startAtLogin();
    signInAs("Ann@Example.COM", c.password);
    Globals& g = globals();
    if (!c.alert) {
        ASSERT_TRUE(reachesMenu()) << (engine::native::openAlerts().empty()
                                           ? ""
                                           : engine::native::openAlerts()[0].message);
        EXPECT_EQ(g.email, "ann@example.com");
        EXPECT_EQ(g.autoFBLogin, 1);
        if (c.storedFile && !c.onBackend) {
            EXPECT_TRUE(g.localPlay && g.localPlayHard);
            EXPECT_EQ(g.playedOffline, 1);
            EXPECT_EQ(g.CURRENCY, 1234) << "played from its save file";
            EXPECT_EQ(row("ann@example.com", 3), "1");
            EXPECT_EQ(row("ann@example.com", 4), "1");
            EXPECT_EQ(row("0", 1), "ann@example.com");
            EXPECT_EQ(row("0", 3), "1");
        }
        return;
    }
    auto message = alertMessage();
    ASSERT_TRUE(message);
    EXPECT_NE(message->find(c.alert), std::string::npos) << *message;
    EXPECT_EQ(scene(), "login");
    ASSERT_TRUE(press("OK"));
    run(600);
    EXPECT_EQ(scene(), "login");
    EXPECT_TRUE(formShown()) << "the form comes back";
    EXPECT_EQ(ui::fieldText(*h, kEmailField), "");
    if (c.storedFile && !c.onBackend) {
        EXPECT_EQ(g.autoFBLogin, 0);
    }
    // Nothing typed again: the values went with the refusal.
    ASSERT_TRUE(tapOn(kSignInButton));
    auto again = alertMessage();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, "\nEmail and password are required fields.");
}

INSTANTIATE_TEST_SUITE_P(Table, SignInOutcome, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignIn, AFieldNeverEnteredIsRequired) {
    startAtLogin();
    typeField(kEmailField, "ann@example.com");
    ui::dismissKeyboard(*h);
    ASSERT_TRUE(tapOn(kSignInButton));
    auto message = alertMessage();
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, "\nEmail and password are required fields.");
    EXPECT_EQ(engine::native::openAlerts().front().title, "Error Logging In");
    ASSERT_TRUE(press("OK"));
    EXPECT_TRUE(runUntil([&] { return formShown(); }, 400));
}

TEST_F(SignIn, AStoredFileWithoutAnEntryIsAWrongPassword) {
    storeWithVerifier({.autoFBLogin = 0});
    writeDeviceList("ann@example.com", {});
    writeDeviceList("0", {});
    startAtLogin();
    signInAs("ann@example.com", "pw-1");
    auto message = alertMessage();
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, "\nPassword incorrect.");
}

// An edited save whose verifier asks for 2^32-1 passes over 1 GiB is a damaged verifier: the sign-in
// ends at once with the usual refusal instead of hashing for minutes.
TEST_F(SignIn, ATamperedVerifierCostIsRefusedAsAWrongPassword) {
    storeWithVerifier({.autoFBLogin = 0});
    auto list = stored_;
    std::string& p = *list[0].p;
    const auto from = p.find("$m="), to = p.find('$', from + 1);
    ASSERT_NE(to, std::string::npos);
    p.replace(from, to - from, "$m=1048576,t=4294967295,p=1");
    writeDeviceList("ann@example.com", list);
    writeDeviceList("0", list);
    startAtLogin();
    signInAs("ann@example.com", "pw-1");
    auto message = alertMessage();
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, "\nPassword incorrect.");
    EXPECT_EQ(scene(), "login");
}

TEST_F(SignIn, PatternCharactersMatchOnlyThemselves) {
    // A file for "a.b%[c]@x.com" whose list names only look-alikes: no entry is found for it.
    storeWithVerifier({.email = "a.b%[c]@x.com", .autoFBLogin = 0});
    auto lookAlike = deviceList("a.b%[c]@x.com");
    ASSERT_EQ(lookAlike.size(), 1u);
    lookAlike[0].e = "axb%[c]@x.com";
    auto other = lookAlike[0];
    other.e = "a.bx[c]@x.com";
    writeDeviceList("a.b%[c]@x.com", {lookAlike[0], other});
    writeDeviceList("0", {lookAlike[0], other});
    startAtLogin();
    signInAs("a.b%[c]@x.com", "pw-1");
    auto message = alertMessage();
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, "\nPassword incorrect.");
}

TEST_F(SignIn, AnOfflineSignInKeepsEveryOtherAccountOfTheDevice) {
    storeWithVerifier({.email = "bob@example.com", .name = "Bob", .password = "pw-bob", .autoFBLogin = 0});
    storeWithVerifier({.autoFBLogin = 0});
    // As an older build left it: the device file names only the last account, Ann's file only Ann.
    writeDeviceList("0", {stored_[0]});
    startAtLogin();
    signInAs("ann@example.com", "pw-1");
    ASSERT_TRUE(reachesMenu());
    auto device = deviceList("0");
    ASSERT_NE(findDevicePlayer(device, "bob@example.com"), nullptr) << "Bob keeps his entry";
    const PlayerEntry* ann = findDevicePlayer(device, "ann@example.com");
    ASSERT_NE(ann, nullptr);
    ASSERT_TRUE(ann->p);
    EXPECT_TRUE(checkStoredPassword(*ann->p, "pw-1", appSettings().passPhrase)) << "the verifier stays";
}

TEST_F(SignIn, ADamagedDeviceListEndsAtTheDatabaseAlert) {
    startBackend();
    storeWithVerifier({.autoFBLogin = 0});
    startAtLogin();
    auto db =
        engine::store::Database::open(documents() + "/0-levelTimes.db3", engine::store::OpenMode::ReadWrite);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db.value().execute("UPDATE times SET fasttime = '{damaged' WHERE id = 60"));
    signInAs("ann@example.com", "pw-1");
    auto message = alertMessage();
    ASSERT_TRUE(message);
    EXPECT_EQ(engine::native::openAlerts().front().title, "Error Accessing DB");
    run(3000);
    EXPECT_EQ(engine::native::openAlerts().size(), 1u) << "nothing runs on behind it";
    EXPECT_EQ(scene(), "login");
    ASSERT_TRUE(press("OK"));
    run(600);
    EXPECT_TRUE(formShown());
}

// Whether the button's label, as drawn, lies within the button's face (the art's round ends excepted).
bool labelFits(engine::DisplayObject* button) {
    auto* group = dynamic_cast<engine::Group*>(button);
    if (!group) return false;
    const engine::Bounds face = button->contentBounds();
    for (const auto& child : group->children())
        if (auto* label = dynamic_cast<engine::Text*>(child.get())) {
            const engine::Bounds b = label->contentBounds();
            const double inset = 0.08 * face.width();
            return !label->text().empty() && b.xMin >= face.xMin + inset && b.xMax <= face.xMax - inset &&
                   b.yMin >= face.yMin && b.yMax <= face.yMax;
        }
    return false;
}

TEST_F(SignIn, ForgotPasswordOnlyWhenTheLastTestAnsweredUp) {
    startAtLogin();
    EXPECT_EQ(h->find(accounts::kForgotPasswordButton), nullptr) << "no backend: not offered";
}

TEST_F(SignIn, ForgotPasswordShownWhenTheLastTestAnsweredUpFitsItsButtonAndLeadsToTheReset) {
    startBackend();
    startAtLogin();
    auto* forgot = h->find(accounts::kForgotPasswordButton);
    ASSERT_NE(forgot, nullptr) << "the backend answered up";
    EXPECT_TRUE(h->isShown(accounts::kForgotPasswordButton));
    EXPECT_TRUE(labelFits(forgot));
    EXPECT_GE(forgot->contentBounds().yMin, 0.85 * 320 - 2) << "just below the panel";
    ASSERT_TRUE(tapOn(accounts::kForgotPasswordButton));
    ASSERT_TRUE(runUntil([&] { return scene() == "forgotpassword"; }));
}

// The panel's bar carries the title, inside the panel's top; the buttons' labels fit their buttons.
TEST_F(SignIn, ThePanelsTitleBarIsNamedAndTheLabelsFit) {
    startAtLogin();
    auto* title = dynamic_cast<engine::Text*>(h->find(accounts::kLoginTitle));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Sign In");
    EXPECT_TRUE(h->isShown(accounts::kLoginTitle));
    const engine::Bounds t = title->contentBounds();
    // The bar is the art's band from 12 to 52 of its 256 rows, on a panel 0.8 of the screen high whose top
    // is at 0.05 of it.
    const double top = 0.05 * 320, rows = 0.8 * 320 / 256;
    EXPECT_GE(t.yMin, top + 12 * rows - 1);
    EXPECT_LE(t.yMax, top + 52 * rows + 1);
    for (const char* name : {accounts::kSignInButton, accounts::kNewUserButton}) {
        EXPECT_TRUE(labelFits(h->find(name))) << name;
    }
}

// A refusal goes back to the form as a change to `login` over 400 ms would: the screen fades out, the
// form is built afresh while it is dark, and the screen fades in again.
TEST_F(SignIn, ARefusalFadesBackToTheFormOver400Ms) {
    startAtLogin();
    ASSERT_TRUE(tapOn(kSignInButton));
    ASSERT_TRUE(alertMessage());
    auto* view = h->find("login");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(press("OK"));
    const double closed = h->now();
    double lowest = 1;
    bool formWhileDark = false;
    while (h->now() - closed < 500) {
        h->frames(1);
        lowest = std::min(lowest, view->alpha);
        if (view->alpha < 0.2 && formShown()) formWhileDark = true;
        if (h->now() - closed < 150) {
            EXPECT_FALSE(formShown()) << "the old form went at once";
        }
    }
    EXPECT_LT(lowest, 0.1);
    EXPECT_TRUE(formWhileDark);
    EXPECT_DOUBLE_EQ(view->alpha, 1);
    EXPECT_TRUE(formShown());
    EXPECT_EQ(scene(), "login");
}

}  // namespace
}  // namespace qv::accountstest
