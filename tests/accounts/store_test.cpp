// The store scene's online sign-up and registration chain, against a backend on loopback.
#include <gtest/gtest.h>

#include "accounts/accounts.hpp"
#include "app/nubix/mod_nubix.hpp"
#include "app/save/credential.hpp"
#include "app/shell/shell_state.hpp"
#include "app/shell/startup.hpp"
#include "app/state/device_players.hpp"
#include "backend/server.hpp"
#include "engine/display/text.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/database.hpp"
#include "engine/store/json.hpp"
#include "engine/testing/ui_driver.hpp"
#include "tests/accounts/accounts_fixture.hpp"

namespace qv::accountstest {
namespace {

namespace ui = engine::testing::ui;
using namespace accounts;

// Twelve characters, within the 8 to 20 that the sign-up accepts.
constexpr const char* kNewPassword = "fresh-pass-9";

// Walks the store's sign-up dialogs. newUserAtStore must come first, as it starts the backend and
// records the assigned values; toPasswordStep then accepts address and name, enterPasswords
// submits, and sweetThenMenu runs the rest through to the menu. Tests that change a value at some
// step go through the screens themselves. What ended up on the backend is read with a client of
// the test's own.
class Store : public AccountsTest {
  protected:
    // A New User account kept with the backend up, then the store: its opening dialog.
    void newUserAtStore() {
        startBackend();
        startAtLogin();
        ASSERT_TRUE(tapOn(kNewUserButton));
        ASSERT_TRUE(tapOn(kYesButton));
        ASSERT_TRUE(runUntil([&] { return h->find(kAccountReadyDialog) != nullptr; }));
        ASSERT_TRUE(tapOn(kKeepButton));
        ASSERT_TRUE(runUntil([&] { return scene() == "menu"; }));
        ASSERT_TRUE(waitForBackend());
        // Copied now, because the sign-up overwrites these globals when the player keeps another
        // address, name or password.
        drawn = globals().password;
        assignedEmail = globals().email;
        assignedName = globals().name;
        engine::composer::gotoScene("gameStore", {.effect = "", .time = 0, .params = {}});
        ASSERT_TRUE(runUntil([&] { return h->find(kAccountDialog) != nullptr; }));
    }
    // Gives an empty string while no step is on screen, so waiting on a text also bridges the gaps
    // between two steps.
    std::string screenText() const {
        auto* t = dynamic_cast<engine::Text*>(h->find(std::string(kSignUpStep) + "Text"));
        return t ? t->text() : "";
    }
    // Looks for a part of the text, and is satisfied at once if the current screen already
    // contains it. The part has to be one that the screen before lacks, or the wait proves
    // nothing.
    bool screenSays(const std::string& part) {
        return runUntil([&] { return screenText().find(part) != std::string::npos; });
    }
    // Keeps what the step offers and waits for the next screen to say `next`.
    void keepThen(const std::string& next) {
        ASSERT_TRUE(tapOn(kKeepButton));
        ASSERT_TRUE(screenSays(next)) << screenText();
    }
    void typeInStep(const std::string& text) {
        typeField(kSignUpField, text);
        ASSERT_TRUE(tapOn(kSubmitButton));
    }
    // Keeps both assigned values. Okay leads to the address, Keep to the name, and Keep again to
    // the password; each screen is waited for before the next tap.
    void toPasswordStep() {
        ASSERT_TRUE(tapOn(kOkayButton));
        ASSERT_TRUE(screenSays("We assigned you the fake email address"));
        keepThen("Would you like to keep the userName");
        keepThen("It's time to create your password.");
    }
    // Does not wait for a result, since callers expect either an alert or the Sweet button.
    void enterPasswords(const std::string& password, const std::string& confirmation) {
        typeField(kPasswordField, password);
        typeField(kConfirmField, confirmation);
        ASSERT_TRUE(tapOn(kSubmitButton));
    }
    // The Sweet button appears once the account is registered. Tapping it starts the rest of the
    // chain, whose end is the menu.
    bool sweetThenMenu() {
        if (!runUntil([&] { return h->find(kSweetButton) != nullptr; })) return false;
        if (!tapOn(kSweetButton)) return false;
        return runUntil([&] { return scene() == "menu"; });
    }
    // A call of the test's own client, waited for.
    NubixResponse call(const std::function<void(ModNubix&, NubixCallback)>& start, ModNubix& client) {
        NubixResponse got;
        bool done = false;
        start(client, [&](const NubixResponse& r, const engine::net::HttpEvent&) {
            got = r;
            done = true;
        });
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void. After a timeout the caller gets a response that was never filled in.
        EXPECT_TRUE(waitReal([&] { return done; }));
        return got;
    }
    // A client apart from the game's own, so that what a test signs in or reads does not pass
    // through the game's client.
    ModNubix client() {
        ModNubix c;
        c.init({server->baseUrl(), settings.apiKey2});
        return c;
    }
    // A userData record as another player's sign-up left it.
    void otherPlayer(const std::string& email, const std::string& name) {
        // One client carries all three calls, so the record is created by the user who has just
        // signed in.
        ModNubix c = client();
        call(
            [&](ModNubix& n, NubixCallback cb) {
                n.registerUser({{"email", email}, {"password", "other-pw-1"}, {"name", name}}, cb);
            },
            c);
        call([&](ModNubix& n, NubixCallback cb) { n.loginUser(email, "other-pw-1", cb); }, c);
        auto made = call(
            [&](ModNubix& n, NubixCallback cb) {
                n.createObject("userData", {{"email", email}, {"name", name}, {"messages", "[]"}}, cb);
            },
            c);
        ASSERT_FALSE(made.failed());
    }

