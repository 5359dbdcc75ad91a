// The backend client's operations over the engine's HTTP layer.
#include "app/nubix/mod_nubix.hpp"

#include <algorithm>

#include "engine/core/main_queue.hpp"
#include "engine/store/crypto.hpp"
#include "engine/store/paths.hpp"

namespace qv {

// Builds the backend's HTTP requests and turns each outcome into a callback. Most operations fill
// a Call and pass it to send, which adds address, headers and timeout; uploadFile builds its own
// request because its body is a file. Both enter the id in pending_ and end in finish, which
// removes it, keeps a returned session token and calls back. A call that cannot go out takes
// refuse instead, which answers through the main queue and returns id 0. init has to come first,
// as requests are refused while there is no endpoint.
ModNubix nubix;

using engine::net::HttpEvent;
using engine::net::RequestId;
using engine::net::urlEscape;
using nlohmann::json;

namespace {

constexpr const char* kJsonType = "application/json";
constexpr const char* kNoSession = "Session token required. Log in.";
// Before init there is no host: a request then would go out without a scheme and curl would look the
// path's first word up as a host name.
constexpr const char* kNoEndpoint = "No backend address set.";

// Changes the json in place, so it must run once per request: a second pass would encode the
// encoded text. A missing or non-string password is left alone, which lets updateUser send other
// fields without one.
void encodePassword(json& fields) {
    if (auto it = fields.find("password"); it != fields.end() && it->is_string())
        *it = engine::store::base64Encode(it->get<std::string>());
}

}  // namespace

void ModNubix::init(const NubixInit& config) {
    // A session token already held is not touched, so it goes out with requests to the new
    // endpoint as well.
    endpoint_ = makeEndpoint(config.appId, config.https, config.allowPlainHttp);
    apiKey_ = config.apiKey;
    timeoutMs_ = config.timeoutMs;
}

std::vector<std::pair<std::string, std::string>> ModNubix::headers(const std::string& contentType) const {
    std::vector<std::pair<std::string, std::string>> h = {
        {"X-Nubix-APP-ID", endpoint_.appId}, {"X-Nubix-API-KEY", apiKey_}, {"Content-Type", contentType}};
    // When signed out the header is left out altogether rather than sent empty.
    if (!sessionToken_.empty()) h.emplace_back("X-Nubix-Session-Token", sessionToken_);
    return h;
}

// Every value is escaped, so that typed text (an e-mail with '&' or '+') cannot add or change pairs.
std::string ModNubix::queryText(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string text;
    // The '&' goes before every pair but the first. An e-mail of "a+b&c" gives email=a%2Bb%26c.
    // Keys are not escaped, so they must be plain names.
    for (const auto& [key, value] : pairs) text += (text.empty() ? "" : "&") + key + "=" + urlEscape(value);
    return text;
}

RequestId ModNubix::send(Call call, NubixCallback callback) {
    if (!hasEndpoint()) return refuse(call.requestType, kNoEndpoint, kNubixRefused, std::move(callback));
    engine::net::RequestDef def;
    def.url = endpoint_.baseUrl + call.path;
    def.method = call.method;
    def.headers = headers(kJsonType);
    def.body = std::move(call.body);
    def.timeoutMs = timeoutMs_;
    std::string type = call.requestType;
    // The listener holds `this`, so the client must outlive the requests it starts. The type is
    // copied because `call` is gone when the answer comes.
    RequestId id = engine::net::request(std::move(def), [this, type, callback](const HttpEvent& event) {
        finish(event.requestId, type, event, callback);
    });
    // The id is known only once request() has returned. The listener must therefore run later than
    // this line, or finish would have no entry to erase and this one would stay.
    pending_[id] = type;
    return id;
}

void ModNubix::finish(RequestId id, const std::string& requestType, const HttpEvent& event,
                      const NubixCallback& callback) {
    // The bookkeeping comes before the callback, so a callback that starts another request already
    // finds this one finished.
    pending_.erase(id);
    lastOutput_ = event.response;
    NubixResponse answer = answerFromEvent(event, requestType);
    // A sign-in's token is kept at once, before the game hands it over with setSessionToken.
    if (answer.result.is_object()) {
        auto token = answer.result.find("sessionToken");
        // A string `sessionToken` in the result of any request is taken, not just a login's. As
        // this comes before the callback, the callback can start calls that need a session.
        if (token != answer.result.end() && token->is_string()) setSessionToken(token->get<std::string>());
    }
    if (callback) callback(answer, event);
}

void ModNubix::setSessionToken(std::string token) {
    // The same token can arrive twice, from finish and then from the game; the listener hears of
    // it once. An empty token signs the client out: the header disappears and session calls are
    // refused.
    if (token == sessionToken_) return;
    sessionToken_ = std::move(token);
    if (sessionListener_) sessionListener_(sessionToken_);
}

RequestId ModNubix::refuse(const std::string& requestType, const std::string& message, int code,
                           NubixCallback callback) {
    // Posted rather than called here, so that the operation returns first and the callback comes
    // later, as it does for a real request. Everything is captured by value because the arguments
    // are gone by then.
    engine::MainQueue::instance().post([requestType, message, code, callback] {
        NubixResponse answer;
        answer.requestType = requestType;
        answer.error = message;
        answer.errorCode = code;
        HttpEvent event;
        // The event is marked as failed too, for callbacks that look at it instead of the answer.
        event.isError = true;
        event.errorMessage = message;
        if (callback) callback(answer, event);
    });
    return 0;
}

RequestId ModNubix::registerUser(json fields, NubixCallback callback) {
    encodePassword(fields);
    // The braces fill the Call in the order method, path, request type, body. The type labels the
    // pending entry and the answer; it is not part of the address.
    return send({"POST", "users", "users", fields.dump()}, std::move(callback));
}

// Credentials go in a POST body, never in the address.
RequestId ModNubix::loginUser(const std::string& email, const std::string& password, NubixCallback callback) {
    // Registration and updates encode the password in the same way, and the two forms have to
    // match for a sign-in to work.
    json body = {{"email", email}, {"password", engine::store::base64Encode(password)}};
    return send({"POST", "login", "login", body.dump()}, std::move(callback));
}

RequestId ModNubix::logoutUser(NubixCallback callback) {
    // The request names its session by the header, so the token must still be held at this point.
    // Success does not clear it; that takes setSessionToken with an empty string.
    if (sessionToken_.empty()) return refuse("logout", kNoSession, kNubixRefused, std::move(callback));
    return send({"GET", "logout?", "logout", ""}, std::move(callback));
}

RequestId ModNubix::getMe(NubixCallback callback) {
    if (sessionToken_.empty()) return refuse("users", kNoSession, kNubixRefused, std::move(callback));
    return send({"GET", "users/me?", "users", ""}, std::move(callback));
}

RequestId ModNubix::getUser(const std::string& objectId, NubixCallback callback) {
    // Escaping keeps the id a single path segment: "a/b" becomes "a%2Fb".
    return send({"GET", "users/" + urlEscape(objectId), "users", "{}"}, std::move(callback));
}

// The session token travels in its header; the address names only "me".
RequestId ModNubix::updateUser(json fields, NubixCallback callback) {
    if (sessionToken_.empty()) return refuse("users", kNoSession, kNubixRefused, std::move(callback));
    encodePassword(fields);
    return send({"PUT", "users/me", "users", fields.dump()}, std::move(callback));
}

RequestId ModNubix::requestPassword(const std::string& email, NubixCallback callback) {
    if (email.empty())
        return refuse("requestPasswordReset", "Email address missing.", kNubixRefused, std::move(callback));
    std::string query = queryText({{"email", email}});
    return send({"GET", "requestPasswordReset?" + query, "requestPasswordReset", query}, std::move(callback));
}

RequestId ModNubix::createObject(const std::string& className, const json& fields, NubixCallback callback) {
    // dump throws on strings that are not valid UTF-8, so such text has to be converted before it
    // gets here; the callback would not run.
    return send({"POST", "objects/" + urlEscape(className), "objects", fields.dump()}, std::move(callback));
}

RequestId ModNubix::getObject(const std::string& className, const std::string& objectId,
                              NubixCallback callback) {
    return send({"GET", "objects/" + urlEscape(className) + "/" + urlEscape(objectId), "objects", "{}"},
                std::move(callback));
}

RequestId ModNubix::updateObject(const std::string& className, const std::string& objectId,
                                 const json& fields, NubixCallback callback) {
    return send(
        {"PUT", "objects/" + urlEscape(className) + "/" + urlEscape(objectId), "objects", fields.dump()},
        std::move(callback));
}

RequestId ModNubix::deleteObject(const std::string& className, const std::string& objectId,
                                 NubixCallback callback) {
    return send({"DELETE", "objects/" + urlEscape(className) + "/" + urlEscape(objectId), "objects", "{}"},
                std::move(callback));
}

RequestId ModNubix::getObjects(const std::string& className, const NubixQuery& query,
                               NubixCallback callback) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // Unset parts stay out of the query: a null `where`, an empty order, a limit of 0 or less. A
    // limit of 5 alone gives "limit=5", and with nothing set the address ends in '?'. The JSON of
    // `where` is escaped by queryText.
    if (!query.where.is_null()) pairs.emplace_back("where", query.where.dump());
    if (!query.order.empty()) pairs.emplace_back("order", query.order);
    if (query.limit > 0) pairs.emplace_back("limit", std::to_string(query.limit));
    std::string text = queryText(pairs);
    return send({"GET", "objects/" + urlEscape(className) + "?" + text, "objects", text},
                std::move(callback));
}

