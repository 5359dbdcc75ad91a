// The menu on the shell's fixture: the real menu scene, real save files, a backend on loopback and remote
// players (their own clients) that make challenges and requests as their games would.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/nubix/mod_nubix.hpp"
#include "menu/menu_scene.hpp"
#include "tests/app_shell/shell_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace qv::menutest {

class MenuTest : public shelltest::ShellTest {
  protected:
    MenuTest();

    // Another player's game: a signed-in client of its own.
    struct Remote {
        std::shared_ptr<ModNubix> client;
        std::string userId, dataId, name, email;
    };
    // Registers the account with its user record and userData (name, e-mail, rank) and signs it in.
    Remote remote(const std::string& email, const std::string& name, int rank = 5,
                  const std::string& password = "pw-r");
    // Runs one client call to its answer.
    NubixResponse call(const std::function<void(NubixCallback)>& start);

    // The device signs in online as this account and reaches the menu; `remote` gives its ids.
    Remote signInOnline(const std::string& email, const std::string& name);
    // A local (offline) account reaches the menu.
    void enterMenuLocal();

    // Wall-time answers and virtual frames until `done` (false after 20 s of wall time).
    bool pump(const std::function<bool()>& done, int maxFrames = 6000);
    // Answers in, then `ms` of virtual time.
    void settle(double ms = 100);
    // Leaves the menu for `game` and comes back, so create runs again.
    void reenterMenu();
    menu::MenuScene* menu() const;

    // A challenge from `creator` to `friendId`, its package uploaded as the results scene does it.
    Json packageFor(const std::string& host, int level, const std::string& style, double time);
    Json makeChallenge(Remote& creator, const std::string& friendId, const std::string& friendName,
                       const Json& package, double creatorTime, double friendTime = 0);

    testsupport::TempDir archives{"quorvex-menu-archives"};
};

}  // namespace qv::menutest
