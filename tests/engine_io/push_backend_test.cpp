// The push client against the real backend relay, in process: sign in, post to this device, receive it.
#include <gtest/gtest.h>

#include "backend/server.hpp"
#include "engine/net/http.hpp"
#include "engine/net/push_client.hpp"
#include "engine/store/crypto.hpp"
#include "tests/engine_io/loopback_server.hpp"
#include "tests/engine_io/temp_dir.hpp"

using namespace engine::net;
using nlohmann::json;

namespace {

// Sends a notification on a full round trip through a backend server running in the same process:
// create a user, log in, post to the client's own player id, poll it back. The helper turns one
// asynchronous JSON request into a blocking call by draining the main queue until the callback has
// run. Login has to come first because the push client is configured with its session token. Both
// posts must be finished before the poll, which is expected to bring the two together.
json call(const std::string& url, const std::string& method, const backend::Server& server,
          const json& body) {
    RequestDef def;
    def.url = url;
    def.method = method;
    def.headers = {{"X-Nubix-APP-ID", server.appId()},
                   {"X-Nubix-API-KEY", server.settings().apiKey},
                   {"Content-Type", "application/json"}};
    def.body = body.dump();
    json answer;
    bool ended = false;
    // The callback writes to locals by reference, so the function must not return before it has
    // run; the drain below waits for that.
    request(def, [&](const HttpEvent& e) {
        // With exceptions off, an answer that is not JSON becomes a discarded value, and the
        // caller's contains() check then fails instead of a throw inside the callback.
        answer = json::parse(e.response, nullptr, false);
        ended = true;
    });
    EXPECT_TRUE(iotest::drainUntil([&] { return ended; }));
    return answer;
}

}  // namespace

TEST(IoPushBackend, NotificationTravelsThroughTheRelay) {
    iotest::TempDir dir;
    backend::Settings settings;
    settings.port = 0;
    settings.dataDir = dir / "backend";
    settings.passwordCost = *backend::passwordCostNamed("min");
    settings.quiet = true;
    backend::Server server(settings);
    server.start();
    // Read after start(), since settings.port is 0 and the real port is chosen only when the
    // server binds.
    const std::string base = server.baseUrl() + "/1/";

    const std::string password = engine::store::base64Encode("secret-1");
    json made = call(base + "users", "POST", server, {{"email", "ann@example.org"}, {"password", password}});
    ASSERT_TRUE(made.contains("result")) << made.dump();
    json login = call(base + "login", "POST", server, {{"email", "ann@example.org"}, {"password", password}});
    ASSERT_TRUE(login["result"].contains("sessionToken")) << login.dump();

    PushClient& push = PushClient::instance();
    push.configure(
        {base, server.appId(), server.settings().apiKey, login["result"]["sessionToken"], dir / "id", 0});
    std::vector<PushNotification> got;
    push.init("8c0f0f0e-0000-4000-8000-000000000001", [&](const PushNotification& n) { got.push_back(n); });

    // An optional tells "no answer yet" from "answered with false", so a failed post ends the wait
    // too.
    std::optional<bool> posted;
    // The recipient is this client's own id, which makes it both sender and receiver.
    push.postNotification("Quorvex Racing", "You won!", {push.playerId()}, {{"actionSelected", "id1"}},
                          [&](bool ok, const std::string& message) {
                              posted = ok;
                              EXPECT_TRUE(ok) << message;
                          });
    ASSERT_TRUE(iotest::drainUntil([&] { return posted.has_value(); }));
    push.postNotification("Quorvex Racing", "plain", {push.playerId()}, nullptr, nullptr);
    // The second post has no listener to signal its end, so the wait is for the count of open
    // requests to fall to 0.
    ASSERT_TRUE(iotest::drainUntil([&] { return pendingRequests() == 0; }));

    push.pollNow();
    ASSERT_TRUE(iotest::drainUntil([&] { return got.size() == 2; }));
    EXPECT_TRUE(push.registered());
    EXPECT_EQ(got[0].heading, "Quorvex Racing");
    EXPECT_EQ(got[0].content, "You won!");
    EXPECT_EQ(got[0].data["actionSelected"], "id1");
    EXPECT_EQ(got[1].content, "plain");
    // Null data must come back as null, not as an empty object.
    EXPECT_TRUE(got[1].data.is_null());

    // The client is a singleton and its handler refers to the local got, so it is shut down before
    // the test returns, and before its server stops.
    push.shutdown();
    server.stop();
}
