// The push-service client: this device's player id, incoming notifications and posting to friends,
// through the backend's push relay.
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/net/http.hpp"

namespace engine::net {

struct PushNotification {
    std::string id;
    std::string heading;
    std::string content;
    nlohmann::json data;  // null when the notification carries no additional data
};

// Where and how the relay is reached: the backend's base URL ("http://host:port/1/") and the
// backend contract's headers.
struct PushRelayConfig {
    std::string baseUrl;
    std::string backendAppId;            // sent as X-Nubix-APP-ID
    std::string apiKey;                  // sent as X-Nubix-API-KEY
    std::string sessionToken;            // sent as X-Nubix-Session-Token when not empty
    std::filesystem::path playerIdFile;  // keeps this device's player id; default documents/"push-player-id"
    double pollIntervalMs = 5000;        // of frame time; 0 = only pollNow()
};

class PushClient {
  public:
    using NotificationHandler = std::function<void(const PushNotification&)>;
    // pushToken is empty until the relay has answered once (the device counts as registered then).
    using IdsHandler = std::function<void(const std::string& playerId, const std::string& pushToken)>;
    using PostListener = std::function<void(bool ok, const std::string& message)>;

    static PushClient& instance();

    void configure(PushRelayConfig config);
    void setSessionToken(std::string token);

    // Loads or makes this device's player id and starts polling the relay each pollIntervalMs of frame time.
    void init(std::string appId, NotificationHandler handler);
    // Called on the loop with the ids soon after it is set (once init has run) and again when the relay
    // first answers.
    void setIdsHandler(IdsHandler handler);

    // Sends one notification through the relay (it needs a signed-in session token); the listener, if
    // any, gets whether the relay took it and, if not, why.
    void postNotification(const std::string& heading, const std::string& content,
                          const std::vector<std::string>& playerIds, const nlohmann::json& data = nullptr,
                          PostListener listener = nullptr);

    // Asks the relay for pending notifications now (if no poll is running).
    void pollNow();

    const std::string& playerId() const { return playerId_; }
    bool registered() const { return registered_; }

    // Stops polling and forgets the handlers (tests, shut-down).
    void shutdown();

  private:
    PushClient() = default;
    std::vector<std::pair<std::string, std::string>> headers() const;
    void onPollAnswer(const HttpEvent& event);
    void reportIds();
    void loadPlayerId();

    PushRelayConfig config_;
    std::string appId_;
    std::string playerId_;
    NotificationHandler handler_;
    IdsHandler idsHandler_;
    bool registered_ = false;
    bool polling_ = false;
    RequestId pollRequest_ = 0;
    std::uint64_t hookId_ = 0;
    double sinceLastPollMs_ = 0;
};

}  // namespace engine::net
