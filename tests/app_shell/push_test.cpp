// Push: incoming notifications with and without data, sendFriendPush through the real relay, once per
// message.
#include "app/shell/push.hpp"

#include "app/nubix/mod_nubix.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/native/device.hpp"
#include "engine/net/http.hpp"
#include "engine/net/push_client.hpp"
#include "tests/app_shell/shell_fixture.hpp"

namespace qv::shelltest {
namespace {

using ShellPushIncoming = ShellTest;

// A null payload and one holding only "discount" take the same path: one vibration and one alert
// titled "Message" each, with goToChallenges left down.
TEST_F(ShellPushIncoming, WithoutDataOrWithDiscountShowsMessage) {
    startGame();
    h->frames(1);
    // The later check is on the difference from this reading, so vibrations from start-up don't
    // count.
    const int before = engine::native::deviceState().vibrations;
    shell::DidReceiveRemoteNotification("Ann has sent you a friend request.", nullptr);
    shell::DidReceiveRemoteNotification("Sale!", {{"discount", 1}});
    h->frames(1);
    EXPECT_EQ(engine::native::deviceState().vibrations, before + 2);
    EXPECT_TRUE(hasMessage("Ann has sent you a friend request."));
    EXPECT_TRUE(hasMessage("Sale!"));
    EXPECT_EQ(alertsTitled("Message"), 2);
    EXPECT_FALSE(globals().goToChallenges);
}

// The value under "actionSelected" decides: "id1" raises goToChallenges, "id2" leaves it alone,
// and neither brings up a "Message" alert.
TEST_F(ShellPushIncoming, ChallengeActionOpensTheListNextTimeWithoutAlert) {
    startGame();
    h->frames(1);
    shell::DidReceiveRemoteNotification("You've received a challenge", {{"actionSelected", "id1"}});
    EXPECT_TRUE(globals().goToChallenges);
    // Put down by hand, because the flag still raised by "id1" would hide what "id2" does.
    globals().goToChallenges = false;
    shell::DidReceiveRemoteNotification("other", {{"actionSelected", "id2"}});
    h->frames(1);
    EXPECT_FALSE(globals().goToChallenges);
    EXPECT_EQ(alertsTitled("Message"), 0);
}

// Signs Ann in on a real backend before each test, so that a push can be sent to her account and
// then looked up under this device's player id.
class ShellPushRelay : public ShellTest {
  protected:
    void SetUp() override {
        // The order matters: starting the backend writes its address into the settings, the
        // account needs the running server, and startGame() hands the settings to the shell.
        startBackend();
        registerOnBackend(ann);
        startGame();
        bool in = false;
        nubix.loginUser(ann.email, ann.password, [&](const NubixResponse& r, const engine::net::HttpEvent&) {
            // A failed assertion leaves only this callback. `in` then stays false, so the wait
            // after the call fails the set-up as well.
            ASSERT_FALSE(r.failed());
            // This sign-in goes straight to nubix and past the shell's own steps, so the token is
            // put into the globals by hand.
            globals().sessionToken = r.result.value("sessionToken", "");
            annId = r.result.value("objectId", "");
            in = true;
        });
        ASSERT_TRUE(waitReal([&] { return in; }));
    }

    // What the relay holds for a player's device (taking it, as the client's poll would, with the session).
    nlohmann::json pending(const std::string& playerId) {
        engine::net::RequestDef def;
        // The id becomes part of a query string, so it is escaped first.
        def.url = nubix.baseUrl() + "push/pending?playerId=" + engine::net::urlEscape(playerId);
        def.headers = {{"X-Nubix-APP-ID", nubix.appIdHeader()},
                       {"X-Nubix-API-KEY", nubix.apiKey()},
                       {"X-Nubix-Session-Token", nubix.sessionToken()}};
        nlohmann::json answer;
        bool done = false;
        // The callback writes to locals of this function by reference, so the function must wait
        // for the answer before it returns.
        engine::net::request(def, [&](const engine::net::HttpEvent& e) {
            // With exceptions turned off, a body that isn't JSON gives a discarded value instead
            // of throwing inside the network callback.
            answer = nlohmann::json::parse(e.response, nullptr, false);
            done = true;
        });
        // EXPECT and not ASSERT, since gtest's fatal assertions can't be used in a function that
        // returns a value.
        EXPECT_TRUE(waitReal([&] { return done; }));
        // An answer object without "result" reads as an empty array, so callers can go straight to
        // size() or empty().
        return answer.value("result", nlohmann::json::array());
    }

