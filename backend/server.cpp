// Routing, key checks, the envelope around every route, logging and the listening thread.
#include "backend/server.hpp"

#include "backend/accounts.hpp"
#include "backend/challenge_settle.hpp"
#include "backend/context.hpp"
#include "backend/crypto.hpp"
#include "backend/files.hpp"
#include "backend/objects.hpp"
#include "backend/push.hpp"
#include "backend/reset_page.hpp"

#include <chrono>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace backend {

namespace {

constexpr const char* kJson = "application/json";

using Route = Json (*)(Call&);

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

struct Server::Impl {
    Settings settings;
    std::unique_ptr<Backend> app;
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::string appId;

    // Wraps a route so that every outcome is an envelope: refusals as errors with status 200,
    // the result otherwise.
    httplib::Server::Handler wrap(Route route) {
        return [this, route](const httplib::Request& req, httplib::Response& res) {
            Call call(*app, req, req.matches);
            try {
                res.set_content(resultBody(route(call)), kJson);
            } catch (const ApiError& e) {
                res.set_content(errorBody(e.code(), e.what()), kJson);
            }
        };
    }

    void routes() {
        http.Post(R"(/1/users)", wrap(accounts::registerUser));
        http.Get(R"(/1/users/me)", wrap(accounts::getMe));
        http.Get(R"(/1/users/([^/]+))", wrap(accounts::getUser));
        http.Put(R"(/1/users/me)", wrap(accounts::updateMe));
        http.Put(R"(/1/users/([^/]+))", wrap(accounts::updateById));
        http.Post(R"(/1/login)", wrap(accounts::login));
        http.Get(R"(/1/login)", wrap(accounts::legacyLogin));
        http.Get(R"(/1/logout)", wrap(accounts::logout));
        http.Post(R"(/1/logout)", wrap(accounts::logout));
        http.Get(R"(/1/requestPasswordReset)", wrap(accounts::requestPasswordReset));
        http.Post(R"(/1/requestPasswordReset)", wrap(accounts::requestPasswordReset));
        http.Post(R"(/1/objects/([^/]+))", wrap(objects::create));
        http.Get(R"(/1/objects/([^/]+))", wrap(objects::query));
        http.Get(R"(/1/objects/([^/]+)/([^/]+))", wrap(objects::get));
        http.Put(R"(/1/objects/([^/]+)/([^/]+))", wrap(objects::update));
        http.Delete(R"(/1/objects/([^/]+)/([^/]+))", wrap(objects::remove));
        http.Put(R"(/1/files)", wrap(files::upload));
        http.Put(R"(/1/files/([^/]+))", wrap(files::upload));
        http.Post(R"(/1/code/settleChallenge)", wrap(settle::settleChallenge));
        http.Post(R"(/1/code/([^/]+))", wrap(files::runRoutine));
        http.Post(R"(/1/push/notifications)", wrap(push::post));
        http.Get(R"(/1/push/pending)", wrap(push::pending));
        http.Get(R"(/files/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            files::download(*app, req, res);
        });
        http.Get(R"(/reset)", [this](const httplib::Request& req, httplib::Response& res) {
            resetpage::showForm(*app, req, res);
        });
        http.Post(R"(/reset)", [this](const httplib::Request& req, httplib::Response& res) {
            resetpage::submitForm(*app, req, res);
        });
    }

