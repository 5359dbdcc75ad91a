// A socket stream with a read-ahead buffer, the keep-alive loop, and the lingering close.
#include "backend/connection.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace backend {

namespace {

thread_local ConnectionState* tlConnection = nullptr;

// Waits for `events` on the socket; false on a time-out or an error.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

int millis(time_t sec, time_t usec) {
    return static_cast<int>(sec * 1000 + usec / 1000);
}

void addressOf(bool peer, int fd, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
                  : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    if (rc != 0) return;
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                      NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(serv);
    }
}

// httplib's request reader takes its bytes one at a time for the request line and headers; the
// buffer keeps that from becoming one system call per byte. An answer's writes (httplib writes the
// headers and the body apart) are gathered and sent as one, so that a small answer costs one trip
// through the network stack instead of two. Reads and writes try the socket first and wait only when
// it is not ready, which saves a poll per call.
class SocketStream final : public httplib::Stream {
  public:
    SocketStream(int fd, int readMs, int writeMs) : fd_(fd), readMs_(readMs), writeMs_(writeMs) {}

    bool is_readable() const override { return off_ < len_ || waitFor(fd_, POLLIN, readMs_); }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, writeMs_); }

    ssize_t read(char* ptr, size_t size) override {
        if (off_ == len_) {
            // A reader may wait for the peer's answer to what was written (100 Continue).
            if (!flush()) return -1;
            if (size >= sizeof buf_) return receive(ptr, size);
            ssize_t n = receive(buf_, sizeof buf_);
            if (n <= 0) return n;
            off_ = 0;
            len_ = static_cast<std::size_t>(n);
        }
        std::size_t n = std::min(size, len_ - off_);
        std::memcpy(ptr, buf_ + off_, n);
        off_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (failed_) return -1;
        if (out_.size() + size <= kGather) {
            out_.append(ptr, size);
            return static_cast<ssize_t>(size);
        }
        if (!flush() || !sendAll(ptr, size)) return -1;
        return static_cast<ssize_t>(size);
    }

    // Sends what the answer has gathered; false when the socket failed or timed out.
    bool flush() {
        if (out_.empty()) return !failed_;
        bool ok = sendAll(out_.data(), out_.size());
        out_.clear();
        return ok;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(true, fd_, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(false, fd_, ip, port); }
    socket_t socket() const override { return fd_; }

    bool buffered() const { return off_ < len_; }

  private:
    // Answers larger than this go out in parts as they are written.
    static constexpr std::size_t kGather = 64 * 1024;

    ssize_t receive(char* ptr, size_t size) {
        for (;;) {
            ssize_t n = ::recv(fd_, ptr, size, MSG_DONTWAIT);
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(fd_, POLLIN, readMs_)) return -1;
        }
    }

    bool sendAll(const char* ptr, std::size_t size) {
        while (size > 0 && !failed_) {
            ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                ptr += n;
                size -= static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                failed_ = !waitFor(fd_, POLLOUT, writeMs_);
            } else {
                failed_ = true;
            }
        }
        return !failed_;
    }

    int fd_;
    int readMs_, writeMs_;
    char buf_[4096];
    std::size_t off_ = 0, len_ = 0;
    std::string out_;
    bool failed_ = false;
};

// Closing a socket with unread bytes makes the kernel reset it, which can destroy the answer before
// the client reads it. So the answer is finished first, and what the client still sends is read and
// dropped for a short while, until it closes its side.
void lingeringClose(int fd) {
    ::shutdown(fd, SHUT_WR);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    char sink[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0 || !waitFor(fd, POLLIN, static_cast<int>(left.count()))) break;
        ssize_t n = ::recv(fd, sink, sizeof sink, 0);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    ::close(fd);
}

}  // namespace

ConnectionState* currentConnection() {
    return tlConnection;
}

void closeAfterAnswer(httplib::Response& res) {
    if (tlConnection) tlConnection->closeAfter = true;
    res.set_header("Connection", "close");
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    SocketStream stream(sock, millis(read_timeout_sec_, read_timeout_usec_),
                        millis(write_timeout_sec_, write_timeout_usec_));
    ConnectionState state;
    state.fd = sock;
    bool ok = false;
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
        // Idle between requests: wake now and then, so a stop is not held up by a quiet client.
        bool ready = stream.buffered();
        auto idleUntil = std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
        while (!ready && svr_sock_ != INVALID_SOCKET && std::chrono::steady_clock::now() < idleUntil)
            ready = waitFor(sock, POLLIN, 50);
        if (!ready || svr_sock_ == INVALID_SOCKET) break;
        state.bodyPending = false;
        state.closeAfter = false;
        bool closed = false;
        tlConnection = &state;
        ok = process_request(stream, left == 1, closed, nullptr);
        tlConnection = nullptr;
        ok = stream.flush() && ok;
        if (!ok || closed || state.closeAfter || state.bodyPending) break;
    }
    lingeringClose(sock);
    return ok;
}

}  // namespace backend
