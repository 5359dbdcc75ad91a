// A cpp-httplib server on a free loopback port, run on its own thread for one test.
#pragma once

#include <httplib.h>

#include <functional>
#include <string>
#include <thread>

namespace iotest {

class LoopbackServer {
  public:
    LoopbackServer() = default;
    ~LoopbackServer() { stop(); }

    httplib::Server& http() { return server_; }

    void start() {
        server_.set_keep_alive_max_count(1);  // the client's pooled connections must not hold up stop()
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void stop() {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// Answers one request on a raw socket with "<method> <body>", since cpp-httplib never reads a GET's body.
class RawEchoServer {
  public:
    RawEchoServer();
    ~RawEchoServer();
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    int listenFd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Drains the loop's queue until `done` holds. The bound only stops a broken test from hanging.
bool drainUntil(const std::function<bool()>& done);

// A loopback port that nobody listens on.
int closedPort();

}  // namespace iotest
