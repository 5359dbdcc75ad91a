// The Challenges popup and its actions between two online accounts on the local backend.
#include <gtest/gtest.h>

#include "app/save/online.hpp"
#include "app/shell/overlays.hpp"
#include "engine/display/text.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/files.hpp"
#include "engine/store/paths.hpp"
#include "levels/level_library.hpp"
#include "menu/menu.hpp"
#include "tests/menu/menu_fixture.hpp"

namespace qv::menutest {
namespace {

namespace n = menu::names;

// Plants challenge records on the backend, taps through the menu's own popup and then checks the
// drawn texts, globals() and the backend's records. ann is a separate client that plays the other
// party, while bob is signed in on the device, so the menu shows his view of a challenge. SetUp
// signs both in before the first tap. openReceived() has to come before accept(), which taps a row
// of the list that is then showing. Failures are staged by spoiling a package or record, by
// stopping the server or by setting localPlayHard.
class MenuChallenges : public MenuTest {
  protected:
    void SetUp() override {
        ann = remote("ann@example.com", "Sam");
        bob = signInOnline("bob@example.com", "Sam");       // the device; the same name on purpose
        globals().collectTable.firstTimeChallenges = true;  // the tutorial has been seen
    }
    // Works with the popup closed or already open. Tapping the tab also brings in a challenge made
    // since the popup opened, which the first test relies on. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    void openReceived() {
        if (!h->find(n::kChallengesPopup)) {
            ASSERT_TRUE(h->tap(n::kChallenges));
        }
        ASSERT_TRUE(h->find(n::kChallengesPopup)) << h->dump();
        ASSERT_TRUE(h->tap(n::kReceivedTab));
        settle(50);
    }
    void tab(const char* name) {
        ASSERT_TRUE(h->tap(name));
        settle(50);
    }
    std::string textOf(const char* name) {
        auto* t = dynamic_cast<engine::Text*>(h->find(name));
        // An object that is absent or is not a text gives a marker, so the comparison fails with a
        // readable message instead of a crash.
        return t ? t->text() : "<none>";
    }
    // Asks through ann's client, so the answer does not depend on the device's session. A failed
    // call of whatever kind reads as absent, so a false result means "deleted" only while the
    // server runs.
    bool backendHas(const std::string& id) {
        auto r = call([&](auto cb) { ann.client->getObject("Challenges", id, cb); });
        return !r.failed();
    }
    bool tempHoldsPackages() {
        auto files = engine::store::listDirectory(engine::store::directory(engine::store::Dir::Temporary));
        // A folder that cannot be listed counts as holding no packages.
        if (!files) return false;
        for (const auto& f : files.value())
            if (f.ends_with(".zip") || f.ends_with(".txt")) return true;
        return false;
    }
    // The tests that call this have one challenge in the list, and it sits in row 2. The detail
    // popup must open first because the Accept button is part of it.
    void accept() {
        ASSERT_TRUE(h->tap("challengeRow2")) << h->dump();
        ASSERT_TRUE(h->find(n::kDetailPopup));
        ASSERT_TRUE(h->tap(n::kAccept));
    }
    Remote ann, bob;
};

TEST_F(MenuChallenges, ListsEmptyRowsAndTheDetailBeforeAndAfterTheFriendsRace) {
    ASSERT_TRUE(h->tap(n::kChallenges));
    EXPECT_TRUE(h->showsText(" No Received challenges. "));
    tab(n::kSentTab);
    EXPECT_TRUE(h->showsText(" No Sent challenges. "));
    tab(n::kCompleteTab);
    EXPECT_TRUE(h->showsText(" No Completed challenges. "));

    // Made while the popup is open on another tab, so the row can appear only if the Received tab
    // loads its list again.
    Json c = makeChallenge(ann, bob.userId, "Sam", packageFor(ann.userId, 5, "Normal", 42.5), 42.5);
    openReceived();
    EXPECT_TRUE(h->showsText(" Created  By  Sam"));
    EXPECT_TRUE(h->showsText(" Waiting  on  Sam"));
    EXPECT_TRUE(h->showsText(" This challenge was created 2 minutes ago"));
    EXPECT_EQ(textOf(n::kBlueText), "1");
    ASSERT_TRUE(h->tap("challengeRow2"));
    EXPECT_EQ(textOf("detailFriendTime"), "-");
    EXPECT_EQ(textOf("detailCreatorTime"), "-");  // the challenger's time stays hidden before the race
    EXPECT_TRUE(h->find(n::kAccept));
    EXPECT_TRUE(h->find(n::kDecline));
    ASSERT_TRUE(h->tap(n::kCloseDetail));

    // Bob raced: the challenge is complete on both sides and both times show, told apart by account.
    call([&](auto cb) {
        // Written through the device's own client, since bob is the friend in this challenge. The
        // popup learns of the change when the Complete tab is tapped.
        nubix.updateObject("Challenges", c["objectId"], {{"friendTime", 50.25}, {"status", "complete"}}, cb);
    });
    tab(n::kCompleteTab);
    EXPECT_TRUE(h->showsText(" Challenge Complete"));
    EXPECT_TRUE(h->find((std::string(n::kRowAction) + "2").c_str()));
    ASSERT_TRUE(h->tap("challengeRow2"));
    EXPECT_EQ(textOf("detailFriendTime"), "50.25");
    // Times are drawn with two decimals, so the stored 42.5 reads 42.50.
    EXPECT_EQ(textOf("detailCreatorTime"), "42.50");
    // A complete challenge can be looked at but not raced again.
    EXPECT_FALSE(h->find(n::kAccept));
}

// One record serves both passes: accepting and racing do not use the challenge up, so the second
// pass finds it in the list again and takes the other gravity.
TEST_F(MenuChallenges, AcceptOfAMirrorChallengeOnLevel13AsksTheChoiceAndRaces) {
    globals().collectTable.gotAllFirst = true;
    globals().collectTable.choiceChecked = true;
    makeChallenge(ann, bob.userId, "Sam", packageFor(ann.userId, 13, "Mirror", 42.5), 42.5);
    for (bool zero : {false, true}) {
        SCOPED_TRACE(zero ? "Zero" : "Normal");
        openReceived();
        accept();
        // The choice comes only after the package has been fetched, so it is awaited rather than
        // expected straight after the tap.
        ASSERT_TRUE(pump([&] { return h->find(n::kChoicePopup) != nullptr; })) << h->dump();
        settle(200);  // the loading overlay has faded
        ASSERT_TRUE(h->tap(zero ? n::kChoiceZero : n::kChoiceNormal));
        EXPECT_EQ(LevelLibrary::shared().chosenGravity(13), zero ? "zero" : "norm");
        // Normal gravity sets playingOpp and zero gravity clears it. The second pass would catch a
        // value left over from the first.
        EXPECT_EQ(globals().playingOpp, !zero);
        ASSERT_TRUE(pump([&] { return scene() == "game"; }));
        EXPECT_TRUE(globals().mirrorLevel);
        EXPECT_FALSE(globals().invertLevel);
        EXPECT_FALSE(globals().rotationLevel);
        EXPECT_TRUE(globals().challengeRace);
        EXPECT_EQ(globals().currentLevel, 13);
        // The challenger's 42.5 becomes the time to beat, in bossTime as well as in challengeData.
        EXPECT_EQ(globals().bossTime, 42.5);
        EXPECT_EQ(globals().challengeData.challengeTime, 42.5);
        EXPECT_EQ(globals().challengeData.challengeTable, 1);
        EXPECT_EQ(globals().challengeData.friendsGhostTable.size(), 5u);
        EXPECT_EQ(globals().ghostCarSelection, 2);
        // The downloaded archive and its text must be gone by the time the race scene is up.
        EXPECT_FALSE(tempHoldsPackages());
        // Returns to a settled menu so that the second pass starts from the same place as the
        // first.
        engine::composer::gotoScene("menu");
        h->frames(2);
        settle(600);
    }
}

TEST_F(MenuChallenges, AGonePackageIsReportedExpiredAndTheChallengeRemoved) {
    Json c = makeChallenge(ann, bob.userId, "Sam", packageFor(ann.userId, 5, "Normal", 42.5), 42.5);
    call([&](auto cb) {
        // Only the file name is wrong here. The link keeps the configured download address,
        // because a link to another host is answered with "Challenge Unavailable" and leaves the
        // record in place.
        ann.client->updateObject(
            "Challenges", c["objectId"],
            {{"downloadLink", settings.downloadAddress + "0123456789abcdef0123456789abcdef_gone.zip"}}, cb);
    });
    // Sets the counter to 3 and remembers it, so one removal must leave 2.
    const int before = globals().numChallenges = 3;
    openReceived();
    accept();
    ASSERT_TRUE(pump([&] { return h->find(n::kExpiredPopup) != nullptr; }));
    EXPECT_TRUE(h->showsText("Challenge Expired"));
    EXPECT_EQ(globals().numChallenges, before - 1);
    EXPECT_FALSE(backendHas(c["objectId"]));
    ASSERT_TRUE(h->tap(n::kExpiredOk));
    settle(600);
    // The list behind the notice has been refreshed without another tap on the tab.
    EXPECT_TRUE(h->showsText(" No Received challenges. "));
    EXPECT_FALSE(menu()->menuBusy);
}

// A lost connection does not show that the package is gone. Unlike the expired case, the challenge
// therefore stays in the list and can be tried again.
TEST_F(MenuChallenges, ABackendGoneMidAcceptLeavesTheChallengeOpen) {
    Json c = makeChallenge(ann, bob.userId, "Sam", packageFor(ann.userId, 5, "Normal", 42.5), 42.5);
    openReceived();
    ASSERT_TRUE(h->tap("challengeRow2"));
    // Stopped after the list and the detail are up, so what fails is the accept itself. This is
    // why the taps are written out here instead of calling accept().
    server->stop();
    ASSERT_TRUE(h->tap(n::kAccept));
    ASSERT_TRUE(pump([&] { return alertsTitled("Challenge Unavailable") == 1; }));
    settle(200);
    EXPECT_FALSE(h->isShown(shell::kOverlayPictureName));
    EXPECT_FALSE(menu()->menuBusy);
    EXPECT_EQ(scene(), "menu");
    EXPECT_EQ(globals().receivedChallenges.size(), 1u);
    EXPECT_FALSE(tempHoldsPackages());
}

// Each case must end in the same alert, with no race started, no files left behind and the record
// still on the backend.
TEST_F(MenuChallenges, BadPackagesAreUnavailableAndLeaveNoFiles) {
    const struct {
        const char* name;
        // The package is spoiled before it is uploaded. What is written to the record is collected
        // and applied to the stored challenge afterwards.
        std::function<void(Json& package, Json& record)> spoil;
    } cases[] = {
        {"level 19", [](Json& p, Json&) { p["Level"] = 19; }},
        {"archive named ../save.db3", [](Json&, Json& r) { r["fileName"] = "../save.db3"; }},
        {"foreign host", [](Json& p, Json&) { p["Host"] = "someoneElse"; }},
        {"unequal ghost lists", [](Json& p, Json&) { p["ghostTable2"] = "[{\"r\":1}]"; }},
        {"time not a number", [](Json& p, Json&) { p["TimeComplete"] = "NaN"; }},
        {"link to another host",
         [](Json&, Json& r) { r["downloadLink"] = "http://198.51.100.7/files/x.zip"; }},
        {"nested 2,000,000 deep", [](Json& p, Json&) { p["hostName"] = "<<nested>>"; }},
        {"ghost list text nested deep",
         [](Json& p, Json&) { p["ghostTable"] = std::string(100000, '[') + std::string(100000, ']'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json package = packageFor(ann.userId, 5, "Normal", 42.5);
        // Stays null unless the case writes to it. For "foreign host" the loop below then has
        // nothing to copy and no update is sent, while the link case yields one changed field,
        // downloadLink.
        Json dummy;
        c.spoil(package, dummy);
        Json record = makeChallenge(ann, bob.userId, "Sam", package, 42.5);
        Json changes = Json::object();
        for (const auto& [k, v] : dummy.items()) changes[k] = v;
        if (!changes.empty())
            call([&](auto cb) { ann.client->updateObject("Challenges", record["objectId"], changes, cb); });
        openReceived();
        accept();
        ASSERT_TRUE(pump([&] { return alertsTitled("Challenge Unavailable") == 1; })) << h->dump();
        // The alert has to be answered before the next pass, which again waits for a count of
        // exactly one.
        ASSERT_TRUE(answer("Challenge Unavailable", 1));
        settle(100);
        EXPECT_FALSE(globals().challengeRace);
        EXPECT_FALSE(tempHoldsPackages());
        // An unusable package is not treated as an expired one, so the challenge is kept.
        EXPECT_TRUE(backendHas(record["objectId"]));
        EXPECT_FALSE(menu()->menuBusy);
        // Removed so that the next case's record is the one in row 2.
        call([&](auto cb) { ann.client->deleteObject("Challenges", record["objectId"], cb); });
        // A detail popup left open is closed so that the next pass can work on the list.
        if (h->find(n::kDetailPopup)) {
            ASSERT_TRUE(h->tap(n::kCloseDetail));
        }
    }
}

TEST_F(MenuChallenges, DeclineRemovesItForBothAndOfflineKeepsTheList) {
    Json c = makeChallenge(ann, bob.userId, "Sam", packageFor(ann.userId, 5, "Normal", 42.5), 42.5);
    globals().numChallenges = 4;
    openReceived();
    // Makes the menu act as offline while the server keeps running, so backendHas() can still tell
    // whether anything was deleted.
    globals().localPlayHard = true;
    // A tab offline keeps what is shown and says why.
    ASSERT_TRUE(h->tap(n::kReceivedTab));
    EXPECT_TRUE(h->showsText("Server Connection Required"));
    EXPECT_TRUE(h->find("challengeRow2"));
    ASSERT_TRUE(h->tap(n::kOkay));
    ASSERT_TRUE(h->tap("challengeRow2"));
    ASSERT_TRUE(h->tap(n::kDecline));
    EXPECT_TRUE(h->showsText("Server Connection Required"));
    EXPECT_TRUE(backendHas(c["objectId"]));
    // Closing the notice leaves the detail open, so Decline can be tapped again below without
    // choosing the row anew.
    ASSERT_TRUE(h->tap(n::kOkay));
    globals().localPlayHard = false;
    ASSERT_TRUE(h->tap(n::kDecline));
    settle(700);
    EXPECT_FALSE(backendHas(c["objectId"]));
    // The refused offline attempt took nothing off the counter: 4 less one real decline is 3.
    EXPECT_EQ(globals().numChallenges, 3);
    EXPECT_TRUE(h->showsText(" No Received challenges. ")) << h->dump();
}

TEST_F(MenuChallenges, CancelAndDeleteFromTheCreatorsSide) {
    // Bob's device creates the challenges, as its results scene would; Ann is the friend.
    Json sent = makeChallenge(bob, ann.userId, "Sam", packageFor(bob.userId, 5, "Normal", 30), 30);
    // The extra last argument makes this record one that is listed under Complete instead of Sent.
    Json done = makeChallenge(bob, ann.userId, "Sam", packageFor(bob.userId, 6, "Invert", 31), 31, 33);
    globals().numChallenges = 2;
    ASSERT_TRUE(h->tap(n::kChallenges));
    tab(n::kSentTab);
    EXPECT_TRUE(h->showsText(" Waiting  on  Sam"));
    // The row's action button deletes at once, with no question in between.
    ASSERT_TRUE(h->tap((std::string(n::kRowAction) + "2").c_str()));
    settle(100);
    EXPECT_FALSE(backendHas(sent["objectId"]));
    EXPECT_TRUE(h->showsText(" No Sent challenges. "));
    tab(n::kCompleteTab);
    ASSERT_TRUE(h->tap((std::string(n::kRowAction) + "2").c_str()));
    settle(100);
    EXPECT_FALSE(backendHas(done["objectId"]));
    EXPECT_TRUE(h->showsText(" No Completed challenges. "));
    // Each of the two removals took one off the counter, from 2 to 0.
    EXPECT_EQ(globals().numChallenges, 0);
    // Ann's side no longer finds either.
    auto left = call([&](auto cb) {
        ann.client->getObjects("Challenges", {{{"friendObjId", ann.userId}}, "", 0}, cb);
    });
    EXPECT_TRUE(left.result.empty());
}

TEST_F(MenuChallenges, AcceptGivesUpWaitingForARivalArchiveThatNeverUnpacks) {
    // Has to be written before the menu is entered again, because the damaged archive is met on
    // entry and raises the first "Race Data" alert.
    ASSERT_TRUE(engine::store::writeFileAtomic(archives / "ais.zip", "damaged"));
    reenterMenu();
    ASSERT_TRUE(pump([&] { return alertsTitled("Race Data") == 1; }));
    // Answered here so that the wait below counts only the alert raised by the accept.
    ASSERT_TRUE(answer("Race Data", 1));
    makeChallenge(ann, bob.userId, "Sam", packageFor(ann.userId, 9, "Normal", 42.5), 42.5);
    openReceived();
    accept();
    const double asked = h->now();
    ASSERT_TRUE(pump([&] { return alertsTitled("Race Data") == 1; }, 4000));
    // The accept must wait out the full limit before it gives up, not fail at the first look.
    EXPECT_GE(h->now() - asked, menu::kUnzipWaitLimitMs);
    settle(200);
    EXPECT_EQ(scene(), "menu");
    EXPECT_FALSE(h->isShown(shell::kOverlayPictureName));
    EXPECT_FALSE(menu()->menuBusy);
    EXPECT_FALSE(globals().challengeRace);
    // Giving up costs nothing: the challenge is still listed and can be accepted later.
    EXPECT_EQ(globals().receivedChallenges.size(), 1u);
}

// Here bob is the friend and not the creator, so this covers the other party's right to delete a
// finished challenge.
TEST_F(MenuChallenges, TheFriendDeletesACompleteChallengeForBoth) {
    Json done = makeChallenge(ann, bob.userId, "Sam", packageFor(ann.userId, 7, "Rotation", 31), 31, 29);
    ASSERT_TRUE(h->tap(n::kChallenges));
    tab(n::kCompleteTab);
    EXPECT_TRUE(h->showsText("Rotation Race"));
    ASSERT_TRUE(h->tap((std::string(n::kRowAction) + "2").c_str()));
    settle(100);
    EXPECT_FALSE(backendHas(done["objectId"]));
    EXPECT_TRUE(h->showsText(" No Completed challenges. "));
}

TEST_F(MenuChallenges, OfflineTheButtonShowsServerConnectionRequired) {
    globals().localPlayHard = true;
    ASSERT_TRUE(h->tap(n::kChallenges));
    EXPECT_TRUE(h->showsText("Server Connection Required"));
    EXPECT_FALSE(h->find(n::kChallengesPopup));
    ASSERT_TRUE(h->tap(n::kOkay));
    EXPECT_FALSE(menu()->menuBusy);
    // A successful tap on another button shows that the closed notice no longer holds the menu.
    EXPECT_TRUE(h->tap(n::kRecords));
}

}  // namespace
}  // namespace qv::menutest
