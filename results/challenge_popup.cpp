// The friend challenge popup: the scrolling friend list, one friend picked at a time, the send and its
// answer.
#include <algorithm>

#include "app/shell/overlays.hpp"
#include "engine/core/engine.hpp"
#include "engine/widget/scroll_view.hpp"
#include "results/results_scene.hpp"
#include "results/results_scene_class.hpp"

namespace qv::results::scene {

// Shows the friends who can be challenged, lets one be picked, and sends that friend the run just
// driven. Opening takes a filtered copy of the friend list into friends_; rows_ is filled in the
// same order, and selected_ holds an index valid for both. pickFriend creates or removes the Send
// button, sendChallenge hands the picked entry to issueChallenge, and resultPopup reports the
// answer. Its OK button then closes the list through closeFriendList and rebuilds the challenge
// button on the bar.
void ResultsScene::openChallengePopup() {
    Globals& g = globals();
    friends_ = challengeableFriends(g);
    selected_.reset();
    rows_.clear();
    friendPopup_ = popup("", 0.7 * W_, 0.8 * H_);
    // Upper edge of the box: half of 0.8 * H_ above the centre, so 32 at H_ = 320. The close
    // button and the empty-list text are placed from it.
    const double top = H_ / 2 - 0.8 * H_ / 2;
    ui::newColourButton(friendPopup_.get(), {.id = "resultsFriendClose",
                                             .label = "X",
                                             .x = W_ / 2 + 0.35 * W_ - 14,
                                             .y = top + 14,
                                             .width = 24,
                                             .height = 24,
                                             .face = Color::rgb(0.6, 0.1, 0.1),
                                             .onRelease = tapped(
                                                 [this] {
                                                     ui::playTap();
                                                     closeFriendList();
                                                 },
                                                 false)});
    // An empty list still gets its scroll view below; the row loop then simply adds nothing.
    if (friends_.empty()) {
        text(*friendPopup_, " You don't have any friends yet...", 10, W_ / 2, top + 50, "resultsNoFriends");
    }
    const double now = engine::Engine::current().clock().osTime();
    // The rows scroll inside the box.
    engine::widget::ScrollViewDef list;
    list.id = "resultsFriendList";
    list.x = W_ / 2;
    list.y = H_ / 2 + 0.03 * H_;
    list.width = 0.64 * W_;
    list.height = 0.64 * H_;
    list.horizontalScrollDisabled = true;
    list.hideBackground = true;
    auto scroll = engine::widget::newScrollView(friendPopup_.get(), list);
    // At H_ = 320 a row is 28.8 high, so the first centres on 18.4 and the second on 47.2. The
    // view is 204.8 high, room for about seven rows before scrolling. cx is relative to the scroll
    // content, not to the screen.
    const double rowH = 0.09 * H_, rowW = 0.6 * W_, cx = list.width / 2;
    for (std::size_t k = 0; k < friends_.size(); ++k) {
        const FriendEntry& f = friends_[k];
        const double y = rowH / 2 + 4 + k * rowH;
        auto rowGroup = engine::display::newGroup(&scroll->content());
        rows_.push_back(
            ui::newColourButton(rowGroup.get(), {.id = "resultsFriendRow" + std::to_string(k + 1),
                                                 .label = "  " + f.name.value_or(""),
                                                 .x = cx,
                                                 .y = y,
                                                 .width = rowW,
                                                 .height = rowH - 4,
                                                 .face = kRowFace,
                                                 .onRelease = tapped([this, k] { pickFriend(k); }, false)}));
        // challengeableFriends has already clamped rank to 1..19 and xtremeLevel to 0..10, so
        // these casts stay in range.
        const int xl = static_cast<int>(f.xtremeLevel.value_or(0));
        image(*rowGroup, badgePictureFor(g, static_cast<int>(f.rank.value_or(1)), xl), 18, 18, cx - 0.26 * W_,
              y);
        text(*rowGroup, std::to_string(static_cast<int>(f.rank.value_or(1))), 5, cx - 0.26 * W_ + 8, y + 7);
        if (xl > 0)
            text(*rowGroup, std::to_string(xl), 7, cx - 0.26 * W_, y + 1, {}, Color::rgb(1, 0.85, 0.2));
        // No age line is drawn when the friend's save date is absent or malformed.
        if (auto age = friendAge(f, now))
            text(*rowGroup, "   Last Race was " + *age + " ago", 6, cx + 0.15 * W_, y + 0.025 * H_,
                 "resultsFriendAge" + std::to_string(k + 1), Color::rgb(0.6, 0.6, 0.6));
    }
    v_.tapBusy = false;
}

// Rank tables count from 1 and the vector from 0: rank 7 without an xtreme level reads index 6,
// while an xtreme level above 0 reads index 19 whatever the rank.
std::string ResultsScene::badgePictureFor(const Globals& g, int rank, int xtreme) const {
    const int entry = xtreme > 0 ? 20 : std::clamp(rank, 1, 19);
    // A table in g too short for the entry falls back to a freshly made one instead of being read
    // past its end.
    if (entry <= static_cast<int>(g.rankTable.size()))
        return g.rankTable[static_cast<std::size_t>(entry - 1)];
    return makeRankTable()[static_cast<std::size_t>(entry - 1)];
}

// Works as a toggle: a tap on the picked row releases it, and a tap on another row does nothing
// until then. So at most one row is highlighted, and the Send button goes away with the pick.
void ResultsScene::pickFriend(std::size_t k) {
    if (selected_ && *selected_ == k) {
        if (k < rows_.size()) rows_[k]->setFillColor(kRowFace, kRowFace);
        selected_.reset();
        if (sendButton_) sendButton_->removeSelf();
        // Nulled as well as removed, because the next pick creates a button only when this pointer
        // is empty.
        sendButton_ = nullptr;
        return;
    }
    if (selected_) return;  // one friend at a time
    selected_ = k;
    if (k < rows_.size()) rows_[k]->setFillColor(kRowPicked, kRowPicked);
    if (!sendButton_)
        sendButton_ = ui::newColourButton(&view(), {.id = "resultsSendButton",
                                                    .label = "Send",
                                                    .x = W_ / 2,
                                                    .y = H_ - 30,
                                                    .width = 100,
                                                    .height = 30,
                                                    .face = Color::rgb(0.1, 0.6, 0.2),
                                                    .onRelease = tapped([this] { sendChallenge(); })});
    v_.tapBusy = false;
}

// The Send button hangs on view() and not on the popup, so removing the popup alone would leave it
// on screen. Indices and row pointers are dropped too, as they refer to the closed list. Each
// pointer is tested, so closing with nothing picked works.
void ResultsScene::closeFriendList() {
    if (friendPopup_) friendPopup_->removeSelf();
    if (sendButton_) sendButton_->removeSelf();
    friendPopup_ = nullptr;
    sendButton_ = nullptr;
    selected_.reset();
    rows_.clear();
    v_.tapBusy = false;
}

void ResultsScene::sendChallenge() {
    Globals& g = globals();
    // The button goes before anything else, so one pick cannot be sent twice.
    if (sendButton_) sendButton_->removeSelf();
    sendButton_ = nullptr;
    if (!selected_ || *selected_ >= friends_.size()) {
        v_.tapBusy = false;
        return;
    }
    // issueChallenge raises this count by one after each success, so with 19 one more goes out and
    // with 20 none does.
    if (g.numChallenges >= 20) {
        resultPopup(
            "Challenges Maxed Out",
            "Sorry.\n\nYou have the maximum number of allowed Challenges.\n\nPlease delete some Complete "
            "Challenges, cancel some Issued Challenges, or race some Received Challenges in the Main "
            "Menu.");
        v_.tapBusy = false;
        return;
    }
    // Raised before the call because issueChallenge can report a failure at once, before it
    // returns. Raised afterwards, the overlay would stay up with nothing left to lower it.
    shell::loadingScreenSimple(1);
    // The answer may come after the scene is gone, when this no longer points to anything. The
    // expired handle is tested before any member is touched; the overlay belongs to the shell and
    // is lowered either way.
    std::weak_ptr<int> alive = alive_;
    issueChallenge(g, friends_[*selected_], [this, alive](const IssueResult& r) {
        if (alive.expired()) {
            shell::loadingScreenSimple(0);
            return;
        }
        shell::loadingScreenSimple(0);
        resultPopup(r.title, r.text);
    });
    v_.tapBusy = false;
}

// "Challenge Issued!", "Challenges Maxed Out" or what failed; OK closes it and the friend list.
void ResultsScene::resultPopup(const std::string& title, const std::string& body) {
    auto group = popup(title, 0.6 * W_, 0.55 * H_);
    // A successful send comes with an empty text, so its popup carries the title alone.
    if (!body.empty())
        text(*group, body, 8, W_ / 2, H_ / 2, "resultsChallengeText", Color::rgb(1, 1, 1), 0.5 * W_);
    // The button lives inside this group, so its handler keeps only a weak handle; a strong one
    // would make the group hold itself alive.
    std::weak_ptr<Group> weak = group;
    ui::newColourButton(group.get(), {.id = "resultsChallengeOk",
                                      .label = "OK",
                                      .x = W_ / 2,
                                      .y = H_ / 2 + 0.2 * H_,
                                      .width = 90,
                                      .height = 28,
                                      .face = Color::rgb(0.1, 0.6, 0.2),
                                      .onRelease = tapped([this, weak] {
                                          if (auto gr = weak.lock()) gr->removeSelf();
                                          closeFriendList();
                                          // The online state is read again here, as the send may
                                          // have changed it.
                                          buildChallengeButton();
                                      })});
}

}  // namespace qv::results::scene