    // Filled by newUserAtStore and empty until then.
    std::string drawn, assignedEmail, assignedName;
};

// Follows the sign-up from the first dialog to the next start of the game. The state is looked at
// twice, once between registration and linking and once after the chain, and then compared across
// user record, userData record and device list.
TEST_F(Store, KeepingTheAssignedValuesMakesTheOnlineAccountAndItsRecords) {
    newUserAtStore();
    EXPECT_TRUE(h->showsText("Quorvex Store"));
    EXPECT_TRUE(h->showsText(" 500"));
    toPasswordStep();
    enterPasswords(kNewPassword, kNewPassword);
    ASSERT_TRUE(runUntil([&] { return h->find(kSweetButton) != nullptr; }));
    EXPECT_EQ(globals().autoFBLogin, 0) << "registered: off until the chain's end";
    {
        ModNubix c = client();
        auto in =
            call([&](ModNubix& n, NubixCallback cb) { n.loginUser(assignedEmail, kNewPassword, cb); }, c);
        ASSERT_FALSE(in.failed());
        // The unlinked state is the text "0". The fallback is an empty string, so a missing field
        // fails here and does not pass for unlinked.
        EXPECT_EQ(in.result.value("userDataObjId", ""), "0") << "not linked yet";
    }
    ASSERT_TRUE(tapOn(kSweetButton));
    ASSERT_TRUE(runUntil([&] { return scene() == "menu"; }));
    Globals& g = globals();
    EXPECT_EQ(g.autoFBLogin, 1);
    EXPECT_TRUE(g.collectTable.onlineAccount.value_or(false));
    EXPECT_EQ(g.email, assignedEmail);

    ModNubix c = client();
    // Signs in a second time, because the response from before the Sweet button shows the record
    // as it was before linking.
    auto in = call([&](ModNubix& n, NubixCallback cb) { n.loginUser(assignedEmail, kNewPassword, cb); }, c);
    ASSERT_FALSE(in.failed());
    const Json& user = in.result;
    EXPECT_EQ(user.value("name", ""), assignedName);
    EXPECT_EQ(user.value("email", ""), assignedEmail);
    EXPECT_EQ(user.value("currency", 0), 500);
    EXPECT_EQ(user.value("FriendsList", ""), "[]");
    EXPECT_EQ(user.value("userDataObjId", ""), g.userDataObjId);
    // This field is JSON text inside the JSON record, so it has to be parsed again before its keys
    // can be checked.
    auto collectibles = engine::store::parseJson(user.value("collectibles", ""));
    ASSERT_TRUE(collectibles);
    EXPECT_FALSE(collectibles.value().contains("playerTable")) << "the device list stays on the device";
    EXPECT_EQ(collectibles.value().value("onlineAccount", false), true);
    EXPECT_TRUE(user.contains("car1Table") && user["car1Table"].is_string());
    auto data = call([&](ModNubix& n, NubixCallback cb) { n.getObject("userData", g.userDataObjId, cb); }, c);
    ASSERT_FALSE(data.failed());
    // The link runs both ways: the user record names its userData object, and that object names
    // the user.
    EXPECT_EQ(data.result.value("myObjectId", ""), user.value("objectId", ""));
    EXPECT_EQ(data.result.value("name", ""), assignedName);
    EXPECT_EQ(data.result.value("email", ""), assignedEmail);
    EXPECT_EQ(data.result.value("messages", ""), "[]");
    // The fallback of -1 keeps a missing field from passing as 0 wins.
    EXPECT_EQ(data.result.value("newWins", -1), 0);
    EXPECT_TRUE(data.result["records"].is_array()) << "a list, not JSON text";
    EXPECT_TRUE(data.result["winLossRecord"].is_string());

    // The device entry is the online account's, and takes only the new password.
    const auto device = deviceList("0");
    // The list is held in a local variable because the entry found is used through a pointer for
    // several lines.
    const PlayerEntry* entry = findDevicePlayer(device, assignedEmail);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->u, "true");
    ASSERT_TRUE(entry->p);
    EXPECT_TRUE(checkStoredPassword(*entry->p, kNewPassword, settings.passPhrase));
    EXPECT_FALSE(checkStoredPassword(*entry->p, drawn, settings.passPhrase))
        << "the drawn password no longer signs in";

