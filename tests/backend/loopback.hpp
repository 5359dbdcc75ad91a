// What the backend's tests and its benchmark both need to talk to a server started in-process: a
// scratch folder, quiet settings on a free port, the key headers and the client's query escaping.
#pragma once

#include <httplib.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "backend/crypto.hpp"
#include "backend/server.hpp"

namespace backendtest {

inline std::filesystem::path makeTempDir(const std::string& prefix = "qv-backend") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

inline backend::Settings loopbackSettings(const std::filesystem::path& dir, const char* appId,
                                          const char* apiKey, const char* cost) {
    backend::Settings s;
    s.port = 0;
    s.dataDir = dir;
    s.appId = appId;
    s.apiKey = apiKey;
    s.passwordCost = *backend::passwordCostNamed(cost);
    s.quiet = true;
    return s;
}

inline httplib::Headers keyHeaders(const char* appId, const char* apiKey) {
    return {{"X-Nubix-APP-ID", appId}, {"X-Nubix-API-KEY", apiKey}};
}

// Query text with the where filter URL-escaped as the game's client sends it.
inline std::string escape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace backendtest
