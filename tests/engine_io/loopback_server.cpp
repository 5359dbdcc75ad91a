// Waiting for the loop's queue, and a port that refuses connections.
#include "tests/engine_io/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "engine/core/main_queue.hpp"

namespace iotest {

// Runs work queued for the engine's main loop on the calling thread until a condition holds, and
// supplies two loopback endpoints: a one-shot HTTP echo and a port number with no listener.
// Callbacks taken from the queue run inside the drain, so they can touch a test's locals without a
// lock. The condition is checked again right after a drain, which skips the 1 ms sleep once it
// holds; after 60 seconds the result is false. The echo socket is bound and listening before its
// thread starts, so a client may connect as soon as the constructor returns.
bool drainUntil(const std::function<bool()>& done) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        engine::MainQueue::instance().drain();
        if (done()) break;
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

RawEchoServer::RawEchoServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so sin_port stays 0 and bind picks a free port; getsockname below reads
    // the chosen one back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(listenFd_, 1);
    thread_ = std::thread([this] {
        // Blocks until a client connects. If none ever does, the destructor's shutdown wakes this
        // call on Linux with an error, and the thread ends through the early return.
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) return;
        std::string in;
        char buf[4096];
        std::size_t headEnd = std::string::npos, want = 0;
        while (true) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<std::size_t>(n));
            // The head may arrive in pieces, so the search covers all bytes received so far and
            // stops once the blank line is found.
            if (headEnd == std::string::npos && (headEnd = in.find("\r\n\r\n")) != std::string::npos) {
                auto at = in.find("Content-Length: ");
                // The at < headEnd test ignores a match inside the body, and 16 is the length of
                // "Content-Length: ". Without the header no body is awaited.
                want = at != std::string::npos && at < headEnd ? std::stoul(in.substr(at + 16)) : 0;
            }
            // The 4 is the blank-line marker itself: with headEnd 100 and want 5, reading ends at
            // 109 bytes.
            if (headEnd != std::string::npos && in.size() >= headEnd + 4 + want) break;
        }
        std::string body = headEnd == std::string::npos ? "" : in.substr(headEnd + 4, want);
        // The method is the text before the first space, so a GET with body "hi" is answered with
        // "GET hi".
        std::string answer = in.substr(0, in.find(' ')) + " " + body;
        std::string out = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(answer.size()) +
                          "\r\nConnection: close\r\n\r\n" + answer;
        ::send(fd, out.data(), out.size(), 0);
        ::close(fd);
    });
}

RawEchoServer::~RawEchoServer() {
    ::shutdown(listenFd_, SHUT_RDWR);
    ::close(listenFd_);
    // The thread reads listenFd_ through this, so it has to end before the object does.
    thread_.join();
}

int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose, so a port on which another socket is listening is not handed
    // out.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);  // bound but never listened on, then released: connections are refused
    return ntohs(addr.sin_port);
}

}  // namespace iotest
