// Push notifications on the engine's push client and the backend's relay.
#include "app/shell/push.hpp"

#include <deque>

#include "app/nubix/mod_nubix.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "app/state/settings.hpp"
#include "engine/core/log.hpp"
#include "engine/native/alert.hpp"
#include "engine/native/device.hpp"
#include "engine/net/push_client.hpp"

namespace qv::shell {
namespace {

struct Outgoing {
    std::vector<std::string> userIds;
    std::string message;
};

// Messages wait here until the device is registered; each leaves the queue when it is posted, so a later
// ids report never posts it again.
std::deque<Outgoing>& waiting() {
    static std::deque<Outgoing> queue;
    return queue;
}

// The relay finds the friends' devices from their accounts; the sender is the signed-in player.
void postWaiting() {
    while (!waiting().empty()) {
        Outgoing next = std::move(waiting().front());
        waiting().pop_front();
        nubix.sendPush({kGameTitle, next.message, std::move(next.userIds), nullptr});
    }
}

}  // namespace

void setupPush() {
    waiting().clear();
    auto& push = engine::net::PushClient::instance();
    engine::net::PushRelayConfig config;
    config.baseUrl = nubix.baseUrl();
    config.backendAppId = nubix.appIdHeader();
    config.apiKey = nubix.apiKey();
    config.sessionToken = nubix.sessionToken();
    push.configure(config);
    // The relay gives a device only what waits for the account it is signed in to, so the polls carry
    // the session from sign-in to sign-out.
    nubix.setSessionListener(
        [](const std::string& token) { engine::net::PushClient::instance().setSessionToken(token); });
    // Shown notifications are the system's on a phone; the desktop relay keeps none once delivered.
    push.init(appSettings().pushAppId, [](const engine::net::PushNotification& n) {
        DidReceiveRemoteNotification(n.content, n.data);
    });
    push.setIdsHandler(IdsAvailable);
}

void IdsAvailable(const std::string& playerId, const std::string& pushToken) {
    // The player id is kept on every report, also after a friend push was sent.
    if (!playerId.empty()) globals().pushplayerId = playerId;
    if (!pushToken.empty()) postWaiting();
}

void DidReceiveRemoteNotification(const std::string& message, const nlohmann::json& data) {
    engine::native::vibrate();
    if (!data.is_object() || data.empty() || data.contains("discount")) {
        engine::native::showAlert("Message", message, {"OK"});
        return;
    }
    if (data.value("actionSelected", std::string()) == "id1") globals().goToChallenges = true;
}

void sendFriendPush(const std::vector<std::string>& userIds, const std::string& message) {
    waiting().push_back({userIds, message});
    auto& push = engine::net::PushClient::instance();
    if (push.registered()) postWaiting();
}

}  // namespace qv::shell
