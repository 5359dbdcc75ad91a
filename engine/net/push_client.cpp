// The push-service client on the backend's relay: a stored player id, polling for pending
// notifications each few seconds of frame time, and posting through the relay.
#include "engine/net/push_client.hpp"

#include "engine/core/frame_hooks.hpp"
#include "engine/core/main_queue.hpp"
#include "engine/store/crypto.hpp"
#include "engine/store/files.hpp"
#include "engine/store/json.hpp"
#include "engine/store/paths.hpp"

namespace engine::net {

namespace {

using nlohmann::json;

// A version-4 UUID, the form push services give their player ids.
std::string newPlayerId() {
    auto bytes = store::randomBytes(16);
    // Without random bytes the id stays empty, and `pollNow` and `reportIds` both treat an empty
    // id as none, so nothing is polled or reported.
    if (!bytes) return "";
    std::string b = bytes.value();
    // The high half of byte 6 becomes the version digit 4 and the top two bits of byte 8 become
    // the variant 10: 0xAB in byte 6 turns into 0x4B, 0xFF in byte 8 into 0xBF.
    b[6] = static_cast<char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<char>((b[8] & 0x3f) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 group the digits 8-4-4-4-12: 32 digits and 4 hyphens
        // make the 36 characters `looksLikePlayerId` expects.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        // The cast matters where char is signed: a byte from 0x80 up would otherwise shift to a
        // negative index into `kHex`.
        out += kHex[static_cast<unsigned char>(b[i]) >> 4];
        out += kHex[static_cast<unsigned char>(b[i]) & 15];
    }
    return out;
}

bool looksLikePlayerId(const std::string& id) {
    // Checks length and alphabet only. Upper-case digits or a trailing newline fail, and
    // `loadPlayerId` then replaces the stored id.
    return id.size() == 36 && id.find_first_not_of("0123456789abcdef-") == std::string::npos;
}

// Headings and contents come as a text or as texts by language; the game's language is English.
std::string text(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_object()) {
        if (auto en = value.find("en"); en != value.end() && en->is_string()) return en->get<std::string>();
        // Without English, the first string in the json object's key order wins, so texts in "fr"
        // and "de" give the "de" one.
        for (const auto& v : value)
            if (v.is_string()) return v.get<std::string>();
    }
    return "";
}

}  // namespace

PushClient& PushClient::instance() {
    static PushClient client;
    return client;
}

void PushClient::configure(PushRelayConfig config) {
    // Replaces the session token too, so a token given through `setSessionToken` has to be set
    // again after this.
    config_ = std::move(config);
}

void PushClient::setSessionToken(std::string token) {
    config_.sessionToken = std::move(token);
}

std::vector<std::pair<std::string, std::string>> PushClient::headers() const {
    std::vector<std::pair<std::string, std::string>> h = {{"X-Nubix-APP-ID", config_.backendAppId},
                                                          {"X-Nubix-API-KEY", config_.apiKey},
                                                          {"Content-Type", "application/json"}};
    if (!config_.sessionToken.empty()) h.emplace_back("X-Nubix-Session-Token", config_.sessionToken);
    return h;
}

void PushClient::loadPlayerId() {
    std::filesystem::path file = config_.playerIdFile;
    if (file.empty()) file = store::directory(store::Dir::Documents) / "push-player-id";
    if (auto stored = store::readFile(file); stored && looksLikePlayerId(stored.value())) {
        playerId_ = stored.value();
        return;
    }
    playerId_ = newPlayerId();
    // Unsaved, the id still serves this run; the next start makes a new one.
    if (!playerId_.empty()) store::writeFileAtomic(file, playerId_);
}

void PushClient::init(std::string appId, NotificationHandler handler) {
    appId_ = std::move(appId);
    handler_ = std::move(handler);
    loadPlayerId();
    // A hook id other than 0 means the frame hook is already there, so a repeated `init` swaps the
    // handler but doesn't poll twice as often.
    if (hookId_ == 0 && config_.pollIntervalMs > 0) {
        sinceLastPollMs_ = config_.pollIntervalMs;  // the first poll goes out at the first frame
        hookId_ = FrameHooks::instance().add(FramePhase::Async, [this](double frameMs) {
            sinceLastPollMs_ += frameMs;
            // Time goes on adding up while a poll is under way. With an interval of 5000 and an
            // answer that takes 7000, the next poll goes out at the first frame after the answer.
            if (sinceLastPollMs_ >= config_.pollIntervalMs && !polling_) {
                sinceLastPollMs_ = 0;
                pollNow();
            }
        });
    }
    // Covers a handler set before `init`, when `setIdsHandler` had no id to report yet.
    if (idsHandler_) reportIds();
}

void PushClient::setIdsHandler(IdsHandler handler) {
    idsHandler_ = std::move(handler);
    if (!playerId_.empty()) reportIds();
}

