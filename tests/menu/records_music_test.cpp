// The Records popup and the music player.
#include <gtest/gtest.h>

#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "engine/audio/audio.hpp"
#include "engine/display/text.hpp"
#include "menu/menu.hpp"
#include "tests/menu/menu_fixture.hpp"

namespace qv::menutest {
namespace {

namespace n = menu::names;

// Opens the Records popup, the music player and the other menu popups by tapping, then reads back
// texts, colours, the selected song and the file on the music channel. The Records tests set up
// the backend and the friends list first, because the tap sends the query that fills the rows. The
// music tests unlock the player and enter the menu again, since its button is made at creation.
// The last test walks through the popups in turn and writes a picture of each one it opens.
class MenuRecords : public MenuTest {
  protected:
    std::string nameAt(int row) {
        auto* t = dynamic_cast<engine::Text*>(h->find("recordName" + std::to_string(row)));
        return t ? t->text() : "<none>";
    }
    // The drag starts on the name in row 3, so the popup must be open with at least one player in
    // it. A swipe to the left goes to the next level, and 500 ms lets the change finish before the
    // texts are read.
    void swipe(bool left) {
        engine::Vec2 c;
        ASSERT_TRUE(h->centreOf("recordName3", c));
        h->drag(c, {c.x + (left ? -120 : 120), c.y}, 6);
        h->advance(500);
    }
};

TEST_F(MenuRecords, FriendsAndThePlayerSortByTimeThenNameWithMissingPartsShownPlainly) {
    Remote bob = remote("bob@example.com", "Ann");  // the player's own name on purpose
    Json records = Json::array();
    // One entry for each of the 18 levels. Only level 1 has a real time; the 999 values stand for
    // no time.
    for (int i = 0; i < 18; ++i)
        records.push_back({{"a", i == 0 ? 30.0 : 999.111}, {"b", 999.222}, {"c", 999.333}, {"d", 999.444}});
    call([&](auto cb) {
        bob.client->updateObject("userData", bob.dataId,
                                 {{"records", records}, {"winLossRecord", "[3,0,1,4,0,2]"}}, cb);
    });
    signInOnline("ann@example.com", "Ann");
    globals().collectTable.firstTimeRecords = true;
    FriendEntry f;
    f.friendsObjectId = bob.userId;
    f.name = "Ann";
    globals().friendsList = {f};
    // Both players now have 30 on level 1 and both are called Ann, so neither time nor name tells
    // the rows apart.
    globals().records[0].a = 30;  // the same time: the names decide, then the order stays
    ASSERT_TRUE(h->tap(n::kRecords));
    settle(100);
    ASSERT_TRUE(h->find(n::kRecordsPopup)) << h->dump();
    EXPECT_FALSE(h->isShown(shell::kSpinnerName));
    EXPECT_TRUE(h->showsText("Level 1"));
    EXPECT_TRUE(h->showsText("30.00"));
    EXPECT_TRUE(h->showsText("0.00%"));  // no calcPercent
    // The stored list [3,0,1,4,0,2] is read in threes: 3 and 1 from indices 0 and 2, then 4 and 2
    // from indices 3 and 5.
    EXPECT_TRUE(h->showsText("3-1"));
    EXPECT_TRUE(h->showsText("4-2"));
    // The own row is found by the account: only it is red, though both read "Ann".
    int red = 0;
    for (int row : {3, 4}) {
        auto* t = dynamic_cast<engine::Text*>(h->find("recordName" + std::to_string(row)));
        ASSERT_NE(t, nullptr);
        // The comparison adds 1 for a red name and 0 otherwise. The sum must be 1: marking by name
        // would give 2.
        red += t->fill.color.r > 0.7 && t->fill.color.g < 0.1;
    }
    EXPECT_EQ(red, 1);
    // Going back from level 1 wraps round to 18. The two swipes to the left then lead over level 1
    // to level 2.
    swipe(false);
    EXPECT_TRUE(h->showsText("Level 18")) << h->dump();
    swipe(true);
    swipe(true);
    EXPECT_TRUE(h->showsText("Level 2"));
}

TEST_F(MenuRecords, AFailedQueryStillBuildsThePopupFromTheEarlierAnswer) {
    Remote bob = remote("bob@example.com", "Bob");
    signInOnline("ann@example.com", "Ann");
    globals().collectTable.firstTimeRecords = true;
    FriendEntry f;
    // The entry has no name on purpose. The "Bob" expected at the end can therefore only have come
    // from the first query's answer.
    f.friendsObjectId = bob.userId;
    globals().friendsList = {f};
    ASSERT_TRUE(h->tap(n::kRecords));
    settle(100);
    ASSERT_TRUE(h->tap(n::kCloseRecords));
    // Stopped between the two openings, so the first query has been answered and the second one
    // fails.
    server->stop();
    ASSERT_TRUE(h->tap(n::kRecords));
    settle(300);
    EXPECT_TRUE(h->find(n::kRecordsPopup));
    EXPECT_TRUE(h->showsText("Bob"));
    // The failure must clear the spinner and the busy flag as an answer does; otherwise the menu
    // would take no more taps.
    EXPECT_FALSE(h->isShown(shell::kSpinnerName));
    EXPECT_FALSE(menu()->menuBusy);
}

TEST_F(MenuRecords, OfflineShowsTheOwnRowAndSaysWhyFriendsAreMissing) {
    enterMenuLocal();
    globals().collectTable.firstTimeRecords = true;
    ASSERT_TRUE(h->tap(n::kRecords));
    settle(50);
    EXPECT_TRUE(h->showsText("Network connection required to see friends track records."));
    EXPECT_EQ(nameAt(3), "Ann");
}

class MenuMusic : public MenuTest {
  protected:
    // Needs a menu that has been entered already, because reenterMenu leaves it and comes back.
    // That second creation is what brings the button for the unlocked player.
    void open() {
        globals().collectTable.musicUnlocked = true;
        reenterMenu();
        ASSERT_TRUE(h->tap(n::kMusicButton));
        ASSERT_TRUE(h->find(n::kMusicPopup));
    }
};

TEST_F(MenuMusic, PressAndScrollOnlySelectsAndATapPlays) {
    enterMenuLocal();
    open();
    EXPECT_TRUE(globals().musicMenuOpen);
    EXPECT_TRUE(h->showsText("Song"));
    EXPECT_TRUE(h->showsText("Menu"));
    engine::Vec2 c;
    ASSERT_TRUE(h->centreOf("track3", c));
    const int before = shell::musicState().songSelected;
    // The press lands on track 3 and then moves up by 60, so it turns into a scroll. Track 3
    // becomes the selected one, but the channel must keep its file.
    h->drag(c, {c.x, c.y - 60}, 6);
    EXPECT_EQ(shell::musicState().songSelected, 3);
    EXPECT_NE(before, 3);
    EXPECT_EQ(engine::audio::channelInfo(shell::kMusicChannel).path,
              shell::musicTable()[0].file);  // still the menu's loop
    // Lets the list come to rest, so that the centres read below are still right when the tap is
    // made.
    h->advance(1500);
    // A track in view after the scroll, other than the selected one.
    int k = 0;
    // Takes the first track whose centre lies between y 80 and 280. Track 3 is left out because it
    // is selected already, and a tap on it would not show a change.
    for (int t = 1; t <= 30 && k == 0; ++t)
        if (t != 3 && h->centreOf("track" + std::to_string(t), c) && c.y > 80 && c.y < 280) k = t;
    ASSERT_NE(k, 0);
    ASSERT_TRUE(h->tap("track" + std::to_string(k)));
    h->frames(2);
    EXPECT_EQ(shell::musicState().songSelected, k);
    EXPECT_TRUE(engine::audio::isChannelPlaying(shell::kMusicChannel));
    // Tracks are numbered from 1 and the table from 0, so track 5 plays musicTable()[4].
    EXPECT_EQ(engine::audio::channelInfo(shell::kMusicChannel).path, shell::musicTable()[k - 1].file);
    ASSERT_TRUE(h->tap(n::kCloseMusic));
    EXPECT_FALSE(globals().musicMenuOpen);
    EXPECT_FALSE(menu()->menuBusy);
    EXPECT_TRUE(engine::audio::isChannelPlaying(shell::kMusicChannel));  // closing does not stop it
}

TEST_F(MenuMusic, ShuffleNeverRepeatsAndOffRepeats) {
    enterMenuLocal();
    open();
    ASSERT_TRUE(h->tap(n::kShuffle));
    EXPECT_TRUE(globals().shufflePlay);
    // Starts from a known song, so that the first round already has something to differ from.
    shell::playTrack(7);
    for (int i = 0; i < 20; ++i) {
        const int was = shell::musicState().songSelected;
        // Hands over the event that marks the end of a song, without playing one through. The
        // choice is random, so a single round could miss a repeat; twenty make that unlikely.
        shell::playMusic({.channel = shell::kMusicChannel, .sound = {}, .completed = true});
        h->advance(50);
        EXPECT_NE(shell::musicState().songSelected, was);
    }
    ASSERT_TRUE(h->tap(n::kShuffle));
    EXPECT_FALSE(globals().shufflePlay);
    const int now = shell::musicState().songSelected;
    // With shuffle off, the same event has to keep the finished song selected.
    shell::playMusic({.channel = shell::kMusicChannel, .sound = {}, .completed = true});
    EXPECT_EQ(shell::musicState().songSelected, now);
}

}  // namespace
}  // namespace qv::menutest

