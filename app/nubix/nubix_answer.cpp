// The answer table, the media types and the endpoint of the backend client.
#include "app/nubix/nubix_answer.hpp"

#include <algorithm>
#include <cctype>

#include "engine/store/json_text.hpp"

namespace qv {

// Turns what the network engine reports into the record a request's callback receives, picks an
// upload's media type from its file name, and splits a configured host address into a base address
// and a bare host. The functions share no mutable state, so they can be called in any order. An
// answer is judged in a fixed sequence of transport failure, HTTP status and body, and the first
// match decides; the body of a 4xx or 5xx answer is therefore not parsed here.
NubixResponse answerFromEvent(const engine::net::HttpEvent& event, const std::string& requestType) {
    NubixResponse r;
    r.requestId = event.requestId;
    r.requestType = requestType;
    int status = event.isError ? -1 : event.status;
    if (status < 0) {
        r.error = "Timed out";
        r.errorCode = -1;
    } else if (status >= 500) {
        r.error = "Server Error - Check Logs";
        r.errorCode = status;
    } else if (status >= 400) {
        r.error = "Resource Not Found";
        r.errorCode = status;
    } else {
        // A body of nothing but whitespace becomes null without reaching the parser, so it is
        // reported as missing output (-99) and not as undecodable (-2).
        bool blank = event.response.find_first_not_of(" \t\r\n") == std::string::npos;
        nlohmann::json body =
            blank ? nlohmann::json() : engine::store::parseJsonText(event.response, "backend answer");
        if (body.is_discarded()) {
            r.error = "Data could not be decoded";
            r.errorCode = -2;
        } else if (body.is_null()) {
            r.error = "Server output missing.  Use nubix.output()";
            r.errorCode = -99;
        } else if (body.is_object() && body.contains("error") && !body["error"].is_null()) {
            // An error that is not a string is kept as its JSON text, since the record holds the
            // error as a string.
            r.error = body["error"].is_string() ? body["error"].get<std::string>() : body["error"].dump();
            r.errorCode = body.value("errorCode", nlohmann::json());
        } else if (body.is_object()) {
            r.result = body.value("result", nlohmann::json());
        }
    }
    return r;
}

std::optional<std::string> uploadMediaType(const std::string& fileName) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".txt", "text/plain"},          {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".png", "image/png"},           {".mov", "video/quicktime"},   {".mp4", "video/mp4"},
        {".m4v", "video/x-m4v"},         {".zip", "application/zip"},   {".doc", "application/msword"},
        {".docx", "application/msword"}, {".xls", "application/excel"}, {".xlsx", "application/excel"},
        {".pdf", "application/pdf"},
    };
    std::string lower = fileName;
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The first row that matches wins: "report.docx" is settled by the ".doc" row, which carries
    // the same type.
    for (const auto& [ending, type] : kTypes)
        if (lower.find(ending) != std::string::npos) return std::string(type);
    return std::nullopt;
}

namespace {

bool isLoopback(const std::string& host) {
    std::string name = host;
    if (!name.empty() && name.front() == '[') {
        // For "[::1]:8080" the bracket closes at index 4, so three characters from index 1 give
        // "::1".
        name = name.substr(1, name.find(']') - 1);
    } else if (auto colon = name.rfind(':'); colon != std::string::npos && name.find(':') == colon) {
        // Only a single colon marks a port: "localhost:8080" loses it, while a bare "::1" stays
        // whole.
        name = name.substr(0, colon);
    }
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // Digits and dots alone are required so that a DNS name that merely begins with "127." does
    // not count as loopback.
    bool ipv4 = !name.empty() && std::all_of(name.begin(), name.end(),
                                             [](unsigned char c) { return std::isdigit(c) || c == '.'; });
    return name == "localhost" || name == "::1" || (ipv4 && name.rfind("127.", 0) == 0);
}

}  // namespace

NubixEndpoint makeEndpoint(const std::string& configured, bool https, bool allowPlainHttp) {
    std::string host = configured;
    for (const char* scheme : {"https://", "http://"}) {
        if (host.rfind(scheme, 0) == 0) {
            if (std::string(scheme) == "https://") https = true;
            host = host.substr(std::char_traits<char>::length(scheme));
        }
    }
    while (!host.empty() && host.back() == '/') host.pop_back();
    if (!https && !allowPlainHttp && !isLoopback(host)) https = true;
    // The port stays in both fields. An empty host leaves appId empty, which ModNubix::hasEndpoint
    // reads as no endpoint.
    return {std::string(https ? "https://" : "http://") + host + "/1/", host};
}

}  // namespace qv
