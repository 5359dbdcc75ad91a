// The menu's opening: archives, the owed usage count, the counter, the logo's hidden taps and the buttons.
#include <gtest/gtest.h>

#include <atomic>

#include "app/save/online.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/files.hpp"
#include "engine/store/paths.hpp"
#include "engine/store/zip.hpp"
#include "menu/menu.hpp"
#include "tests/engine_io/loopback_server.hpp"
#include "tests/menu/menu_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace qv::menutest {
namespace {

namespace n = menu::names;

// Creates the real menu scene and checks what its creation leaves in the globals, on the screen,
// on the backend and in the saved account row. Creation happens inside enterMenuLocal, so an
// archive, a log capture or a scene registration has to be in place before that call. Tests that
// need a second creation change a global or a file and then call reenterMenu, which runs it again
// on the new state. Because row 5 of the account is read back as text, those checks look for a
// piece of JSON and not for a parsed field.
class MenuOpening : public MenuTest {
  protected:
    // The entry is named relative to src, so it unpacks to the same path, ais/1/normalRed/1.txt,
    // under documents(). The zip goes into the fixture's archives folder, where it outlives src.
    void shipRivalArchive() {
        testsupport::TempDir src{"quorvex-ais"};
        ASSERT_TRUE(engine::store::makeDirectories(src / "ais/1/normalRed"));
        ASSERT_TRUE(engine::store::writeFileAtomic(src / "ais/1/normalRed/1.txt", R"({"TimeComplete": 40})"));
        ASSERT_TRUE(engine::store::zipFiles({archives / "ais.zip", src.path(), {"ais/1/normalRed/1.txt"}}));
    }
    // Reads the counter with the fixture's own client, apart from the menu's logic. A record
    // without `trial` gives -1, which cannot be mistaken for a real count of 0.
    int owedCount() {
        auto r = call([&](auto cb) { nubix.getObject("customerCount", "custCount1", cb); });
        return r.result.value("trial", -1);
    }
};

TEST_F(MenuOpening, FirstCreationUnpacksTheRivalArchiveAndASecondNone) {
    shipRivalArchive();
    enterMenuLocal();
    EXPECT_TRUE(globals().filesUnzipped);
    EXPECT_EQ(globals().collectTable.numZips, 1);
    EXPECT_TRUE(engine::store::fileExists(documents() + "/ais/1/normalRed/1.txt"));
    // With the archive gone there is nothing left to unpack, so numZips going from 1 to 0 without
    // an alert shows that the second creation did not look for it as work still to do.
    std::filesystem::remove(archives / "ais.zip");
    reenterMenu();
    EXPECT_EQ(globals().collectTable.numZips, 0);
    EXPECT_TRUE(engine::native::openAlerts().empty());
}

// Every start-up clears filesUnzipped; the rivals' folder then shows by its stamp that this archive is
// unpacked already, and nothing is written again.
TEST_F(MenuOpening, ALaterStartFindsTheRivalsInPlaceAndUnpacksNothing) {
    shipRivalArchive();
    enterMenuLocal();
    ASSERT_TRUE(globals().filesUnzipped);
    const std::string run = documents() + "/ais/1/normalRed/1.txt";
    // Marks the unpacked file with text that the archive does not hold. Unpacking again would put
    // the JSON back and the marker would be lost.
    ASSERT_TRUE(engine::store::writeFileAtomic(run, "left as it is"));
    globals().filesUnzipped = false;
    reenterMenu();
    EXPECT_TRUE(globals().filesUnzipped);
    EXPECT_EQ(engine::store::readFile(run).value(), "left as it is") << "the archive was not unpacked again";
    EXPECT_TRUE(engine::native::openAlerts().empty());
}

TEST_F(MenuOpening, ADamagedArchiveIsTriedThreeTimesThenThePlayerIsTold) {
    // The file starts with a zip's signature but holds no entries, so creation finds an archive
    // and fails on its content. That is a different path from a missing file.
    ASSERT_TRUE(engine::store::writeFileAtomic(archives / "ais.zip", "PK\x03\x04 not really a zip"));
    // The capture has to exist before the menu is entered, because the three attempts are logged
    // during that call.
    testsupport::LogCapture log;
    enterMenuLocal();
    EXPECT_FALSE(globals().filesUnzipped);
    EXPECT_EQ(log.count("unpacking ais.zip failed"), 3);
    EXPECT_EQ(alertsTitled("Race Data"), 1);
    EXPECT_TRUE(globals().filesUnzipFailed);  // launches stop waiting for the rivals
    ASSERT_TRUE(answer("Race Data", 1));
    // The next creation tries again, and a mended archive is then unpacked.
    std::filesystem::remove(archives / "ais.zip");
    shipRivalArchive();
    reenterMenu();
    EXPECT_TRUE(globals().filesUnzipped);
    EXPECT_FALSE(globals().filesUnzipFailed);
}

TEST_F(MenuOpening, AMissingArchiveLeavesTheMenuUsable) {
    testsupport::LogCapture log;
    enterMenuLocal();
    // A missing archive is logged once and raises no alert, where a damaged one is tried three
    // times and reported. Both end with filesUnzipFailed set.
    EXPECT_EQ(log.count("ais.zip is not there to unpack"), 1);
    EXPECT_FALSE(globals().filesUnzipped);
    EXPECT_EQ(alertsTitled("Race Data"), 0);
    EXPECT_TRUE(globals().filesUnzipFailed);  // a launch stops waiting: rivals are left out
    EXPECT_TRUE(h->isShown(n::kPlay));
}

TEST_F(MenuOpening, OwedUsageCountIsRetriedAtCreation) {
    enterMenuLocal();
    ASSERT_EQ(globals().internetAvailable, 1);
    // The backend's count is compared with this starting value, so the test does not depend on
    // what entering the menu already did to it.
    const int before = owedCount();
    // The debt is cleared only when the backend is reachable and the record can be fetched. Being
    // offline or asking for an unknown record must leave the flag set and the count as it was.
    const struct {
        const char* name;
        int internet;
        std::string objectId;
        bool owedAfter;
        int added;
    } cases[] = {
        {"offline", 0, "custCount1", true, 0},
        {"fetch error", 1, "noSuchCount", true, 0},
        {"success", 1, "custCount1", false, 1},
    };
    // Running total over the cases: it stays 0, 0 and then becomes 1, so the expected count is
    // before, before and before + 1.
    int added = 0;
    for (const auto& c : cases) {
        // These three values are what the next creation acts on, so they are set before
        // reenterMenu. The flag is set again in each round so that a case does not rely on how the
        // one before it ended.
        globals().collectTable.gotNumberOffline = true;
        globals().internetAvailable = c.internet;
        appSettings().customerCountObjectId = c.objectId;
        reenterMenu();
        settle(100);
        added += c.added;
        EXPECT_EQ(globals().collectTable.gotNumberOffline.value_or(false), c.owedAfter) << c.name;
        // owedCount asks for custCount1 by name, so in the "fetch error" case it still looks at
        // the real record and would show a stray write.
        EXPECT_EQ(owedCount(), before + added) << c.name;
        // The owed flag reaches the account file either way.
        EXPECT_NE(row(StoredAccount{}.email, 5)
                      ->find(c.owedAfter ? "\"gotNumberOffline\":true" : "\"gotNumberOffline\":false"),
                  std::string::npos)
            << c.name;
    }
}

TEST_F(MenuOpening, AUsageRecordWithoutItsCountLeavesTheCountOwed) {
    enterMenuLocal();
    // A backend whose record has no `trial` (the real one always keeps it): it answers the fetch and
    // counts any write.
    iotest::LoopbackServer stub;
    // The handlers run while the test carries on, so the counters are atomic.
    std::atomic<int> reads = 0, writes = 0;
    stub.http().Get("/1/objects/customerCount/custCount1",
                    [&](const httplib::Request&, httplib::Response& res) {
                        ++reads;
                        res.set_content(R"({"objectId":"custCount1","updatedAt":"2026-01-01T00:00:00.000Z"})",
                                        "application/json");
                    });
    // The pattern matches any path, so a PUT sent to some other object would be counted as well.
    stub.http().Put(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++writes;
        res.set_content("{}", "application/json");
    });
    stub.start();
    // The client is moved to the stub only after the menu was entered, so the first creation still
    // talked to the fixture's backend and the stub sees the second one alone.
    nubix.init({stub.url(""), "shell-test-key"});
    globals().collectTable.gotNumberOffline = true;
    globals().internetAvailable = 1;
    appSettings().customerCountObjectId = "custCount1";
    reenterMenu();
    settle(100);
    EXPECT_TRUE(globals().collectTable.gotNumberOffline.value_or(false));
    // One read proves that the fetch was made. Without this check, zero writes could also mean
    // that creation never tried.
    EXPECT_EQ(reads.load(), 1);
    EXPECT_EQ(writes.load(), 0);  // no count is made up in its place
    EXPECT_NE(row(StoredAccount{}.email, 5)->find("\"gotNumberOffline\":true"), std::string::npos);
    // The stub ends with this test, so the client goes back to the fixture's server. The checks
    // above are EXPECTs, so a failed one does not skip this line.
    nubix.init({server->baseUrl(), "shell-test-key"});
}