RequestId ModNubix::run(const std::string& name, const json& parameters, NubixCallback callback) {
    return send({"POST", "code/" + urlEscape(name), "code", parameters.dump()}, std::move(callback));
}

RequestId ModNubix::sendPush(const NubixPush& push, NubixCallback callback) {
    if (sessionToken_.empty()) return refuse("push", kNoSession, kNubixRefused, std::move(callback));
    // Each inner pair starts with a string, which is what makes the json library build an object
    // here and not an array.
    json body = {{"heading", push.heading}, {"content", push.content}, {"userIds", push.userIds}};
    // Data that is null, a list or a plain value is left out, and the push still goes.
    if (push.data.is_object()) body["data"] = push.data;
    return send({"POST", "push/notifications", "push", body.dump()}, std::move(callback));
}

RequestId ModNubix::uploadFile(const NubixUpload& meta, NubixCallback callback,
                               NubixProgressCallback progress) {
    // The upload bypasses send, so it has to repeat the endpoint test.
    if (!hasEndpoint()) return refuse("files", kNoEndpoint, kNubixRefused, std::move(callback));
    // The media type is decided by the file name alone and becomes the Content-Type header.
    auto type = uploadMediaType(meta.filename);
    if (!type)
        return refuse("files", "Unsupported file type: " + meta.filename, kNubixUnsupportedFile,
                      std::move(callback));
    auto folder =
        meta.baseDir.empty() ? engine::store::directory(engine::store::Dir::Temporary) : meta.baseDir;
    auto file = engine::store::safeJoin(folder, meta.filename);
    if (!file) return refuse("files", file.error().message, kNubixUnsupportedFile, std::move(callback));

    engine::net::RequestDef def;
    def.url = endpoint_.baseUrl + (meta.destDir.empty() ? "files" : "files/" + urlEscape(meta.destDir));
    def.method = "PUT";
    // Uploads carry the session too: the backend stores files only for a signed-in player.
    def.headers = headers(*type);
    def.headers.emplace_back("filename", meta.filename);
    def.bodyFile = file.value();
    // Uploads get at least a minute: a client timeout of 10000 is raised to 60000, one of 90000 is
    // kept.
    def.timeoutMs = std::max(timeoutMs_, 60000);
    def.progress = progress ? engine::net::ProgressKind::Upload : engine::net::ProgressKind::None;
    RequestId id = engine::net::request(std::move(def), [this, callback, progress](const HttpEvent& event) {
        // The listener can run many times during an upload. Only the Ended event may reach finish,
        // or the pending entry would go and the callback run too early.
        if (event.phase != engine::net::Phase::Ended) {
            if (progress && event.phase == engine::net::Phase::Progress)
                progress({event.requestId, event.status, "progress", event.bytesTransferred});
            return;
        }
        finish(event.requestId, "files", event, callback);
    });
    pending_[id] = "files";
    return id;
}

std::string ModNubix::escapePattern(const std::string& text) {
    // The backslash is in the set too, so a typed one stays literal: "a.b" becomes "a\.b". Going
    // byte by byte leaves UTF-8 text intact, since all the special characters are ASCII.
    static const std::string kSpecial = ".[]{}()\\*+?^$|";
    std::string out;
    for (char c : text) {
        if (kSpecial.find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace qv