    // Frames until the device is registered with the relay (its first poll answered).
    void untilRegistered() {
        // Each check runs a frame first, so the game loop keeps turning while the network answers
        // in real time.
        ASSERT_TRUE(waitReal([&] {
            h->frames(1);
            return engine::net::PushClient::instance().registered();
        }));
        // Room for work that registration sets off, before a test looks at its results.
        h->frames(2);
    }

    StoredAccount ann{.online = true};
    std::string annId;  // friend pushes name accounts; Ann sends hers to herself
};

// Follows one message from sending to pick-up, with repeated ids reports in between, and checks
// that the stored player id survives it all.
TEST_F(ShellPushRelay, PlayerIdIsKeptAndFriendPushReachesTheRelayOnceWithTheTitle) {
    untilRegistered();
    const std::string me = engine::net::PushClient::instance().playerId();
    ASSERT_FALSE(me.empty());
    EXPECT_EQ(globals().pushplayerId, me);

    // Sent to the account id but picked up below by player id, so the relay has to connect the
    // two. The leading space is part of the text and must arrive unchanged.
    shell::sendFriendPush({annId}, " Ann has sent you a friend request.");
    // The post has to be over before the ids reports, so that they meet a message already sent.
    ASSERT_TRUE(waitReal([] { return engine::net::pendingRequests() == 0; }));
    // Later ids reports (the client repeats them) must not post the message again.
    shell::IdsAvailable(me, me);
    shell::IdsAvailable(me, me);
    ASSERT_TRUE(waitReal([] { return engine::net::pendingRequests() == 0; }));

    // Asked for once and kept, because asking takes the messages from the relay.
    auto got = pending(me);
    // No entry would mean a lost message, two that a repeated ids report posted it again.
    ASSERT_EQ(got.size(), 1u) << got.dump();
    // Searching the dumped JSON finds the title whether the heading is a plain string or an object
    // around it.
    EXPECT_EQ(got[0]["heading"].dump().find("Quorvex Racing") != std::string::npos, true) << got[0].dump();
    EXPECT_NE(got[0]["content"].dump().find(" Ann has sent you a friend request."), std::string::npos);
    EXPECT_EQ(globals().pushplayerId, me) << "still stored after a friend push";
}

// Here the message comes before registration: it must stay on the device until the relay knows the
// player, then go out, and a full ids report afterwards must not send it again.
TEST_F(ShellPushRelay, AMessageSentBeforeRegistrationWaitsAndGoesOnce) {
    // The player id can be read before the relay has registered it.
    const std::string me = engine::net::PushClient::instance().playerId();
    ASSERT_FALSE(engine::net::PushClient::instance().registered());
    shell::sendFriendPush({annId}, "You won!");
    shell::IdsAvailable(me, "");  // a report without a token posts nothing
    ASSERT_TRUE(waitReal([] { return engine::net::pendingRequests() == 0; }));
    // Nothing has reached the relay yet, so the single message found at the end was posted only
    // after this point.
    EXPECT_TRUE(pending(me).empty());
    untilRegistered();
    ASSERT_TRUE(waitReal([] { return engine::net::pendingRequests() == 0; }));
    shell::IdsAvailable(me, me);
    ASSERT_TRUE(waitReal([] { return engine::net::pendingRequests() == 0; }));
    auto got = pending(me);
    ASSERT_EQ(got.size(), 1u) << got.dump();
    EXPECT_NE(got[0]["content"].dump().find("You won!"), std::string::npos);
}

// The full circle: the push goes out to the relay, comes back to the same device by a poll and
// ends as an alert.
TEST_F(ShellPushRelay, IncomingThroughTheRelayShowsTheAlert) {
    untilRegistered();
    const std::string me = engine::net::PushClient::instance().playerId();
    shell::sendFriendPush({annId}, "Ann has accepted your friend request.");
    ASSERT_TRUE(waitReal([] { return engine::net::pendingRequests() == 0; }));
    // Asks the relay now instead of waiting for the client's next regular poll.
    engine::net::PushClient::instance().pollNow();
    // The poll's answer takes real time and the alert may need a frame, so both move on together
    // here.
    ASSERT_TRUE(waitReal([&] {
        h->frames(1);
        return hasMessage("Ann has accepted your friend request.");
    }));
    EXPECT_EQ(alertsTitled("Message"), 1);
}

}  // namespace
}  // namespace qv::shelltest