TEST_F(MenuOpening, AddCurrencyShowsTheWholeBalanceAndSaves) {
    enterMenuLocal();
    auto* m = menu();
    ASSERT_NE(m, nullptr);
    const long long start = globals().CURRENCY;
    // A credit of 0 leaves the balance alone but still has to show it. The expected text starts
    // with a space, which is part of what the menu draws.
    m->addCurrency(0);
    h->frames(3);
    EXPECT_EQ(globals().CURRENCY, start);
    EXPECT_TRUE(h->showsText(" " + std::to_string(start)));
    // Two credits whose steps overlap end on the whole balance, not on one of them.
    m->addCurrency(500);
    // No frame runs between the two calls, so the second credit starts while the first is still
    // being counted up. The result must be start + 750.
    m->addCurrency(250);
    h->frames(3);
    EXPECT_EQ(globals().CURRENCY, start + 750);
    EXPECT_TRUE(h->showsText(" " + std::to_string(start + 750))) << h->dump();
    EXPECT_NE(row(StoredAccount{}.email, 5)->find("\"CURRENCY\":" + std::to_string(start + 750)),
              std::string::npos);
}

TEST_F(MenuOpening, HiddenLogoSequencesBringTheBallAndTheMusicButtons) {
    enterMenuLocal();
    EXPECT_FALSE(h->find(n::kBallButton));
    EXPECT_FALSE(h->find(n::kMusicButton));
    auto tapPiece = [&](int piece) { ASSERT_TRUE(h->tap(n::kLogoPiece + std::to_string(piece))); };
    // A wrong tap midway starts the sequence over.
    for (int p : {1, 3, 2, 1}) tapPiece(p);
    // The try above broke off at its fourth tap, a 1 where a 4 was due. From there the eight taps
    // in the right order must be enough.
    for (int p : {1, 3, 2, 4, 4, 2, 3, 1}) tapPiece(p);
    EXPECT_TRUE(h->find(n::kBallButton));
    EXPECT_TRUE(globals().tempQuorBall);
    EXPECT_TRUE(globals().collectTable.quorBallFound.value_or(false));
    for (int p : {4, 4, 3, 3, 1, 2, 1}) tapPiece(p);
    EXPECT_TRUE(h->find(n::kMusicButton));
    EXPECT_TRUE(globals().tempMusic);
    // The run keeps them; a new creation shows them again.
    reenterMenu();
    EXPECT_TRUE(h->find(n::kBallButton));
    EXPECT_TRUE(h->find(n::kMusicButton));
}

