// Routing, key checks, the envelope around every route, logging and the listening thread.
#include "backend/server.hpp"

#include <chrono>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "backend/accounts.hpp"
#include "backend/challenge_settle.hpp"
#include "backend/connection.hpp"
#include "backend/context.hpp"
#include "backend/crypto.hpp"
#include "backend/files.hpp"
#include "backend/objects.hpp"
#include "backend/push.hpp"
#include "backend/reset_page.hpp"

namespace backend {

namespace {

constexpr const char* kJson = "application/json";

using Route = Json (*)(Call&);

// The logger and the exception handler share this lock, as do all servers in the process, so lines
// from different worker threads do not mix.
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

// The log line of a path: control characters and bytes outside ASCII as \xHH (a backslash doubled), so
// a decoded path can never start a line of its own, and at most kLoggedPathMax characters of it.
constexpr std::size_t kLoggedPathMax = 200;

std::string loggedPath(const std::string& path) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : path) {
        // The length tested is that of the output, escapes included, and it is tested before each
        // byte. An escape begun at 199 characters therefore ends at 203, and the dots come on top
        // if more bytes follow.
        if (out.size() >= kLoggedPathMax) {
            out += "...";
            break;
        }
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c >= 0x7f) {
            // A line feed, 0x0a, comes out as the four characters \x0a: the high half of the byte
            // picks the first digit, the low half the second. The unsigned loop variable keeps
            // both indexes within 0 to 15.
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A Content-Length value: digits only, no sign, no blanks, no overflow.
std::optional<std::uint64_t> contentLength(const std::string& text) {
    // Nineteen digits give at most 9999999999999999999, which is below the 64-bit limit of
    // 18446744073709551615, so the loop needs no overflow check. Longer texts are refused even
    // when they are only leading zeros.
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

bool readsBody(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "DELETE" || method == "PATCH";
}

}  // namespace

// The state behind Server. The handlers registered on `http` capture its address, so it must stay
// in place and outlive the listening thread. start() fills `app`, `port`, `appId` and the public
// URL before that thread exists, and the request code here only reads them, without a lock.
struct Server::Impl {
    Settings settings;
    std::unique_ptr<Backend> app;
    HttpServer http;
    std::thread thread;
    int port = 0;
    std::string appId;

    // Unlike a route's ApiError, a refusal keeps a real HTTP error status. The connection ends
    // after it because body bytes may still be unread, and they would be taken for the start of
    // the next request.
    void refuse(httplib::Response& res, int status, ErrorCode code, const std::string& text) {
        res.status = status;
        res.set_content(errorBody(code, text), kJson);
        closeAfterAnswer(res);
    }

    // Reads the announced body through httplib's reader, never more than the body limit.
    bool readBody(const httplib::ContentReader& reader, std::string& body, httplib::Response& res) {
        ConnectionState* conn = currentConnection();
        // refuseFraming sets bodyPending, before routing, when the announced length is above zero.
        if (!conn || !conn->bodyPending) return true;  // no Content-Length: an empty body
        const std::size_t limit = settings.bodyLimit;
        bool over = false;
        bool ok = reader([&](const char* data, std::size_t n) {
            // `body` never grows past the limit, so the subtraction cannot wrap, whereas a sum
            // might overflow. With a limit of 10 and 8 bytes held, a piece of 3 is refused since
            // only 2 fit, and none of it is appended.
            if (n > limit - body.size()) {
                over = true;
                return false;
            }
            body.append(data, n);
            return true;
        });
        // The reader fails both when the callback returns false and when the connection breaks or
        // times out; `over` tells the two apart.
        if (!ok) {
            if (over)
                refuse(res, 413, ErrorCode::BodyTooLarge, "The request body is too large.");
            else
                refuse(res, 400, ErrorCode::InvalidJson, "The request body could not be read.");
            return false;
        }
        // Cleared only once the whole body is in. From here the connection stands at the start of
        // the next request and can be kept.
        conn->bodyPending = false;
        return true;
    }

    // Every outcome of a route is an envelope: refusals as errors with status 200, the result otherwise.
    void answer(Route route, const httplib::Request& req, httplib::Response& res, std::string body) {
        Call call(*app, req, req.matches, std::move(body));
        try {
            // A route can leave finished JSON text in call.resultText. That text is put into the
            // envelope as it is, and the returned `result` is then ignored.
            Json result = route(call);
            res.set_content(call.resultText ? "{\"result\":" + *call.resultText + "}" : resultBody(result),
                            kJson);
        } catch (const ApiError& e) {
            // Only ApiError is turned into an answer here. Any other exception leaves this method
            // and reaches the handler set in guards(), which answers 500.
            res.set_content(errorBody(e.code(), e.what()), kJson);
        }
    }

    // For routes without a body: the Call gets an empty one, and nothing is read from the
    // connection.
    httplib::Server::Handler wrap(Route route) {
        return [this, route](const httplib::Request& req, httplib::Response& res) {
            answer(route, req, res, {});
        };
    }

    httplib::Server::HandlerWithContentReader withBody(Route route) {
        return [this, route](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) {
            std::string body;
            // When readBody returns false it has already written the refusal, so the route must
            // not run.
            if (readBody(reader, body, res)) answer(route, req, res, std::move(body));
        };
    }

    // httplib takes the first registered pattern that matches the path, so the order here counts:
    // fixed paths come before the patterns that would swallow them, and the catch-all ones come
    // last. Each ([^/]+) captures one path segment, which the route receives through req.matches.
    void routes() {
        http.Post(R"(/1/users)", withBody(accounts::registerUser));
        // Must stay ahead of the next pattern, which would take "me" for a user's id. The same
        // holds for the two PUT routes below.
        http.Get(R"(/1/users/me)", wrap(accounts::getMe));
        http.Get(R"(/1/users/([^/]+))", wrap(accounts::getUser));
        http.Put(R"(/1/users/me)", withBody(accounts::updateMe));
        http.Put(R"(/1/users/([^/]+))", withBody(accounts::updateById));
        http.Post(R"(/1/login)", withBody(accounts::login));
        http.Get(R"(/1/login)", wrap(accounts::legacyLogin));
        http.Get(R"(/1/logout)", wrap(accounts::logout));
        http.Post(R"(/1/logout)", withBody(accounts::logout));
        http.Get(R"(/1/requestPasswordReset)", wrap(accounts::requestPasswordReset));
        http.Post(R"(/1/requestPasswordReset)", withBody(accounts::requestPasswordReset));
        http.Post(R"(/1/objects/([^/]+))", withBody(objects::create));
        http.Get(R"(/1/objects/([^/]+))", wrap(objects::query));
        http.Get(R"(/1/objects/([^/]+)/([^/]+))", wrap(objects::get));
        http.Put(R"(/1/objects/([^/]+)/([^/]+))", withBody(objects::update));
        http.Delete(R"(/1/objects/([^/]+)/([^/]+))", withBody(objects::remove));
        http.Put(R"(/1/files)", withBody(files::upload));
        http.Put(R"(/1/files/([^/]+))", withBody(files::upload));
        // Registered before the general code route, which would otherwise run "settleChallenge" as
        // a routine name.
        http.Post(R"(/1/code/settleChallenge)", withBody(settle::settleChallenge));
        http.Post(R"(/1/code/([^/]+))", withBody(files::runRoutine));
        http.Post(R"(/1/push/notifications)", withBody(push::post));
        http.Get(R"(/1/push/pending)", wrap(push::pending));
        // This path and /reset lie outside /1/, so guards() asks them for no keys: a browser
        // following a link sends none.
        http.Get(R"(/files/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            files::download(*app, req, res);
        });
        http.Get(R"(/reset)", [this](const httplib::Request& req, httplib::Response& res) {
            resetpage::showForm(*app, req, res);
        });
        http.Post(R"(/reset)", [this](const httplib::Request&, httplib::Response& res,
                                      const httplib::ContentReader& reader) {
            std::string body;
            // The reset page uses the same bounded reading as the API but writes HTML itself, so
            // it bypasses answer() and its envelope.
            if (readBody(reader, body, res)) resetpage::submitForm(*app, body, res);
        });
        // Without these, httplib would read the body of a request no route takes, with no limit when
        // no length is given; they answer unknown paths without reading it.
        auto unknown = [this](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader&) {
            res.status = 404;
            res.set_content(errorBody(ErrorCode::UnknownPath, "Unknown path: " + req.method + " " + req.path),
                            kJson);
            // A request without a body leaves nothing unread, so its connection can go on after
            // the 404.
            if (ConnectionState* conn = currentConnection(); conn && conn->bodyPending) closeAfterAnswer(res);
        };
        http.Post(".*", unknown);
        http.Put(".*", unknown);
        http.Delete(".*", unknown);
        http.Patch(".*", unknown);
    }

    // Refuses a framing the server does not read, before any body byte is read. Returns true when answered.
    bool refuseFraming(const httplib::Request& req, httplib::Response& res) {
        ConnectionState* conn = currentConnection();
        // The checks run from framing to size, and the first failure answers. refuse() returns
        // nothing, so the comma expression supplies the `true` that tells the caller to stop.
        if (req.has_header("Transfer-Encoding"))  // the game's client always sends a length
            return refuse(res, 411, ErrorCode::LengthRequired, "Send the body with a Content-Length."), true;
        if (req.has_header("Content-Encoding") && req.get_header_value("Content-Encoding") != "identity")
            return refuse(res, 415, ErrorCode::UnsupportedEncoding,
                          "Compressed request bodies are not accepted."),
                   true;
        if (!req.has_header("Content-Length")) return false;
        auto length = contentLength(req.get_header_value("Content-Length"));
        bool agreed = true;
        // Repeated headers must agree as text: "5" and "5" pass, "5" and "05" do not. Two readings
        // of the length would leave the end of the request open to doubt.
        for (std::size_t i = 1; i < req.get_header_value_count("Content-Length"); ++i)
            agreed =
                agreed && req.get_header_value("Content-Length", i) == req.get_header_value("Content-Length");
        if (!length || !agreed) return refuse(res, 400, ErrorCode::InvalidJson, "Bad Content-Length."), true;
        // Decided from the announced length alone. readBody applies the same limit again to the
        // bytes that really arrive.
        if (*length > settings.bodyLimit)
            return refuse(res, 413, ErrorCode::BodyTooLarge, "The request body is too large."), true;
        // From here until readBody finishes, every path that answers has to end the connection.
        // The refusals, the unknown-path handlers and the key check each see to that.
        if (*length > 0 && conn) {
            conn->bodyPending = true;
            // No route of these methods reads a body: the connection ends after the answer.
            if (!readsBody(req.method)) closeAfterAnswer(res);
        }
        if (std::string type = req.get_header_value("Content-Type");
            type.rfind("multipart/", 0) == 0 && *length > 0)
            return refuse(res, 415, ErrorCode::UnsupportedEncoding, "Multipart bodies are not accepted."),
                   true;
        return false;
    }

    // Installs the handlers that surround the routes: the check before routing, the bodies for
    // bare errors, the answer to stray exceptions, and the logger.
    void guards() {
        http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            // Framing comes before the prefix test, so the pages and downloads that need no keys
            // are held to the same body rules.
            if (refuseFraming(req, res)) return httplib::Server::HandlerResponse::Handled;
            if (req.path.rfind("/1/", 0) != 0) return httplib::Server::HandlerResponse::Unhandled;
            // A missing header reads as an empty string and goes through the same comparison.
            // constantTimeEquals is used instead of == so that the time taken does not tell how
            // much of a guess was right.
            bool ok = constantTimeEquals(req.get_header_value("X-Nubix-APP-ID"), appId) &&
                      constantTimeEquals(req.get_header_value("X-Nubix-API-KEY"), settings.apiKey);
            if (ok) return httplib::Server::HandlerResponse::Unhandled;
            res.set_content(errorBody(ErrorCode::BadKeys, "Wrong or missing application id or API key."),
                            kJson);
            // The body has not been read at this point, so a request that announced one cannot
            // share its connection with a next one.
            if (ConnectionState* conn = currentConnection(); conn && conn->bodyPending) closeAfterAnswer(res);
            return httplib::Server::HandlerResponse::Handled;
        });
        // httplib calls this for error statuses, including those it sets itself. The wrapper type
        // selects the form of handler whose return value says whether the answer was dealt with.
        http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req,
                                                                       httplib::Response& res) {
            // Answers that already have a body, such as those of refuse() and the unknown-path
            // handlers, pass through unchanged.
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            if (res.status == 404)
                res.set_content(
                    errorBody(ErrorCode::UnknownPath, "Unknown path: " + req.method + " " + req.path), kJson);
            else if (res.status == 413)
                res.set_content(errorBody(ErrorCode::BodyTooLarge, "The request body is too large."), kJson);
            else
                res.set_content(errorBody(ErrorCode::InvalidJson, "Bad request."), kJson);
            return httplib::Server::HandlerResponse::Handled;
        }));
        http.set_exception_handler(
            [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
                // The exception's text goes to the log only, and the client gets a fixed message.
                // Something thrown that is not a std::exception keeps the text "unknown".
                std::string what = "unknown";
                try {
                    std::rethrow_exception(ep);
                } catch (const std::exception& e) {
                    what = e.what();
                } catch (...) {
                }
                if (!settings.quiet) {
                    std::lock_guard<std::mutex> lock(logMutex());
                    std::cerr << "error in " << req.method << ' ' << loggedPath(req.path) << ": " << what
                              << std::endl;
                }
                res.status = 500;
                res.set_content(errorBody(ErrorCode::Internal, "Internal server error."), kJson);
            });
        // The log names the method, path and status only: queries and bodies may hold private data.
        http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            // A request the parser refused leaves its connection in an unknown place: end it.
            if (res.status == 400 || res.status == 414)
                if (ConnectionState* conn = currentConnection()) conn->closeAfter = true;
            // The quiet check has to come after the closing step above, or a quiet server would
            // keep connections that must end.
            if (settings.quiet) return;
            std::string line;
            // The logger also runs for requests httplib could not parse, where the method or path
            // may be empty.
            if (req.method.empty() || req.path.empty()) {
                line = "unparsable request";
            } else {
                // An old client puts its session token in PUT users/<token>; that part is never written.
                bool tokenPath =
                    req.method == "PUT" && req.path.rfind("/1/users/", 0) == 0 && req.path != "/1/users/me";
                // The method is text from the client too, so it is escaped like the path. The
                // whole line is built before the lock is taken, which keeps the lock short.
                line = loggedPath(req.method) + ' ' +
                       (tokenPath ? std::string("/1/users/<id>") : loggedPath(req.path));
            }
            std::lock_guard<std::mutex> lock(logMutex());
            std::cerr << line << ' ' << res.status << std::endl;
        });
    }
};