    void guards() {
        http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            // httplib never reads a GET's body, so unread bytes would be taken for the next request on
            // a kept-alive connection; closing after the answer drops them. The body only repeats the
            // query text of the address.
            if (req.method == "GET" && req.get_header_value("Content-Length") != "" && req.get_header_value("Content-Length") != "0")
                res.set_header("Connection", "close");
            if (req.path.rfind("/1/", 0) != 0) return httplib::Server::HandlerResponse::Unhandled;
            bool ok = constantTimeEquals(req.get_header_value("X-Nubix-APP-ID"), appId) &&
                      constantTimeEquals(req.get_header_value("X-Nubix-API-KEY"), settings.apiKey);
            if (ok) return httplib::Server::HandlerResponse::Unhandled;
            res.set_content(errorBody(ErrorCode::BadKeys, "Wrong or missing application id or API key."), kJson);
            return httplib::Server::HandlerResponse::Handled;
        });
        http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req,
                                                                       httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            if (res.status == 404)
                res.set_content(errorBody(ErrorCode::UnknownPath, "Unknown path: " + req.method + " " + req.path), kJson);
            else if (res.status == 413)
                res.set_content(errorBody(ErrorCode::BodyTooLarge, "The request body is too large."), kJson);
            else
                res.set_content(errorBody(ErrorCode::InvalidJson, "Bad request."), kJson);
            return httplib::Server::HandlerResponse::Handled;
        }));
        http.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown";
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            if (!settings.quiet) {
                std::lock_guard<std::mutex> lock(logMutex());
                std::cerr << "error in " << req.method << ' ' << req.path << ": " << what << std::endl;
            }
            res.status = 500;
            res.set_content(errorBody(ErrorCode::Internal, "Internal server error."), kJson);
        });
        // The log names the method, path and status only: queries and bodies may hold private data.
        http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            if (settings.quiet) return;
            // An old client puts its session token in PUT users/<token>; that part is never written.
            bool tokenPath = req.method == "PUT" && req.path.rfind("/1/users/", 0) == 0 && req.path != "/1/users/me";
            std::lock_guard<std::mutex> lock(logMutex());
            std::cerr << req.method << ' ' << (tokenPath ? std::string("/1/users/<id>") : req.path) << ' ' << res.status
                      << std::endl;
        });
    }
};

Server::Server(Settings settings) : impl_(std::make_unique<Impl>()) { impl_->settings = std::move(settings); }

Server::~Server() { stop(); }

int Server::start() {
    if (impl_->app) throw std::logic_error("the backend server is already started");
    initCrypto();
    Impl& s = *impl_;
    const auto& dir = s.settings.dataDir;
    std::filesystem::create_directories(dir / "files");
    std::filesystem::create_directories(dir / "outbox");
    s.app = std::make_unique<Backend>(s.settings, dir / "backend.db3", dir / "files", dir / "outbox");
    s.app->dummyHash = hashPassword(randomHex(16), s.settings.passwordCost);
    objects::seed(*s.app);

    int threads = s.settings.threads;
    s.http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    s.http.set_payload_max_length(s.settings.bodyLimit);
    s.http.set_tcp_nodelay(true);
    s.http.set_keep_alive_max_count(1000);  // the game keeps one connection busy with many requests
    // A stop waits for every idle kept-alive connection to time out; keep that wait short.
    s.http.set_keep_alive_timeout(1);  // headers and body go out in two writes; Nagle would hold the second
    s.http.set_read_timeout(10, 0);
    s.http.set_write_timeout(10, 0);
    s.routes();
    s.guards();

    if (s.settings.port == 0) {
        s.port = s.http.bind_to_any_port(s.settings.bind);
        if (s.port <= 0) throw std::runtime_error("cannot bind " + s.settings.bind + " to a free port");
    } else {
        if (!s.http.bind_to_port(s.settings.bind, s.settings.port))
            throw std::runtime_error("cannot bind " + s.settings.bind + ":" + std::to_string(s.settings.port));
        s.port = s.settings.port;
    }
    s.appId = s.settings.effectiveAppId(s.port);
    s.app->publicUrl = s.settings.effectivePublicUrl(s.port);
    s.thread = std::thread([&s] { s.http.listen_after_bind(); });
    // httplib's stop() does nothing until the accept loop runs, so a stop right after start would
    // leave the thread blocked in accept for ever.
    while (!s.http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return s.port;
}

void Server::stop() {
    if (!impl_ || !impl_->thread.joinable()) return;
    impl_->http.stop();
    impl_->thread.join();
}

int Server::port() const { return impl_->port; }

std::string Server::baseUrl() const { return "http://" + impl_->settings.bind + ":" + std::to_string(impl_->port); }

std::string Server::appId() const { return impl_->appId; }

const Settings& Server::settings() const { return impl_->settings; }

}  // namespace backend
