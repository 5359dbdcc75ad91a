// The shell fixture with the settings scenes registered, and shortcuts into them.
#pragma once

#include <string>

#include "engine/display/text.hpp"
#include "tests/support/signed_in_start.hpp"

namespace qv::settingstest {

class SettingsTest : public testsupport::SignedInTest {
  protected:
    // A stored local account started offline into the menu.
    void startOffline(const StoredAccount& account = {});
    // An online account on the backend, signed in at start-up into the menu.
    void startOnline(const StoredAccount& account = {});
    // From wherever the game is, into `name` (fade 0), then `settleMs` of time.
    void enter(const std::string& name, double settleMs = 100);
    // Taps an object by name and runs a frame.
    bool tapOn(const std::string& name);
    // The text of the front-most text object of that name ("" when none).
    std::string textOf(const std::string& name) const;
    // The account's user record on the backend, read with its session token.
    Json backendUser();
};

}  // namespace qv::settingstest