TEST_F(MenuOpening, UnlockedBallIsNotFollowedByTheSequence) {
    enterMenuLocal();
    // The unlock is set before the second creation, which then shows the ball button without any
    // taps. The full sequence afterwards must leave tempQuorBall false.
    globals().collectTable.quorBallUnlocked = true;
    reenterMenu();
    EXPECT_TRUE(h->find(n::kBallButton));
    for (int p : {1, 3, 2, 4, 4, 2, 3, 1}) ASSERT_TRUE(h->tap(n::kLogoPiece + std::to_string(p)));
    EXPECT_FALSE(globals().tempQuorBall);
}

TEST_F(MenuOpening, XtremeMarkOnlyAtRank19) {
    enterMenuLocal();
    // The ranks on both sides are tried because the mark belongs to 19 exactly: a test for "19 or
    // more" would pass at 18 and 19 but fail at 20.
    for (int rank : {18, 19, 20}) {
        globals().rank = rank;
        reenterMenu();
        EXPECT_EQ(h->find(n::kXtremeMark) != nullptr, rank == 19) << rank;
    }
}

TEST_F(MenuOpening, PlayGoesToTheStandInRaceWhileNoLevelSelectExists) {
    enterMenuLocal();
    // Guards the premise of the test: with a level select registered, Play would take the other
    // way.
    ASSERT_FALSE(engine::SceneManager::current().isRegistered("levelSelect"));
    // Buttons whose scenes are not registered (none of the settings scenes is linked here) leave the menu
    // free.
    ASSERT_FALSE(engine::SceneManager::current().isRegistered("gameSettings"));
    // Settings is tapped first on purpose. Had its missing scene left menuBusy set, the Play tap
    // below would be held up too.
    ASSERT_TRUE(h->tap(n::kSettings));
    EXPECT_FALSE(menu()->menuBusy);
    ASSERT_TRUE(h->tap(n::kPlay));
    h->advance(2000);
    EXPECT_EQ(scene(), "game");
    EXPECT_EQ(globals().currentLevel, 1);
}

