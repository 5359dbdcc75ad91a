// Push notifications between friends: the push client's set-up, this device's player id, incoming
// notifications and `sendFriendPush`.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qv::shell {

// Once per process at start-up: the client on the backend's relay, the handlers, no notifications left.
void setupPush();

// The ids report: keeps this device's player id in `pushplayerId`, and posts what sendFriendPush left
// waiting once the device is registered (has a push token).
void IdsAvailable(const std::string& playerId, const std::string& pushToken);

// An incoming notification: vibrates; shows "Message" when it carries no additional data or a `discount`;
// with `actionSelected` "id1" the menu opens the challenges list next time (`goToChallenges`).
void DidReceiveRemoteNotification(const std::string& message, const nlohmann::json& additionalData);

// Posts one notification headed "Quorvex Racing" to these friends, named by their accounts (user
// objectIds; the relay finds their devices), as soon as this device is registered. It needs the
// signed-in session. Each call is posted exactly once; the outcome is not reported.
void sendFriendPush(const std::vector<std::string>& userIds, const std::string& message);

}  // namespace qv::shell