// Only stores the settings. Folders, database and port are opened by start().
Server::Server(Settings settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = std::move(settings);
}

Server::~Server() {
    // The thread must be joined before Impl goes away: its handlers use Impl, and destroying a
    // joinable std::thread ends the process.
    stop();
}

int Server::start() {
    // `app` is not cleared by stop(), nor after a failed bind, so an object gets one attempt at
    // starting. Another try needs a new Server.
    if (impl_->app) throw std::logic_error("the backend server is already started");
    // Comes before the first use of randomHex and hashPassword further down.
    initCrypto();
    Impl& s = *impl_;
    const auto& dir = s.settings.dataDir;
    // Also creates the data folder itself, which must exist before the database file is opened in
    // it.
    std::filesystem::create_directories(dir / "files");
    std::filesystem::create_directories(dir / "outbox");
    s.app = std::make_unique<Backend>(s.settings, dir / "backend.db3", dir / "files", dir / "outbox");
    // The hash of a random value that is kept nowhere, made at the same cost as the password
    // hashes submitForm stores.
    s.app->dummyHash = hashPassword(randomHex(16), s.settings.passwordCost);
    objects::seed(*s.app);

    int threads = s.settings.threads;
    // httplib owns the pool returned here and asks for it when listening begins. The count is
    // captured by value, so the factory does not depend on this function's locals.
    s.http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    // The same limit as in refuseFraming and readBody, here for httplib's own reading.
    s.http.set_payload_max_length(s.settings.bodyLimit);
    s.http.set_tcp_nodelay(true);  // headers and body go out in two writes; Nagle would hold the second
    s.http.set_keep_alive_max_count(1000);  // the game keeps one connection busy with many requests
    // An idle kept-alive connection holds one worker thread this long.
    s.http.set_keep_alive_timeout(1);
    // Ten seconds and no microseconds: a client that stalls in the middle of a request frees its
    // worker after that wait.
    s.http.set_read_timeout(10, 0);
    s.http.set_write_timeout(10, 0);
    s.routes();
    s.guards();

    // Port 0 asks the system for any free port, and the number it gives is kept. With a fixed
    // port, a failed bind throws instead of moving to another.
    if (s.settings.port == 0) {
        s.port = s.http.bind_to_any_port(s.settings.bind);
        if (s.port <= 0) throw std::runtime_error("cannot bind " + s.settings.bind + " to a free port");
    } else {
        if (!s.http.bind_to_port(s.settings.bind, s.settings.port))
            throw std::runtime_error("cannot bind " + s.settings.bind + ":" +
                                     std::to_string(s.settings.port));
        s.port = s.settings.port;
    }
    // Both values may depend on the real port, so they wait for the bind. They must be set before
    // the thread starts, since requests read them from then on.
    s.appId = s.settings.effectiveAppId(s.port);
    s.app->publicUrl = s.settings.effectivePublicUrl(s.port);
    // The reference is to the Impl on the heap, not to a local, so it stays valid after start()
    // returns.
    s.thread = std::thread([&s] { s.http.listen_after_bind(); });
    // httplib's stop() does nothing until the accept loop runs, so a stop right after start would
    // leave the thread blocked in accept for ever.
    while (!s.http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return s.port;
}

void Server::stop() {
    // Does nothing before a start or after an earlier stop, so the destructor can call it in
    // either case.
    if (!impl_ || !impl_->thread.joinable()) return;
    impl_->http.stop();
    // Waits until listen_after_bind returns, after which the listening thread no longer touches
    // Impl.
    impl_->thread.join();
}

int Server::port() const {
    // Stays 0 until start() has bound the port.
    return impl_->port;
}

std::string Server::baseUrl() const {
    // Built from the bind setting and the bound port, so it is of use only after start(). Links in
    // reset messages use publicUrl instead.
    return "http://" + impl_->settings.bind + ":" + std::to_string(impl_->port);
}

std::string Server::appId() const {
    // Empty until start(), because the id is worked out from the bound port.
    return impl_->appId;
}

const Settings& Server::settings() const {
    return impl_->settings;
}

}  // namespace backend
