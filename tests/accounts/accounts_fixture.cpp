// The accounts fixture.
#include "tests/accounts/accounts_fixture.hpp"

#include "accounts/accounts.hpp"
#include "app/nubix/mod_nubix.hpp"
#include "app/save/credential.hpp"
#include "app/shell/overlays.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/database.hpp"
#include "engine/store/json.hpp"
#include "engine/testing/ui_driver.hpp"
#include "tests/nubix/drain.hpp"

namespace qv::accountstest {
namespace ui = engine::testing::ui;

// Drives the game through its account screens for the tests: it prepares stored accounts, runs
// frames until a condition holds, and types, taps or answers alerts. Waiting goes through
// runUntil, which measures time by the harness clock and clears network alerts on the way, so they
// don't cover what a test wants to touch. The device lists sit as JSON in row 60 of each file's
// times table.
void AccountsTest::storeWithVerifier(const StoredAccount& a) {
    storeAccount(a);
    auto v = makePasswordVerifier(a.password, VerifierCost::Minimum);
    ASSERT_TRUE(v);
    PlayerEntry entry{a.email, v.value(), a.name, a.online ? "true" : "false", Json::object()};
    writeDeviceList(a.email, {entry});
    stored_.push_back(entry);
    // The account's own file lists it alone, while file "0" lists all accounts stored so far:
    // after a second call it holds two entries.
    writeDeviceList("0", stored_);
}

std::vector<PlayerEntry> AccountsTest::deviceList(const std::string& fileEmail) const {
    auto text = row(fileEmail, 60);
    if (!text) return {};
    auto json = engine::store::parseJson(*text);
    if (!json) return {};
    return listFromJson<PlayerEntry>(json.value()).value_or(std::vector<PlayerEntry>{});
}

void AccountsTest::writeDeviceList(const std::string& fileEmail, const std::vector<PlayerEntry>& list) {
    auto db = engine::store::Database::open(documents() + "/" + fileEmail + "-levelTimes.db3",
                                            engine::store::OpenMode::ReadWrite);
    ASSERT_TRUE(db);
    // An UPDATE changes nothing, and reports no error, when row 60 is absent, so the file must
    // already have that row.
    ASSERT_TRUE(db.value().execute("UPDATE times SET fasttime = ?1 WHERE id = 60",
                                   {engine::store::dumpJson(listToJson(list))}));
}

void AccountsTest::startAtLogin() {
    startGame();
    ASSERT_TRUE(runUntil([&] { return scene() == "login" && formShown() && nubix.pendingCount() == 0; }));
    run(100);
    // Without a backend the start-up and the scene each say the game plays offline.
    dismissNetworkAlerts();
}

bool AccountsTest::runUntil(const std::function<bool()>& done, double maxMs, bool settle) {
    const double end = h->now() + maxMs;
    bool ok = nubixtest::drainUntil([&] {
        dismissNetworkAlerts();
        if (done()) return true;
        // Running out of time also ends the drain with true, so done() is asked again below to
        // tell success from a timeout.
        if (h->now() >= end) return true;
        engine::MainQueue::instance().drain();
        h->frames(1);
        return false;
    });
    if (!settle) return ok && done();
    // A scene change under way and an overlay fading out finish first: both keep touches away.
    const double changeEnd = h->now() + 2500;
    while (ok && done() && h->now() < changeEnd && engine::SceneManager::current().isChanging()) h->frames(1);
    const double fade = h->now() + 300;
    while (ok && done() && h->now() < fade && h->find(shell::kBackgroundBlur2Name)) h->frames(1);
    // Asked once more, as the condition may have stopped holding during the extra frames.
    return ok && done();
}

void AccountsTest::dismissNetworkAlerts() {
    // Answers four alerts at most, and stops at the first one with another title so that a test
    // can still see it.
    for (int i = 0; i < 4; ++i) {
        auto open = engine::native::openAlerts();
        if (open.empty() || open.front().title != "Network Connection") return;
        ui::answerAlert(*h, "Okay");
    }
}

void AccountsTest::run(double ms, bool exactly) {
    const double end = h->now() + ms;
    // The condition is the clock itself: run(100) at 5000 ends at 5100, and the limit of 5200
    // isn't reached. Unless `exactly` is set, settling may add more frames.
    runUntil([&] { return h->now() >= end; }, ms + 100, !exactly);
}

void AccountsTest::typeField(const std::string& field, const std::string& text) {
    dismissNetworkAlerts();
    ASSERT_TRUE(ui::typeInto(*h, field, text)) << field;
}

std::optional<std::string> AccountsTest::alertMessage(double maxMs) {
    if (!runUntil([] { return !engine::native::openAlerts().empty(); }, maxMs)) return std::nullopt;
    return engine::native::openAlerts().front().message;
}

bool AccountsTest::press(const std::string& buttonLabel) {
    // Network alerts go first, or the answer could land on one of them instead of the alert meant.
    dismissNetworkAlerts();
    return ui::answerAlert(*h, buttonLabel);
}

bool AccountsTest::tapOn(const std::string& name) {
    dismissNetworkAlerts();
    bool ok = h->tap(name);
    h->frames(1);
    return ok;
}

bool AccountsTest::formShown() const {
    return h->find(accounts::kEmailField) && h->find(accounts::kPasswordField);
}

}  // namespace qv::accountstest