// Reported through the queue, so a handler set inside another callback still runs at the fixed point.
void PushClient::reportIds() {
    MainQueue::instance().post([this] {
        // Checked when the queued call runs, since `shutdown` may have cleared the handler or the
        // id after it was posted.
        if (idsHandler_ && !playerId_.empty()) {
            // A copy is called, so a handler that replaces itself or shuts the client down doesn't
            // destroy the function being run.
            IdsHandler h = idsHandler_;
            h(playerId_, registered_ ? playerId_ : std::string());
        }
    });
}

void PushClient::pollNow() {
    if (polling_ || playerId_.empty() || config_.baseUrl.empty()) return;
    RequestDef def;
    def.url = config_.baseUrl + "push/pending?playerId=" + urlEscape(playerId_);
    def.headers = headers();
    def.timeoutMs = 15000;
    polling_ = true;
    pollRequest_ = request(std::move(def), [this](const HttpEvent& e) { onPollAnswer(e); });
}

void PushClient::onPollAnswer(const HttpEvent& event) {
    // Cleared before any early return, so a failed or malformed answer still leaves the next poll
    // free to go out.
    polling_ = false;
    pollRequest_ = 0;
    if (event.isError || event.status < 200 || event.status >= 300) return;
    auto body = store::parseJson(event.response);
    if (!body || !body.value().is_object()) return;
    auto result = body.value().find("result");
    if (result == body.value().end() || !result->is_array()) return;  // an error envelope: try again later

    // The first well-formed answer counts as registration, even with an empty list; later ones
    // don't report the ids again.
    if (!registered_) {
        registered_ = true;
        if (idsHandler_) reportIds();
    }
    for (const auto& item : *result) {
        if (!item.is_object()) continue;
        PushNotification n;
        // An id that isn't text is kept in its json form, so the number 42 becomes "42"; a missing
        // one leaves `n.id` empty.
        if (auto id = item.find("id"); id != item.end())
            n.id = id->is_string() ? id->get<std::string>() : id->dump();
        n.heading = text(item.value("heading", json()));
        n.content = text(item.value("content", json()));
        // The relay stores "no additional data" as an empty record; the game tells the two cases apart.
        json data = item.value("data", json());
        n.data = data.is_object() && !data.empty() ? data : json();
        // Tested again for each item, because the handler called for the previous one may have
        // shut the client down.
        if (handler_) {
            NotificationHandler h = handler_;
            h(n);
        }
    }
}

void PushClient::postNotification(const std::string& heading, const std::string& content,
                                  const std::vector<std::string>& playerIds, const nlohmann::json& data,
                                  PostListener listener) {
    // Refusals found before anything is sent reach the listener through the queue, so it never
    // runs inside this call.
    auto report = [listener](bool ok, std::string message) {
        if (listener) MainQueue::instance().post([listener, ok, message] { listener(ok, message); });
    };
    if (config_.baseUrl.empty()) return report(false, "the push relay is not configured");
    if (playerIds.empty()) return report(false, "no player ids to send to");
    json body = {{"appId", appId_}, {"heading", heading}, {"content", content}, {"playerIds", playerIds}};
    // Data that isn't an object, the default null included, is left out of the body.
    if (data.is_object()) body["data"] = data;
    RequestDef def;
    def.url = config_.baseUrl + "push/notifications";
    def.method = "POST";
    def.headers = headers();
    def.body = store::dumpJson(body);
    // Captures the listener and not the client, and the request id isn't kept, so `shutdown`
    // doesn't cancel a post under way.
    request(std::move(def), [listener](const HttpEvent& e) {
        if (!listener) return;
        if (e.isError) return listener(false, e.errorMessage);
        auto answer = store::parseJson(e.response);
        // A 2xx answer whose body isn't a json object also counts as a failure, and the message
        // then names that status.
        if (e.status < 200 || e.status >= 300 || !answer || !answer.value().is_object())
            return listener(false, "the push relay answered with status " + std::to_string(e.status));
        // The relay can also refuse inside a 2xx answer: an "error" member means failure, whatever
        // its type.
        if (auto err = answer.value().find("error"); err != answer.value().end())
            return listener(false, err->is_string() ? err->get<std::string>() : err->dump());
        listener(true, "");
    });
}

void PushClient::shutdown() {
    if (pollRequest_) cancel(pollRequest_);
    if (hookId_) FrameHooks::instance().remove(hookId_);
    // Back to 0 so that a later `init` adds the hook again. `config_` is kept, so that `init`
    // reaches the same relay and reads the same id file.
    hookId_ = 0;
    pollRequest_ = 0;
    polling_ = false;
    registered_ = false;
    handler_ = nullptr;
    idsHandler_ = nullptr;
    playerId_.clear();
    appId_.clear();
}

}  // namespace engine::net
