// The backend server: binds, serves the protocol on its own threads, and stops.
#pragma once

#include <memory>
#include <string>

#include "backend/settings.hpp"

namespace backend {

class Server {
  public:
    explicit Server(Settings settings);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the store in the data folder, seeds it, binds and starts serving; returns the port
    // (the free one picked when the settings ask for port 0). Throws when the port cannot be bound.
    int start();
    void stop();

    int port() const;
    std::string baseUrl() const;  // "http://<bind>:<port>"; the protocol lives under "/1/"
    std::string appId() const;    // the application id requests must carry
    const Settings& settings() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace backend
