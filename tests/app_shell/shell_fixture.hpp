// A headless game for the shell's tests: the harness, real save files in its documents folder, and a backend
// on loopback (started on demand) or a closed port.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/state/globals.hpp"
#include "app/state/settings.hpp"
#include "backend/server.hpp"
#include "engine/testing/harness.hpp"

namespace qv::shelltest {

class ShellTest : public ::testing::Test {
  protected:
    ShellTest();
    ~ShellTest() override;

    // A backend on a free loopback port; the game's settings point at it.
    void startBackend();
    // The game's start-up with the account scenes, the race and the placeholders; t0 is the virtual time it
    // ran at.
    void startGame();

    // Real-time wait (draining the loop's queue) until no backend request is pending.
    bool waitForBackend();
    bool waitReal(const std::function<bool()>& done);

    // Stored save files, as an earlier session left them.
    struct StoredAccount {
        std::string email = "ann@example.com";
        std::string name = "Ann";
        std::string password = "pw-1";
        bool online = false;
        int autoFBLogin = 1;
        long long currency = 1234;
        int rank = 7;
        std::string sessionToken = {};  // kept in row 2 of an online account's files when set
        bool carChosen = true;          // an earlier session chose the starter car
    };
    void storeAccount(const StoredAccount& account);
    // An online account on the backend with its userData object, signed in: the session token.
    std::string registerOnBackend(const StoredAccount& account);

    // Alerts on screen by title or text; answering one runs a frame so its listener has run.
    int alertsTitled(const std::string& title) const;
    bool hasMessage(const std::string& message) const;
    bool answer(const std::string& title, int button);

    std::optional<std::string> row(const std::string& email, int id) const;
    std::string documents() const;
    std::string scene() const;
    // Advances until `ms` after start-up ran.
    void advanceTo(double ms);

    std::unique_ptr<engine::testing::Harness> h;
    Settings settings;
    std::unique_ptr<backend::Server> server;
    double t0 = 0;
};

}  // namespace qv::shelltest
