// The shell fixture with what the account tests add: stored accounts whose device entries hold verifiers,
// the device list as a file holds it, typing into the forms and running until the game settles.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/state/collect_table.hpp"
#include "tests/app_shell/shell_fixture.hpp"

namespace qv::accountstest {

class AccountsTest : public shelltest::ShellTest {
  protected:
    // storeAccount, then the account's entry gets a verifier of its password (as a sign-in leaves it) in
    // both files; the device file keeps the entries stored before it.
    void storeWithVerifier(const StoredAccount& account);
    // The device list row 60 of a file, decoded (empty when missing or damaged).
    std::vector<PlayerEntry> deviceList(const std::string& fileEmail = "0") const;
    void writeDeviceList(const std::string& fileEmail, const std::vector<PlayerEntry>& list);

    // Start-up on a stored state with no automatic sign-in, until `login` shows its form.
    void startAtLogin();
    // Frames and network answers, interleaved, until `done` or `maxMs` of virtual time; then, unless
    // `settle` is off, until a scene change or an overlay's fade under way has finished.
    bool runUntil(const std::function<bool()>& done, double maxMs = 20000, bool settle = true);
    // Frames and network answers for `ms` of virtual time; `exactly`: not a frame more (no settling, which
    // can run past a timer the test means to stop short of).
    void run(double ms, bool exactly = false);
    void typeField(const std::string& field, const std::string& text);
    // Runs until an alert is up; its message, or nothing when none came.
    std::optional<std::string> alertMessage(double maxMs = 20000);
    // Answers the front alert with the button of that label.
    bool press(const std::string& buttonLabel);
    // Taps a control by name and runs until the frames after it.
    bool tapOn(const std::string& name);
    bool formShown() const;
    // The connection test's "Network Connection" alerts come whenever its answer does (no backend here):
    // the helpers above close them as they come.
    void dismissNetworkAlerts();

    std::vector<PlayerEntry> stored_;  // what the device file's list holds from storeWithVerifier
};

}  // namespace qv::accountstest