namespace qv::menutest {
namespace {

class MenuScreens : public MenuTest {};

// Each popup drawn headless: its title, buttons and rows are there and the picture is written.
TEST_F(MenuScreens, TheMenuAndEachPopupRenderWithTheirTitlesButtonsAndRows) {
    signInOnline("ann@example.com", "Ann");
    auto& t = globals().collectTable;
    t.firstTimeChallenges = t.firstTimeFriends = t.firstTimeRecords = true;
    t.musicUnlocked = true;
    // Creation reads the unlock flag, so the menu is entered again after the flags are set.
    // Without that the music button tapped at the end would not be there.
    reenterMenu();
    testsupport::TempDir out{"quorvex-menu-shots"};
    // Two frames go by first, so that a popup opened just before is drawn. The size limit catches
    // a picture file that was written with next to nothing in it.
    auto shot = [&](const std::string& name) {
        h->frames(2);
        const auto file = out / (name + ".png");
        ASSERT_TRUE(h->screenshot(file.string()));
        EXPECT_GT(std::filesystem::file_size(file), 1000u) << name;
    };
    for (const char* b :
         {menu::names::kPlay, menu::names::kRecords, menu::names::kFriends, menu::names::kChallenges,
          menu::names::kGarage, menu::names::kUnlocks, menu::names::kStore, menu::names::kSettings})
        EXPECT_TRUE(h->isShown(b)) << b;
    EXPECT_TRUE(h->showsText("Records"));
    EXPECT_TRUE(h->showsText("Play"));
    shot("menu");
    namespace n = menu::names;
    ASSERT_TRUE(h->tap(n::kChallenges));
    EXPECT_TRUE(h->showsText("Challenges"));
    EXPECT_TRUE(h->isShown(n::kReceivedTab) && h->isShown(n::kSentTab) && h->isShown(n::kCompleteTab));
    shot("challenges");
    // A popup is closed before the next button is tapped, because those buttons belong to the menu
    // underneath.
    ASSERT_TRUE(h->tap(n::kCloseChallenges));
    ASSERT_TRUE(h->tap(n::kRecords));
    // Records waits here because its rows depend on a backend query; the other popups are checked
    // straight after the tap.
    settle(50);
    EXPECT_TRUE(h->showsText("Level 1"));
    EXPECT_TRUE(h->showsText("Progress"));
    shot("records");
    ASSERT_TRUE(h->tap(n::kCloseRecords));
    ASSERT_TRUE(h->tap(n::kFriends));
    EXPECT_TRUE(h->isShown(n::kShowFriends) && h->isShown(n::kRequests) && h->isShown(n::kAddFriend));
    EXPECT_TRUE(h->showsText(" You don't have any friends yet..."));
    shot("friends");
    // The requests are a view inside the friends popup, so nothing is closed in between.
    ASSERT_TRUE(h->tap(n::kRequests));
    EXPECT_TRUE(h->showsText(" No friend requests..."));
    shot("requests");
    ASSERT_TRUE(h->tap(n::kCloseFriends));
    ASSERT_TRUE(h->tap(n::kMusicButton));
    EXPECT_TRUE(h->showsText("Quorvex Music"));
    EXPECT_TRUE(h->showsText("Shuffle"));
    shot("music");
}

}  // namespace
}  // namespace qv::menutest
