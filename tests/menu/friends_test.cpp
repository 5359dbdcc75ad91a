// The Friends popup: the search, requests both ways, acceptance, removal and their failures.
#include <gtest/gtest.h>

#include "app/save/progress_sync.hpp"
#include "app/save/save_store.hpp"
#include "app/save/social.hpp"
#include "app/state/settings.hpp"
#include "engine/display/text.hpp"
#include "engine/native/text_field.hpp"
#include "engine/testing/ui_driver.hpp"
#include "engine/widget/button.hpp"
#include "menu/menu.hpp"
#include "tests/menu/menu_fixture.hpp"

namespace qv::menutest {
namespace {

namespace n = menu::names;
namespace ui = engine::testing::ui;

// Plays friendships from both ends: the device's player works the popup, while Remote clients
// stand in for other players' games. A request or removal travels as a FriendRequests record whose
// status goes from "none" to "accepted", or is "remove", and the other side applies it when
// updateFriendRequests next runs. The tests therefore compare the drawn rows, globals() and the
// backend's records. Sign-in comes before the lists in globals() are filled by hand, and a tapped
// row needs time to slide its button in before that button can be used.
class MenuFriends : public MenuTest {
  protected:
    void seenTutorials() {
        globals().collectTable.firstTimeFriends = true;
        globals().collectTable.firstTimeRecords = true;
    }
    // Opens the Friends popup only if it is not already there, then waits for the field, without
    // which search() cannot work.
    void openSearch() {
        if (!h->find(n::kFriendsPopup)) {
            ASSERT_TRUE(h->tap(n::kFriends));
        }
        ASSERT_TRUE(h->tap(n::kAddFriend));
        h->advance(300);  // the panel slides in, then the field comes
        ASSERT_TRUE(h->find(n::kSearchField));
    }
    // Types into the real field, presses the button and returns the row texts from top to bottom,
    // so comparing the result also checks the order.
    std::vector<std::string> search(const std::string& text) {
        auto* field = dynamic_cast<engine::native::TextField*>(h->find(n::kSearchField));
        // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value.
        // Hence the separate null check before the field is used.
        EXPECT_NE(field, nullptr);
        // Cleared first, since a test may search several times through the same field.
        if (field) field->setText("");
        EXPECT_TRUE(ui::typeInto(*h, n::kSearchField, text));
        EXPECT_TRUE(h->tap(n::kSearchButton));
        settle(50);
        std::vector<std::string> found;
        // Looks at rows 1 to 59 and skips missing ones instead of stopping, so a gap in the
        // numbering hides no result.
        for (int i = 1; i < 60; ++i) {
            auto* t = dynamic_cast<engine::Text*>(h->find("searchRow" + std::to_string(i)));
            if (t) found.push_back(t->text());
        }
        return found;
    }
    // Returns the records whose given field equals the id. The field picks the side:
    // requesterObjectId for requests a player sent, newFriendObjectId for those addressed to them.
    Json requestsFor(const std::string& field, const std::string& id) {
        auto r = call([&](auto cb) { nubix.getObjects("FriendRequests", {{{field, id}}, "", 0}, cb); });
        return r.result;
    }
    static FriendEntry entryFor(const Remote& r) {
        FriendEntry f;
        f.friendsObjectId = r.userId;
        f.name = r.name;
        f.rank = 5;
        return f;
    }
};

using Names = std::vector<std::string>;

TEST_F(MenuFriends, SearchFindsByExactAddressOrByNameAndLeavesTheRightPlayersOut) {
    // "a.b" and "axb" differ only in the middle, so a full stop read as a wildcard would find
    // both.
    Remote dot = remote("dot@example.com", "a.b");
    remote("x@example.com", "axb");
    remote("rob@example.com", "robert");
    // The name equals the address, so this player matches in two ways and must still be listed
    // once.
    remote("kim@example.com", "kim@example.com");
    // This player and the next two have "rob" in their names like robert, but each is left out for
    // another reason: a friend, a pending request and a refused player.
    Remote pal = remote("pal@example.com", "palrob");
    Remote asked = remote("asked@example.com", "robasked");
    Remote refused = remote("refused@example.com", "robrefused");
    signInOnline("ann@example.com", "Ann");
    seenTutorials();
    globals().friendsList.push_back(entryFor(pal));
    globals().sentFriendRequests = Json::array({{{"newFriendObjectId", asked.userId}, {"objectId", "r1"}}});
    appSettings().blockedUserId = refused.userId;

    openSearch();
    EXPECT_EQ(search("a.b"), Names{"a.b"});  // a full stop matches only itself
    EXPECT_EQ(search("ROB"),
              Names{"robert"});  // capitals find small letters; friend, pending, refused left out
    EXPECT_EQ(search("kim@example.com"), Names{"kim@example.com"});  // address and name match once
    EXPECT_EQ(search("DOT@example.com"), Names{"a.b"});  // an exact address, whatever its letters' case
    EXPECT_EQ(search("dot@"), Names{});                  // addresses are never matched in part
    EXPECT_TRUE(h->showsText("No users found"));
    EXPECT_EQ(search("Ann"), Names{});  // not the player
    // Would be a broken pattern if read as a regular expression. As plain text it simply matches
    // nobody.
    EXPECT_EQ(search("(a+"), Names{});
    EXPECT_EQ(search(""),
              (Names{"a.b", "axb", "kim@example.com", "robert"}));  // everyone else by name, sorted
    (void)dot;
}

TEST_F(MenuFriends, TappingTheSelectedRowAgainSlidesItsButtonOut) {
    remote("bob@example.com", "bob");
    signInOnline("ann@example.com", "Ann");
    seenTutorials();
    openSearch();
    ASSERT_EQ(search("bob"), Names{"bob"});
    ASSERT_TRUE(h->tap("searchRow1"));
    // Lets the button come to rest, so that its x can serve as the measure for the slide out.
    h->advance(400);
    auto* button = h->find(n::kSendRequest);
    ASSERT_NE(button, nullptr);
    const double rest = button->x;
    ASSERT_TRUE(h->tap("searchRow1"));
    h->advance(50);
    ASSERT_TRUE(h->find(n::kSendRequest)) << "still sliding";
    // The button leaves to the right. It is still there 50 ms after the tap and gone 100 ms later.
    EXPECT_GT(h->find(n::kSendRequest)->x, rest);
    h->advance(100);
    EXPECT_FALSE(h->find(n::kSendRequest));
    ASSERT_TRUE(h->tap("searchRow1"));  // and a third tap brings it back
    h->advance(400);
    EXPECT_TRUE(h->find(n::kSendRequest));
}

TEST_F(MenuFriends, ARequestIsSentOnceItsRecordExistsAndTheFriendAcceptsIt) {
    Remote bob = remote("bob@example.com", "bob");
    Remote ann = signInOnline("ann@example.com", "Ann");
    seenTutorials();
    openSearch();
    ASSERT_EQ(search("bob"), Names{"bob"});
    ASSERT_TRUE(h->tap("searchRow1"));
    h->advance(400);
    ASSERT_TRUE(h->tap(n::kSendRequest));
    settle(50);
    auto* button = dynamic_cast<engine::widget::Button*>(h->find(n::kSendRequest));
    ASSERT_NE(button, nullptr);
    // The label changes first and the row goes later, so the player gets to read the answer.
    EXPECT_EQ(button->label(), "Sent");
    settle(400);
    EXPECT_FALSE(h->find("searchRow1"));
    ASSERT_EQ(globals().sentFriendRequests.size(), 1u);
    Json records = requestsFor("newFriendObjectId", bob.userId);
    // The backend holds exactly one record, with the status "none" that stands for an unanswered
    // request.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["status"], "none");
    EXPECT_EQ(records[0]["requesterObjectId"], ann.userId);
    // Found, asked and searched for again: no longer listed.
    EXPECT_EQ(search("bob"), Names{});

    // Bob's game accepts; Ann's next sign-in settles it and Bob becomes her friend.
    call([&](auto cb) {
        bob.client->updateObject("FriendRequests", records[0]["objectId"], {{"status", "accepted"}}, cb);
    });
    bool done = false;
    // Does the part of a sign-in that settles requests, without restarting the game.
    socialSync().updateFriendRequests([&] { done = true; });
    // Waits for both: done only tells that the call has finished, while the list shows that the
    // friend has been added.
    ASSERT_TRUE(pump([&] { return done && !globals().friendsList.empty(); }));
    settle(100);
    EXPECT_EQ(globals().friendsList[0].friendsObjectId, bob.userId);
}

TEST_F(MenuFriends, OfflineOrFailingRequestsReadNotSentAndStay) {
    remote("bob@example.com", "bob");
    signInOnline("ann@example.com", "Ann");
    seenTutorials();
    openSearch();
    ASSERT_EQ(search("bob"), Names{"bob"});
    ASSERT_TRUE(h->tap("searchRow1"));
    h->advance(400);
    // Stopped after the search, so the row and its button are there and only the sending fails.
    server->stop();
    ASSERT_TRUE(h->tap(n::kSendRequest));
    // Longer than the 450 ms after which a sent request's row is gone in the test above, so a row
    // still present now is staying.
    settle(500);
    auto* button = dynamic_cast<engine::widget::Button*>(h->find(n::kSendRequest));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->label(), "Not sent");
    EXPECT_TRUE(h->find("searchRow1"));
    // A failed request must not count as pending, or bob would be left out of the next search.
    EXPECT_TRUE(globals().sentFriendRequests.empty());
    EXPECT_FALSE(menu()->menuBusy);
}

TEST_F(MenuFriends, AReceivedRequestIsAcceptedStatusFirstAndTheBadgesFollow) {
    Remote ann = remote("ann@example.com", "Ann");
    Remote cat = remote("cat@example.com", "Cat");
    Json mine;
    // Ann and Cat ask the device's player (Bob) before he signs in.
    auto ask = [&](Remote& from, const std::string& to) {
        return call([&](auto cb) {
            from.client->createObject("FriendRequests",
                                      {{"requesterObjectId", from.userId},
                                       {"requesterName", from.name},
                                       {"newFriendObjectId", to},
                                       {"newFriendName", "Bob"},
                                       {"status", "none"},
                                       {"requesterRank", 3},
                                       {"newFriendRank", 5}},
                                      cb);
        });
    };
    // bob is created as a remote player first because the requests need his id. The device then
    // signs in to this same account.
    Remote bob = remote("bob@example.com", "Bob", 5, "pw-b");
    ask(ann, bob.userId);
    ask(cat, bob.userId);
    StoredAccount acc{.email = bob.email, .name = "Bob", .password = "pw-b", .online = true};
    // The stored account carries the token of the remote client's session along with the password.
    acc.sessionToken = bob.client->sessionToken();
    storeAccount(acc);
    startGame();
    // Both requests were on the backend before the game started, so the sign-in has to bring them
    // in by itself.
    ASSERT_TRUE(pump([&] { return scene() == "menu" && globals().receivedFriendRequests.size() == 2; }));
    settle(600);
    seenTutorials();
    // The menu drew its badge before or after the requests came; reenter so it shows them.
    reenterMenu();
    EXPECT_TRUE(h->showsText("2"));
    ASSERT_TRUE(h->tap(n::kFriends));
    ASSERT_TRUE(h->tap(n::kRequests));
    h->frames(2);
    // Cat withdraws before Bob answers: accepting her stale request adds nobody.
    Json catRequest = requestsFor("requesterObjectId", cat.userId)[0];
    call([&](auto cb) { cat.client->deleteObject("FriendRequests", catRequest["objectId"], cb); });
    // The order of the two requests is not fixed, so the rows are told apart by their text.
    // Requests start at row 2.
    int catRow = 0, annRow = 0;
    for (int i = 2; i <= 3; ++i) {
        auto* t = dynamic_cast<engine::Text*>(h->find("requestRow" + std::to_string(i)));
        ASSERT_NE(t, nullptr) << h->dump();
        (t->text() == "Cat" ? catRow : annRow) = i;
    }
    ASSERT_TRUE(h->tap(n::kAcceptRequest + std::to_string(catRow)));
    settle(300);
    EXPECT_TRUE(globals().friendsList.empty());
    // The stale request leaves the list even though it made no friend, taking the count from 2 to
    // 1.
    EXPECT_EQ(globals().receivedFriendRequests.size(), 1u);
    // With one request left, Ann is in row 2 wherever she stood before.
    ASSERT_TRUE(h->tap(n::kAcceptRequest + std::string("2")));
    settle(300);
    ASSERT_EQ(globals().friendsList.size(), 1u);
    EXPECT_EQ(globals().friendsList[0].friendsObjectId, ann.userId);
    // The record stays on the backend as accepted, which is how Ann's game will learn of it.
    EXPECT_EQ(requestsFor("requesterObjectId", ann.userId)[0]["status"], "accepted");
    auto me = call([&](auto cb) { nubix.getMe(cb); });
    // The friendship is also saved in bob's own account, where the list is stored as text.
    EXPECT_NE(me.result.value("FriendsList", "").find(ann.userId), std::string::npos);
    EXPECT_TRUE(h->showsText(" No friend requests..."));
    EXPECT_FALSE(h->isShown(n::kRedBadge));
    (void)annRow;
}

TEST_F(MenuFriends, ARemovalIsRecordedFirstAndReachesTheFriend) {
    Remote bob = remote("bob@example.com", "bob");
    Remote cat = remote("cat@example.com", "cat");
    Remote ann = signInOnline("ann@example.com", "Ann");
    seenTutorials();
    // Row 2 shows the first entry, bob, and cat follows. The confirmation text below depends on
    // this order.
    globals().friendsList = {entryFor(bob), entryFor(cat)};
    ASSERT_TRUE(h->tap(n::kFriends));
    ASSERT_TRUE(h->tap("friendRow2"));
    h->advance(400);
    ASSERT_TRUE(h->tap(n::kRemove));
    ASSERT_TRUE(h->find(n::kRemoveConfirm));
    EXPECT_TRUE(h->showsText("Do you want to remove  bob from your Friends List?"));
    ASSERT_TRUE(h->tap(n::kYesRemove));
    // Until the answer comes the row's button says what is happening and takes no tap.
    auto removeButton = [&] { return dynamic_cast<engine::widget::Button*>(h->find(n::kRemove)); };
    ASSERT_NE(removeButton(), nullptr);
    EXPECT_EQ(removeButton()->label(), "Removed");
    EXPECT_FALSE(removeButton()->isEnabled());
    EXPECT_TRUE(h->showsText("Removed"));
    // The first answer is still on its way. If this tap counted, cat could go too and the size
    // check below would fail.
    ASSERT_TRUE(h->tap(n::kYesRemove));  // a second quick tap removes nothing more
    settle(300);
    ASSERT_EQ(globals().friendsList.size(), 1u);
    EXPECT_EQ(globals().friendsList[0].friendsObjectId, cat.userId);
    Json records = requestsFor("newFriendObjectId", bob.userId);
    ASSERT_EQ(records.size(), 1u);
    // The removal is left as a record for bob's game to act on.
    EXPECT_EQ(records[0]["status"], "remove");
    EXPECT_FALSE(h->find(n::kRemoveConfirm));

    // Bob's next sign-in reads the record: Ann leaves his list and the record goes.
    Globals bobState;
    // A second set of state, store and sync objects plays bob's game beside the device's. It has
    // its own folder, so the two saves do not mix, and the objects are built in this order because
    // each takes the earlier ones.
    bobState.userId = bob.userId;
    bobState.email = bob.email;
    FriendEntry annEntry;
    annEntry.friendsObjectId = ann.userId;
    bobState.friendsList = {annEntry};
    SaveStore bobStore(bobState, settings, (archives / "bob").string());
    ProgressSync bobSync(bobState, settings, bobStore, *bob.client);
    SocialSync bobSocial(bobState, bobStore, *bob.client, bobSync);
    bool settled = false;
    bobSocial.updateFriendRequests([&] { settled = true; });
    ASSERT_TRUE(pump([&] { return settled && bobState.friendsList.empty(); }));
    settle(100);
    // Whoever applies the removal also deletes its record, so it cannot be applied again to a
    // later friendship.
    EXPECT_TRUE(requestsFor("newFriendObjectId", bob.userId).empty());

    // With the backend gone the friend stays, and the confirmation says so.
    ASSERT_TRUE(h->tap("friendRow2"));
    h->advance(400);
    ASSERT_TRUE(h->tap(n::kRemove));
    // Stopped with the question already open. cat has moved up to row 2 and is the one who must
    // stay.
    server->stop();
    ASSERT_TRUE(h->tap(n::kYesRemove));
    settle(300);
    EXPECT_EQ(globals().friendsList.size(), 1u);
    EXPECT_TRUE(h->find(n::kRemoveConfirm));
    // The dialog stays to show the failure but offers no second try. Only the way out is left.
    EXPECT_FALSE(h->find(n::kYesRemove));
    // The friend stays, so its row offers the removal again.
    ASSERT_NE(removeButton(), nullptr);
    EXPECT_EQ(removeButton()->label(), "Remove");
    EXPECT_TRUE(removeButton()->isEnabled());
    EXPECT_TRUE(
        h->showsText("The friend could not be removed right now.\n\nYour friends list is unchanged; please "
                     "try again later."));
    ASSERT_TRUE(h->tap(n::kNevermind));
    EXPECT_FALSE(menu()->menuBusy);
}

TEST_F(MenuFriends, FriendRowsShowTheSpanSinceTheLastSave) {
    signInOnline("ann@example.com", "Ann");
    seenTutorials();
    // The span is taken from the engine's clock, so the test does not mix two sources of time.
    const double now = h->engine().clock().osTime();
    FriendEntry f;
    f.friendsObjectId = "f1";
    f.name = "Old";
    f.rank = 3;
    // 25 hours are 90,000 seconds: one whole day and an hour over, which must read as 1 day.
    const std::time_t back = static_cast<std::time_t>(now - 25 * 3600);
    std::tm tm{};
    localtime_r(&back, &tm);
    // std::tm counts years from 1900 and months from 0, while the saved form holds calendar
    // numbers, hence the two additions.
    f.extra["updatedAt"] = {{"year", tm.tm_year + 1900}, {"month", tm.tm_mon + 1}, {"day", tm.tm_mday},
                            {"hour", tm.tm_hour},        {"min", tm.tm_min},       {"sec", tm.tm_sec}};
    globals().friendsList = {f};
    ASSERT_TRUE(h->tap(n::kFriends));
    EXPECT_TRUE(h->showsText("   Last Race was 1 day ago")) << h->dump();
    EXPECT_TRUE(h->showsText("  Old"));
}

// Entered with local play, the button gives the notice in place of the popup and leaves the menu
// free for the next tap.
TEST_F(MenuFriends, OfflineTheFriendsButtonSaysWhy) {
    enterMenuLocal();
    ASSERT_TRUE(h->tap(n::kFriends));
    EXPECT_TRUE(h->showsText("Server Connection Required"));
    EXPECT_FALSE(h->find(n::kFriendsPopup));
    EXPECT_FALSE(menu()->menuBusy);
}

}  // namespace
}  // namespace qv::menutest
