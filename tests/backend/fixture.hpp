// A backend started in-process on a free loopback port with its own temporary data folder, and a
// small client that speaks its protocol.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "backend/crypto.hpp"
#include "backend/server.hpp"
#include "tests/backend/loopback.hpp"

namespace backendtest {

using Json = nlohmann::json;

inline constexpr const char* kAppId = "test-app";
inline constexpr const char* kApiKey = "test-key-0000";

inline backend::Settings testSettings(const std::filesystem::path& dir) {
    backend::Settings s = loopbackSettings(dir, kAppId, kApiKey, "min");
    s.threads = 8;
    return s;
}

struct Answer {
    int status = -1;
    std::string body;
    Json json;
    bool ok() const { return status == 200 && json.is_object() && json.contains("result"); }
    const Json& result() const { return json.at("result"); }
    int code() const { return json.value("errorCode", 0); }
    std::string error() const { return json.value("error", std::string()); }
};

// The whole file; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// No answer at all (the connection failed) keeps status -1.
inline Answer answerOf(const httplib::Result& r) {
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.body = r->body;
    a.json = Json::parse(r->body, nullptr, false);
    return a;
}

class Api {
  public:
    explicit Api(int port) : http_("127.0.0.1", port) { http_.set_read_timeout(30, 0); }

    std::string token;  // sent as the session header when set

    Answer send(const std::string& method, const std::string& path, const std::string& body = "",
                const std::string& type = "application/json", httplib::Headers extra = {}) {
        httplib::Headers h = keyHeaders(kAppId, kApiKey);
        if (!token.empty()) h.emplace("X-Nubix-Session-Token", token);
        for (auto& kv : extra) h.emplace(kv);
        httplib::Result r = method == "GET"    ? http_.Get(path.c_str(), h)
                            : method == "POST" ? http_.Post(path.c_str(), h, body, type.c_str())
                            : method == "PUT"  ? http_.Put(path.c_str(), h, body, type.c_str())
                                               : http_.Delete(path.c_str(), h, body, type.c_str());
        return answerOf(r);
    }
    Answer get(const std::string& path) { return send("GET", path); }
    Answer post(const std::string& path, const Json& body) { return send("POST", path, body.dump()); }
    Answer put(const std::string& path, const Json& body) { return send("PUT", path, body.dump()); }
    Answer del(const std::string& path) { return send("DELETE", path, "{}"); }

    // Signs up and in; returns the new account's objectId and keeps its session token.
    std::string signUp(const std::string& email, const std::string& password = "secret pass",
                       Json extra = Json::object()) {
        extra["email"] = email;
        extra["password"] = backend::base64Encode(password);
        if (!extra.contains("name")) extra["name"] = email.substr(0, email.find('@'));
        Answer reg = post("/1/users", extra);
        EXPECT_TRUE(reg.ok()) << reg.body;
        return signIn(email, password);
    }
    std::string signIn(const std::string& email, const std::string& password) {
        Answer in = post("/1/login", {{"email", email}, {"password", backend::base64Encode(password)}});
        EXPECT_TRUE(in.ok()) << in.body;
        if (!in.ok()) return {};
        token = in.result().value("sessionToken", "");
        return in.result().value("objectId", "");
    }

  private:
    httplib::Client http_;
};

// The server starts in the constructor, so a derived fixture's members can already talk to it.
class BackendTest : public ::testing::Test {
  protected:
    BackendTest() : dir_(makeTempDir()) { startServer(); }
    ~BackendTest() override {
        server_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    void startServer() {
        auto s = testSettings(dir_);
        if (adjust_) adjust_(s);
        server_ = std::make_unique<backend::Server>(s);
        port_ = server_->start();
    }
    void restartServer() {
        server_.reset();
        startServer();
    }
    Api client() { return Api(port_); }

    std::filesystem::path dir_;
    std::function<void(backend::Settings&)> adjust_;  // applied at the next (re)start
    std::unique_ptr<backend::Server> server_;
    int port_ = 0;
};

}  // namespace backendtest
