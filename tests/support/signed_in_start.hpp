// The shell fixture with an online account: registered on the loopback backend, signed in at start-up into
// the menu, and its user record read back from the backend with its session token.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/nubix/mod_nubix.hpp"
#include "tests/app_shell/shell_fixture.hpp"

namespace testsupport {

class SignedInTest : public qv::shelltest::ShellTest {
  protected:
    // A backend on loopback, `account` registered on it as online and stored with its session token, then the
    // game's start-up signed in into the menu with the backend's answers in. Scenes are registered before.
    void startSignedIn(StoredAccount account) {
        startBackend();
        account.online = true;
        sessionToken = registerOnBackend(account);
        account.sessionToken = sessionToken;
        storeAccount(account);
        startGame();
        ASSERT_TRUE(waitForBackend());
        advanceTo(1200);
        ASSERT_TRUE(waitReal([&] {
            h->frames(1);
            return scene() == "menu" || scene() == "login";
        }));
        ASSERT_EQ(scene(), "menu");
        h->advance(600);
        ASSERT_TRUE(waitForBackend());
    }

    // The account's user record on the backend (getMe with the session token) into `me`.
    void readBackendUser(qv::NubixResponse& me) {
        qv::ModNubix client;
        client.init({server->baseUrl(), settings.apiKey2});
        client.setSessionToken(sessionToken);
        bool done = false;
        client.getMe([&](const qv::NubixResponse& r, const engine::net::HttpEvent&) {
            me = r;
            done = true;
        });
        ASSERT_TRUE(waitReal([&] { return done; }));
    }

    std::string sessionToken;
};

}  // namespace testsupport