    // The next start signs in online.
    engine::composer::gotoScene("game");
    // The menu has to be left first. Otherwise the wait for "menu" below would be met before the
    // new start had done anything.
    h->frames(2);
    shell::main(settings);
    ASSERT_TRUE(runUntil([&] { return scene() == "menu" && waitForBackend(); }));
    // Runs on after the menu has appeared, so that a sign-in failing late would still be noticed.
    // The session token then shows that this start went online and was not a local sign-in.
    run(1500);
    EXPECT_EQ(scene(), "menu");
    EXPECT_FALSE(globals().localPlayHard);
    EXPECT_EQ(globals().email, assignedEmail);
    EXPECT_TRUE(globals().sessionToken && !globals().sessionToken->empty());
}

// Breaks the chain between registration and the first sign-in, then resumes it. Registration must
// not be repeated and no record may be made twice.
TEST_F(Store, AfterCancelSubmitGoesOnFromTheFailedStep) {
    newUserAtStore();
    toPasswordStep();
    enterPasswords(kNewPassword, kNewPassword);
    ASSERT_TRUE(runUntil([&] { return h->find(kSweetButton) != nullptr; }));
    // The backend goes away before the first sign-in.
    backend::Settings kept = server->settings();
    // Settings and port are read while the server object still exists. The game keeps the address
    // it was given, so the restarted backend has to listen on the same port.
    const int port = server->port();
    server->stop();
    server.reset();
    ASSERT_TRUE(tapOn(kSweetButton));
    auto message = alertMessage();
    ASSERT_TRUE(message);
    EXPECT_EQ(engine::native::openAlerts().front().title, "Sorry");
    // Only the closing advice is compared; the wording in front of it is left open.
    EXPECT_NE(message->find("If the error persists, please visit " + settings.supportWebAddress + "."),
              std::string::npos);
    ASSERT_TRUE(press("Cancel"));
    // Both flags belong to the chain's end, so a cancelled chain must leave them unset.
    EXPECT_EQ(globals().autoFBLogin, 0);
    EXPECT_FALSE(globals().collectTable.onlineAccount.value_or(false));
    kept.port = port;
    server = std::make_unique<backend::Server>(kept);
    server->start();
    run(400);
    // No password is typed again: the chain has to go on with what was entered before the failure.
    ASSERT_TRUE(tapOn(kSubmitButton)) << "the password step stays, without its fields";
    ASSERT_TRUE(runUntil([&] { return scene() == "menu"; }))
        << (engine::native::openAlerts().empty() ? "" : engine::native::openAlerts()[0].message);
    ModNubix c = client();
    auto in = call([&](ModNubix& n, NubixCallback cb) { n.loginUser(assignedEmail, kNewPassword, cb); }, c);
    ASSERT_FALSE(in.failed());
    auto data = call(
        [&](ModNubix& n, NubixCallback cb) {
            // Looks records up by the user they point to, because a second one made by the resumed
            // chain would have an object id of its own.
            n.getObjects("userData", {{{"myObjectId", in.result.value("objectId", "")}}, "", 0}, cb);
        },
        c);
    EXPECT_EQ(data.result.size(), 1u) << "one account, one userData";
}

TEST_F(Store, ANewAddressTakesTheGhostRowsAlong) {
    newUserAtStore();
    {
        // Writes into the assigned account's file before the address changes. The inner block ends
        // the handle's life before the game goes on to work with that file.
        auto db = engine::store::Database::open(documents() + "/" + assignedEmail + "-levelTimes.db3",
                                                engine::store::OpenMode::ReadWrite);
        ASSERT_TRUE(db);
        // The value serves as a marker: finding it under the new address further down shows that
        // the row was carried over.
        ASSERT_TRUE(db.value().execute("UPDATE times SET fasttime = '{\"normal\":[[1,2]]}' WHERE id = 6"));
    }
    ASSERT_TRUE(tapOn(kOkayButton));
    ASSERT_TRUE(screenSays("We assigned you the fake email address"));
    ASSERT_TRUE(tapOn(kChangeButton));
    ASSERT_TRUE(screenSays("Please enter the email address you would like to use."));
    typeInStep("Racer.Ann@Example.org");
    ASSERT_TRUE(screenSays("racer.ann@example.org\n\nis available."));
    keepThen("Would you like to keep the userName");
    keepThen("It's time to create your password.");
    enterPasswords(kNewPassword, kNewPassword);
    ASSERT_TRUE(sweetThenMenu());
    EXPECT_EQ(globals().email, "racer.ann@example.org");
    EXPECT_EQ(row("racer.ann@example.org", 6), "{\"normal\":[[1,2]]}");
    // Taking a new address adds an entry; it does not rename the old one.
    EXPECT_NE(findDevicePlayer(deviceList("0"), assignedEmail), nullptr) << "the local account's entry stays";
}

TEST_F(Store, AvailabilityIgnoresCaseAndMatchesWholeValues) {
    newUserAtStore();
    // The other player has to exist before the first availability check is made.
    otherPlayer("taken@example.org", "SpeedyOtter");
    ASSERT_TRUE(tapOn(kOkayButton));
    ASSERT_TRUE(screenSays("We assigned you the fake email address"));
    ASSERT_TRUE(tapOn(kChangeButton));
    ASSERT_TRUE(screenSays("Please enter"));
    typeInStep("TAKEN@example.org");
    ASSERT_TRUE(screenSays("is assigned to another Quorvex Racing Account."));
    // A taken address offers no Keep, so the player can only change it.
    EXPECT_EQ(h->find(kKeepButton), nullptr);
    ASSERT_TRUE(tapOn(kChangeButton));
    ASSERT_TRUE(screenSays("Please enter"));
    typeInStep("aken@example.org");
    ASSERT_TRUE(screenSays("aken@example.org\n\nis available."));
    keepThen("Would you like to keep the userName");
    ASSERT_TRUE(tapOn(kChangeButton));
    ASSERT_TRUE(screenSays("Please enter the userName"));
    typeInStep("speedyotter");
    ASSERT_TRUE(screenSays("speedyotter is already taken."));
    ASSERT_TRUE(tapOn(kChangeButton));
    ASSERT_TRUE(screenSays("Please enter the userName"));
    typeInStep("speedyott");
    ASSERT_TRUE(screenSays("speedyott is available.")) << "a stored name that contains it is no clash";
}

TEST_F(Store, KeepChecksAgainHalfASecondLaterAndStartOverBringsBackTheAssignedValues) {
    newUserAtStore();
    ASSERT_TRUE(tapOn(kOkayButton));
    ASSERT_TRUE(screenSays("We assigned you the fake email address"));
    ASSERT_TRUE(tapOn(kChangeButton));
    ASSERT_TRUE(screenSays("Please enter the email address"));
    typeInStep("kept@example.org");
    ASSERT_TRUE(screenSays("is available"));
    ASSERT_TRUE(tapOn(kKeepButton));
    ASSERT_TRUE(screenSays("Would you like to keep the userName"));
    // The candidate becomes the account's address when Keep is pressed, not already when it is
    // found available.
    EXPECT_EQ(globals().email, "kept@example.org");
    ASSERT_TRUE(tapOn(kKeepButton));
    run(450, /*exactly=*/true);  // the loading overlay is up: settling would run past the re-check
    // 450 stops just short of the half second after which the value is checked again, so the next
    // step must not be up yet.
    EXPECT_EQ(h->find(kSignUpStep), nullptr) << "no screen before the re-check";
    ASSERT_TRUE(screenSays("It's time to create your password."));
    // A kept candidate, then Start Over: the assigned values again.
    ASSERT_TRUE(tapOn(kStartOverButton));
    ASSERT_TRUE(runUntil([&] { return h->showsText("Starting Over..."); }));
    ASSERT_TRUE(tapOn(kOkayButton)) << "the player's own press, before the automatic one";
    // The address is part of the text waited for. The opening words alone would not show which
    // address is in force.
    ASSERT_TRUE(screenSays("We assigned you the fake email address\n\n" + assignedEmail));
    // Leaves time for the automatic press as well. If it still fired after the player's own, a
    // second step would be built on top of the first.
    run(1000);
    const std::string tree = h->dump();
    // The first and the last occurrence are at the same place only if there is just one. That
    // there is one at all was shown by the wait above.
    EXPECT_EQ(tree.find("\"signUpStep\""), tree.rfind("\"signUpStep\"")) << "exactly one e-mail step";
    EXPECT_EQ(globals().email, assignedEmail);
    EXPECT_EQ(globals().name, assignedName);
}

TEST_F(Store, FormRulesRefuseWithTheirTexts) {
    newUserAtStore();
    // Three characters, one below the minimum. Planting it shows that the name in force is judged
    // by the rules only when the field is submitted untouched.
    globals().name = "abc";  // an assigned name the rules would refuse
    ASSERT_TRUE(tapOn(kOkayButton));
    ASSERT_TRUE(screenSays("We assigned you"));
    ASSERT_TRUE(tapOn(kChangeButton));
    ASSERT_TRUE(screenSays("Please enter the email address"));
    typeInStep("mail me at ann@example.com");
    auto m = alertMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, "Please use a proper email format.");
    ASSERT_TRUE(press("Try Again"));
    EXPECT_TRUE(h->find(kSignUpField)) << "a fresh field";
    typeInStep("ann@example.com");
    ASSERT_TRUE(screenSays("is available"));
    keepThen("Would you like to keep the userName");
    ASSERT_TRUE(tapOn(kChangeButton));
    ASSERT_TRUE(screenSays("Please enter the userName"));
    ASSERT_TRUE(tapOn(kSubmitButton));  // untouched: the name in force, with the rules
    m = alertMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, "That userName it too short, minimum 4 characters.");
    ASSERT_TRUE(press("Try Again"));
    // The field is focused and nothing is typed, which leaves it empty. The same "abc" that was
    // refused a moment ago now goes through.
    ASSERT_TRUE(ui::focusField(*h, kSignUpField));
    ASSERT_TRUE(tapOn(kSubmitButton));  // emptied: availability only
    ASSERT_TRUE(screenSays("abc is available."));
    keepThen("It's time to create your password.");
    enterPasswords("12345678", "12345679");
    m = alertMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, "Passwords don't match, please try again.");
    ASSERT_TRUE(press("Try Again"));
    EXPECT_EQ(ui::fieldText(*h, kPasswordField), "") << "rebuilt empty";
    // Both new fields are left alone, so 12345678 and 12345679 from the first attempt are compared
    // once more.
    ASSERT_TRUE(tapOn(kSubmitButton));
    m = alertMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, "Passwords don't match, please try again.") << "the earlier entries are compared again";
    ASSERT_TRUE(press("Try Again"));
    // Only the password is typed again. The confirmation is still 12345679, so even a correct
    // password does not match.
    typeField(kPasswordField, "12345678");
    ASSERT_TRUE(tapOn(kSubmitButton));
    m = alertMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, "Passwords don't match, please try again.") << "the confirmation keeps its old entry";
}

