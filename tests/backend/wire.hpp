// Raw bytes on one loopback connection: what a hostile client sends, and everything the server
// answers until it closes the connection (or a time-out passes).
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace backendtest {

struct WireAnswer {
    std::string bytes;
    bool closedByServer = false;

    // How many answers came back: each starts with a status line (no answer body here holds one).
    int answers() const {
        int n = 0;
        for (std::size_t at = bytes.find("HTTP/1.1 "); at != std::string::npos;
             at = bytes.find("HTTP/1.1 ", at + 1))
            ++n;
        return n;
    }
    int firstStatus() const { return bytes.size() > 12 ? std::stoi(bytes.substr(9, 3)) : -1; }
    std::string firstBody() const {
        auto end = bytes.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : bytes.substr(end + 4);
    }
};

// Sends `bytes` (as much as the server takes) and reads until the server closes or `waitMs` passes
// without a byte.
inline WireAnswer converse(int port, const std::string& bytes, int waitMs = 3000) {
    WireAnswer out;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return out;
    }
    std::size_t sent = 0;
    char buf[65536];
    while (true) {
        pollfd p{fd, static_cast<short>(POLLIN | (sent < bytes.size() ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, waitMs) <= 0) break;
        if (p.revents & POLLIN) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                out.closedByServer = true;
                break;
            }
            out.bytes.append(buf, static_cast<std::size_t>(n));
        } else if (p.revents & POLLOUT) {
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                sent = bytes.size();  // the server stopped reading; take what it answers
            else
                sent += static_cast<std::size_t>(n);
        } else {
            out.closedByServer = true;
            break;
        }
    }
    ::close(fd);
    return out;
}

}  // namespace backendtest