TEST_F(MenuOpening, PlayGoesToTheLevelSelectOnceItIsRegistered) {
    // Registered before the menu is entered. An empty scene will do, since only the name that Play
    // chooses is checked.
    engine::SceneManager::current().registerScene("levelSelect",
                                                  [] { return std::make_unique<engine::Scene>(); });
    enterMenuLocal();
    ASSERT_TRUE(h->tap(n::kPlay));
    h->advance(700);
    EXPECT_EQ(scene(), "levelSelect");
}

TEST_F(MenuOpening, GotItSavesTheFirstVisitFlagAndWaitsForABusyMenu) {
    enterMenuLocal();
    auto* m = menu();
    // The flag is set in memory only. It reaches the account row through the save that Got It
    // makes, which the last line looks for.
    globals().collectTable.firstTimeRecords = true;
    m->showInfoPopup("Tutorial", "Text");
    EXPECT_DOUBLE_EQ(h->find(n::kMenuBackground)->width(), shell::shellState().W);  // the content's size
    EXPECT_DOUBLE_EQ(h->find(n::kMenuBackground)->height(), shell::shellState().H);
    // The title's top stands 0.46 of the box height (0.65 H) above the centre, inside the box.
    const auto& sh = shell::shellState();
    // With H at 320, for example, the box is 208 high and starts at 56, and the title's top is at
    // 160 - 95.68 = 64.32, just below the box's edge.
    EXPECT_NEAR(h->find(n::kInfoPopupTitle)->contentBounds().yMin, sh.H / 2 - 0.46 * 0.65 * sh.H, 0.5);
    // The tap on a busy menu still finds the button, so tap returns true, but the popup has to
    // stay until the menu is free again.
    m->menuBusy = true;
    ASSERT_TRUE(h->tap(n::kGotIt));
    EXPECT_TRUE(h->find(n::kInfoPopup));
    m->menuBusy = false;
    ASSERT_TRUE(h->tap(n::kGotIt));
    EXPECT_FALSE(h->find(n::kInfoPopup));
    EXPECT_NE(row(StoredAccount{}.email, 5)->find("\"firstTimeRecords\":true"), std::string::npos);
}

}  // namespace
}  // namespace qv::menutest