TEST_F(Store, AutoAndGenerateOfferDrawnNames) {
    newUserAtStore();
    ASSERT_TRUE(tapOn(kOkayButton));
    ASSERT_TRUE(screenSays("We assigned you"));
    keepThen("Would you like to keep the userName");
    ASSERT_TRUE(tapOn(kChangeButton));
    ASSERT_TRUE(screenSays("Please enter the userName"));
    shell::shellState().random.seed(11);  // the draws are the same every run
    ASSERT_TRUE(tapOn(kAutoButton));
    ASSERT_TRUE(screenSays("Press the Generate button"));
    EXPECT_EQ(h->find(kSignUpField), nullptr);
    // Reads the name on display anew at each call and gives an empty string when there is none.
    auto shown = [&] {
        auto* t = dynamic_cast<engine::Text*>(h->find(kNameDisplay));
        return t ? t->text() : std::string();
    };
    const std::string first = shown();
    // Stops here if nothing is shown, since the comparison with tempName would also hold for two
    // empty strings.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(globals().tempName, first);
    ASSERT_TRUE(tapOn(kGenerateButton));
    // The two names are not required to differ; what counts is that the display and tempName
    // change together.
    const std::string second = shown();
    EXPECT_EQ(globals().tempName, second);
    ASSERT_TRUE(tapOn(kSubmitButton));
    ASSERT_TRUE(screenSays(second + " is available."));
    keepThen("It's time to create your password.");
    // A drawn name waits in tempName and becomes the account's name once it has been checked and
    // kept.
    EXPECT_EQ(globals().name, second);
}

// Stops the backend after the local account exists, so that the first availability check, started
// by Okay, has nothing to reach. Trying again must fail in the same way, and Cancel must leave the
// assigned values and the store's Back button working.
TEST_F(Store, ACheckThatFailsCanBeCancelledAndTheStoreStaysUsable) {
    newUserAtStore();
    server->stop();
    server.reset();
    ASSERT_TRUE(tapOn(kOkayButton));
    auto m = alertMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(engine::native::openAlerts().front().buttons,
              (std::vector<std::string>{"Cancel", "Try Again"}));
    ASSERT_TRUE(press("Try Again"));
    ASSERT_TRUE(alertMessage()) << "the same check again, failing again";
    ASSERT_TRUE(press("Cancel"));
    run(300);
    // After Cancel no half-built step may be left over the store, and the address and name must be
    // those from before the dialog.
    EXPECT_EQ(h->find(kSignUpStep), nullptr);
    EXPECT_EQ(globals().email, assignedEmail);
    EXPECT_EQ(globals().name, assignedName);
    ASSERT_TRUE(tapOn(kBackButton));
    ASSERT_TRUE(runUntil([&] { return scene() == "menu"; }));
}

}  // namespace
}  // namespace qv::accountstest
