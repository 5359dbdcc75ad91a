// The push-service client.
#include "engine/net/push_client.hpp"

namespace engine::net {

PushClient& PushClient::instance() {
    static PushClient client;
    return client;
}
void PushClient::configure(PushRelayConfig config) { config_ = std::move(config); }
void PushClient::setSessionToken(std::string token) { config_.sessionToken = std::move(token); }
void PushClient::init(std::string appId, NotificationHandler handler) {
    appId_ = std::move(appId);
    handler_ = std::move(handler);
}
void PushClient::setIdsHandler(IdsHandler handler) { idsHandler_ = std::move(handler); }
void PushClient::postNotification(const std::string&, const std::string&, const std::vector<std::string>&,
                                  const nlohmann::json&, PostListener listener) {
    if (listener) listener(false, "push is not available yet");
}
void PushClient::pollNow() {}
void PushClient::shutdown() {
    handler_ = nullptr;
    idsHandler_ = nullptr;
}

}  // namespace engine::net
