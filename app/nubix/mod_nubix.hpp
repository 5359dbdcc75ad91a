// mod_nubix: the game's client of the cloud backend, one global instance `nubix`. Every operation
// returns at once; its callback runs later on the loop thread with the answer record.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/nubix/nubix_answer.hpp"

namespace qv {

using NubixCallback = std::function<void(const NubixResponse&, const engine::net::HttpEvent&)>;
using NubixProgressCallback = std::function<void(const NubixProgress&)>;

struct NubixInit {
    std::string appId;   // the backend host address (the game's appId2), with or without a scheme
    std::string apiKey;  // the client key (apiKey2)
    bool https = false;
    bool allowPlainHttp = false;  // plain HTTP to a host other than loopback
    int timeoutMs = 30000;        // per request; an upload gets at least 60 s
};

struct NubixUpload {
    std::string filename;
    std::filesystem::path baseDir;  // empty: the temporary folder
    std::string destDir;            // empty: PUT files
};

// The query of getObjects: `where` is a filter record, `order` a field name ("-" for descending),
// `limit` 0 for none.
struct NubixQuery {
    nlohmann::json where;  // null: no filter
    std::string order;
    int limit = 0;
};

// A push notification to other players, named by their accounts (user objectIds); the backend's
// relay delivers it to each device those accounts signed in on. `data` null: no additional data.
struct NubixPush {
    std::string heading;
    std::string content;
    std::vector<std::string> userIds;
    nlohmann::json data;
};

// Told the session token whenever it changes (kept from a sign-in, set or cleared); empty when cleared.
using NubixSessionListener = std::function<void(const std::string& token)>;

class ModNubix {
  public:
    void init(const NubixInit& config);

    engine::net::RequestId registerUser(nlohmann::json fields, NubixCallback callback);
    engine::net::RequestId loginUser(const std::string& email, const std::string& password,
                                     NubixCallback callback);
    engine::net::RequestId logoutUser(NubixCallback callback);
    engine::net::RequestId getMe(NubixCallback callback);
    engine::net::RequestId getUser(const std::string& objectId, NubixCallback callback);
    engine::net::RequestId updateUser(nlohmann::json fields, NubixCallback callback);
    engine::net::RequestId requestPassword(const std::string& email, NubixCallback callback);

    engine::net::RequestId createObject(const std::string& className, const nlohmann::json& fields,
                                        NubixCallback callback);
    engine::net::RequestId getObject(const std::string& className, const std::string& objectId,
                                     NubixCallback callback);
    engine::net::RequestId updateObject(const std::string& className, const std::string& objectId,
                                        const nlohmann::json& fields, NubixCallback callback);
    engine::net::RequestId deleteObject(const std::string& className, const std::string& objectId,
                                        NubixCallback callback = nullptr);
    engine::net::RequestId getObjects(const std::string& className, const NubixQuery& query,
                                      NubixCallback callback);

    engine::net::RequestId uploadFile(const NubixUpload& meta, NubixCallback callback,
                                      NubixProgressCallback progress = nullptr);
    engine::net::RequestId run(const std::string& name, const nlohmann::json& parameters,
                               NubixCallback callback);
    // Needs a session: the sender is the signed-in player.
    engine::net::RequestId sendPush(const NubixPush& push, NubixCallback callback = nullptr);

    void setSessionToken(std::string token);
    void clearSessionToken() { setSessionToken({}); }
    const std::string& sessionToken() const { return sessionToken_; }
    void setSessionListener(NubixSessionListener listener) { sessionListener_ = std::move(listener); }

    // What X-Nubix-APP-ID carries and where the protocol lives; the push relay uses the same.
    const std::string& appIdHeader() const { return endpoint_.appId; }
    const std::string& baseUrl() const { return endpoint_.baseUrl; }
    const std::string& apiKey() const { return apiKey_; }
    // False until init names a host; every request is refused until then.
    bool hasEndpoint() const { return !endpoint_.appId.empty(); }

    // The raw body of the last answer, for a look at what the server sent.
    const std::string& output() const { return lastOutput_; }

    // Requests sent and not yet answered.
    std::size_t pendingCount() const { return pending_.size(); }

    // Escapes the regular-expression characters of typed text so that a `$regex` matches it literally.
    static std::string escapePattern(const std::string& text);

  private:
    struct Call {
        std::string method;
        std::string path;  // after the base address, query included
        std::string requestType;
        std::string body;
        bool session = false;  // sends the session header when one is held
    };
    engine::net::RequestId send(Call call, NubixCallback callback);
    // Answers a request that is not sent (request id 0) through the callback, on a later drain.
    engine::net::RequestId refuse(const std::string& requestType, const std::string& message, int code,
                                  NubixCallback callback);
    void finish(engine::net::RequestId id, const std::string& requestType,
                const engine::net::HttpEvent& event, const NubixCallback& callback);
    std::vector<std::pair<std::string, std::string>> headers(const std::string& contentType) const;
    static std::string queryText(const std::vector<std::pair<std::string, std::string>>& pairs);

    NubixEndpoint endpoint_;
    std::string apiKey_;
    std::string sessionToken_;
    NubixSessionListener sessionListener_;
    int timeoutMs_ = 30000;
    std::string lastOutput_;
    std::map<engine::net::RequestId, std::string> pending_;  // id -> request type
};

extern ModNubix nubix;

}  // namespace qv
