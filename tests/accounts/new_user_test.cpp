// New User: drawing a free name, Change, Keep, the usage counter, and the account's own password.
#include <gtest/gtest.h>

#include "accounts/accounts.hpp"
#include "accounts/word_lists.hpp"
#include "app/nubix/mod_nubix.hpp"
#include "app/save/credential.hpp"
#include "app/shell/shell_state.hpp"
#include "app/shell/startup.hpp"
#include "app/state/device_players.hpp"
#include "engine/display/text.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/crypto.hpp"
#include "engine/testing/ui_driver.hpp"
#include "menu/hub_names.hpp"
#include "menu/menu.hpp"
#include "tests/accounts/accounts_fixture.hpp"

namespace qv::accountstest {
namespace {

namespace ui = engine::testing::ui;
using namespace accounts;

// Drives New User from the login form: openReadyDialog draws a name, offeredName reads it, keep
// accepts it and ends in the menu, logOut returns to the form for another round. Each helper
// expects the screen the one before it left.
class NewUser : public AccountsTest {
  protected:
    // The names the next two draws give, without using them up.
    std::pair<std::string, std::string> nextTwoNames() {
        // A copy of the generator, put back after both draws, so the dialog opened next draws the
        // same two names. Nothing else may draw in between, or the prediction no longer holds.
        auto saved = shell::shellState().random;
        std::string first = generateUserName();
        std::string second = generateUserName();
        shell::shellState().random = saved;
        return {first, second};
    }
    void openReadyDialog() {
        ASSERT_TRUE(tapOn(kNewUserButton));
        ASSERT_TRUE(h->find(kNewUserDialog));
        EXPECT_TRUE(h->showsText("New User"));
        ASSERT_TRUE(tapOn(kYesButton));
        ASSERT_TRUE(runUntil([&] { return h->find(kAccountReadyDialog) != nullptr; }));
    }
    std::string offeredName() const {
        // An absent label, or one that is not text, gives an empty name, so the caller's
        // comparison fails instead of the test crashing.
        auto* t = dynamic_cast<engine::Text*>(h->find(kGeneratedName));
        return t ? t->text() : "";
    }
    // Keep, then the menu: the account's drawn password.
    std::string keep() {
        // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot be
        // used in a method that returns one.
        EXPECT_TRUE(tapOn(kKeepButton));
        EXPECT_TRUE(runUntil([&] { return scene() == "menu"; }));
        return globals().password;
    }
    // The profile panel's log-out: the local account's notice ("Got It"), then "Yes" on the confirmation.
    void logOut() {
        ASSERT_TRUE(runUntil([&] { return h->find(menu::hubnames::kLogoutButton) != nullptr; }));
        // Only an account that has not chosen a car yet takes this detour; on a later log-out of
        // the same account the block is skipped.
        if (h->find(menu::hubnames::kCarChoice)) {
            // A new account first picks its starter car and passes on the tutorial (which leads to the
            // garage); back in the menu, the panel's log-out is free.
            namespace hn = menu::hubnames;
            ASSERT_TRUE(tapOn(hn::kPickMcQuor));
            ASSERT_TRUE(runUntil([&] { return h->find(hn::kFirstRunOkay) != nullptr; }));
            ASSERT_TRUE(tapOn(hn::kFirstRunOkay));
            ASSERT_TRUE(runUntil([&] { return h->find(hn::kTutorialNo) != nullptr; }));
            ASSERT_TRUE(tapOn(hn::kTutorialNo));
            ASSERT_TRUE(runUntil([&] { return h->find(hn::kFirstRunOkay) != nullptr; }));
            ASSERT_TRUE(tapOn(hn::kFirstRunOkay));
            ASSERT_TRUE(runUntil([&] { return scene() == "garage"; }));
            engine::composer::gotoScene("menu");
            ASSERT_TRUE(runUntil([&] { return scene() == "menu" && h->find(hn::kLogoutButton) != nullptr; }));
        }
        ASSERT_TRUE(tapOn(menu::hubnames::kLogoutButton));
        // The notice is closed only if it came up; the confirmation is waited for either way.
        if (h->find(menu::names::kGotIt)) {
            ASSERT_TRUE(tapOn(menu::names::kGotIt));
        }
        ASSERT_TRUE(runUntil([&] { return h->find(menu::hubnames::kLogoutYes) != nullptr; }));
        ASSERT_TRUE(tapOn(menu::hubnames::kLogoutYes));
        ASSERT_TRUE(runUntil([&] { return scene() == "login" && formShown(); }, 5000));
    }
    // Reads the usage counter with a client of its own, apart from the game's. -1 stands for no
    // answer or no such field, so it cannot be mistaken for a counter still at 0.
    long long trialOnBackend() {
        ModNubix client;
        client.init({server->baseUrl(), settings.apiKey2});
        long long trial = -1;
        bool done = false;
        client.getObject("customerCount", settings.customerCountObjectId,
                         [&](const NubixResponse& r, const engine::net::HttpEvent&) {
                             trial = r.result.value("trial", -1LL);
                             done = true;
                         });
        // The callback writes to this method's locals, so the answer has to be in before they are
        // returned.
        EXPECT_TRUE(waitReal([&] { return done; }));
        return trial;
    }
};

TEST_F(NewUser, ATakenNameIsDrawnAgainAndAContainingOneIsNot) {
    storeWithVerifier({.autoFBLogin = 0});
    startAtLogin();
    // Seeded after the start-up, so draws made on the way to the form cannot shift the sequence
    // the dialog will see.
    shell::shellState().random.seed(7);
    auto [first, second] = nextTwoNames();
    auto list = deviceList("0");
    // The entry has another email and no verifier, so only the name can clash. It is added to the
    // list, which keeps Ann's entry. The dialog then draws the first name, finds it taken and
    // offers the second.
    list.push_back(PlayerEntry{"someone@else.example", std::nullopt, first, "false", Json::object()});
    writeDeviceList("0", list);
    openReadyDialog();
    EXPECT_EQ(offeredName(), second) << "the stored name " << first << " is taken";
    EXPECT_EQ(globals().email, second + "@" + settings.localMailDomain);
}

TEST_F(NewUser, AStoredNameThatOnlyContainsTheDrawIsNoClash) {
    startAtLogin();
    shell::shellState().random.seed(7);
    auto first = nextTwoNames().first;
    writeDeviceList("0",
                    {PlayerEntry{"x@y.example", std::nullopt, "the" + first + "s", "false", Json::object()}});
    openReadyDialog();
    EXPECT_EQ(offeredName(), first);
}

TEST_F(NewUser, ChangeDrawsAgainAndKeepCountsOnceOnline) {
    startBackend();
    startAtLogin();
    // The starting value is pinned, so the 1 read at the end means one count, although two names
    // were drawn.
    ASSERT_EQ(trialOnBackend(), 0);
    openReadyDialog();
    const std::string firstOffer = offeredName();
    ASSERT_TRUE(tapOn(kChangeButton));
    ASSERT_TRUE(runUntil([&] { return h->find(kAccountReadyDialog) != nullptr; }));
    EXPECT_EQ(h->find(kNewUserDialog), nullptr) << "no New User dialog again";
    EXPECT_NE(offeredName(), firstOffer);
    keep();
    // The menu can be up while the count is still on its way; reading the counter before the
    // exchange ends could still give 0.
    ASSERT_TRUE(waitForBackend());
    EXPECT_EQ(trialOnBackend(), 1) << "0 becomes 1, once";
    // An unset flag reads as false here: nothing is owed once the count has been made online.
    EXPECT_FALSE(globals().collectTable.gotNumberOffline.value_or(false));
}

TEST_F(NewUser, KeptOfflineTheAccountPlaysOnAndSignsInWithItsOwnPassword) {
    // A refused sign-in leaves another account's progress in memory: none of it may reach the new one.
    storeWithVerifier({.autoFBLogin = 0, .currency = 99999});
    startAtLogin();
    typeField(kEmailField, "ann@example.com");
    typeField(kPasswordField, "wrong");
    ASSERT_TRUE(tapOn(kSignInButton));
    ASSERT_TRUE(alertMessage());
    ASSERT_TRUE(press("OK"));
    // Longer than the 400 ms fade that brings the form back after a refusal, so New User can be
    // tapped again.
    run(500);

    openReadyDialog();
    const std::string name = offeredName();
    const std::string first = keep();
    Globals& g = globals();
    const std::string email = g.email;
    EXPECT_EQ(email, name + "@" + settings.localMailDomain);
    EXPECT_EQ(first.size(), 8u);
    EXPECT_EQ(first.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_TRUE(g.localPlay && g.localPlayHard);
    EXPECT_TRUE(g.collectTable.gotNumberOffline.value_or(false)) << "the count is owed";
    EXPECT_EQ(g.CURRENCY, 500) << "a new account starts from default progress";
    // The list is held in a local because the entry found below points into it.
    const auto device = deviceList("0");
    const PlayerEntry* entry = findDevicePlayer(device, email);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->u, "false");
    ASSERT_TRUE(entry->p);
    EXPECT_TRUE(isPasswordVerifier(*entry->p)) << "the list keeps only a verifier";
    EXPECT_NE(findDevicePlayer(device, "ann@example.com"), nullptr);
    // The password is kept in two forms: the device list has a verifier, which can only check a
    // typed password, while row 2 of the account's own file has a protected copy that the pass
    // phrase turns back into the eight digits.
    auto stored = row(email, 2);
    ASSERT_TRUE(stored);
    auto c = classifyStoredCredential(*stored, settings.passPhrase);
    EXPECT_EQ(c.kind, StoredCredential::Kind::GeneratedPassword);
    EXPECT_EQ(c.value, first) << "kept protected, so the log-out notice can show it";

    // The next start plays it offline straight into the menu.
    engine::composer::gotoScene("game");
    h->frames(2);
    shell::main(settings);
    ASSERT_TRUE(runUntil([&] { return scene() == "menu"; }));
    EXPECT_EQ(globals().email, email);
    EXPECT_TRUE(globals().localPlayHard);

    // A second New User account has a password of its own.
    logOut();
    openReadyDialog();
    const std::string second = keep();
    EXPECT_NE(second, first);
    logOut();
    typeField(kEmailField, email);
    // The second account's password on the first account's email: a password shared by all New
    // User accounts would get in here.
    typeField(kPasswordField, second);
    ASSERT_TRUE(tapOn(kSignInButton));
    auto refused = alertMessage();
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, "\nPassword incorrect.");
    ASSERT_TRUE(press("OK"));
    run(500);
    // Both fields are typed again, because a refusal clears the form.
    typeField(kEmailField, email);
    typeField(kPasswordField, first);
    ASSERT_TRUE(tapOn(kSignInButton));
    // No backend runs in this test, so the sign-in is decided by what the device itself has
    // stored.
    ASSERT_TRUE(runUntil([&] { return scene() == "menu"; }));
    EXPECT_EQ(globals().email, email);
}

}  // namespace
}  // namespace qv::accountstest
