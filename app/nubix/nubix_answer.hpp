// The pieces of the backend client that need no network: the answer record made from a network
// event, the upload media types, and the endpoint made from the configured host address.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/net/http.hpp"

namespace qv {

// "nubixResponse": what every request's callback receives.
struct NubixResponse {
    engine::net::RequestId requestId = 0;
    std::string requestType;           // users, login, logout, requestPasswordReset, objects, files, code
    nlohmann::json result;             // null when empty
    std::optional<std::string> error;  // present means failure
    nlohmann::json errorCode;          // null when empty

    bool failed() const { return error.has_value(); }
};

// "nubixProgress": upload progress.
struct NubixProgress {
    engine::net::RequestId requestId = 0;
    int status = -1;
    std::string phase = "progress";
    std::int64_t bytesTransferred = 0;
};

// Client-side refusals, answered through the callback like any failure.
inline constexpr int kNubixRefused = -3;
inline constexpr int kNubixUnsupportedFile = -4;

NubixResponse answerFromEvent(const engine::net::HttpEvent& event, const std::string& requestType);

// The media type of an upload by the ending in its name (tested in order, any letter case), or
// nothing for a name the backend does not take.
std::optional<std::string> uploadMediaType(const std::string& fileName);

struct NubixEndpoint {
    std::string baseUrl;  // "<scheme>://<host>/1/"
    std::string appId;    // the host address without scheme, sent as X-Nubix-APP-ID
};

// `host` is the configured address, with or without "http://" or "https://". Plain HTTP is used only
// for loopback hosts (or when `allowPlainHttp`); any other host is reached over HTTPS, which the
// engine verifies.
NubixEndpoint makeEndpoint(const std::string& host, bool https, bool allowPlainHttp);

}  // namespace qv
