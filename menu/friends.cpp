// The Friends popup: the friends list with removal, the search panel with Send Request, and the
// friend requests with their badges.
#include "app/save/online.hpp"
#include "app/save/progress_sync.hpp"
#include "app/save/save_store.hpp"
#include "app/save/social.hpp"
#include "app/shell/push.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/settings.hpp"
#include "engine/display/display.hpp"
#include "engine/native/keyboard.hpp"
#include "engine/native/text_field.hpp"
#include "menu/menu.hpp"
#include "menu/menu_scene.hpp"
#include "menu/ui.hpp"

namespace qv::menu {
namespace {

// Reads a row's payload without throwing: a mismatch gives a null pointer and so a null Json. Rows
// made with plainRow store exactly the type that is asked for here.
Json params(const engine::widget::TableRow& row) {
    if (const Json* j = std::any_cast<Json>(&row.params())) return *j;
    return Json();
}

// Missing keys and values that are no strings read as empty, so ids can be compared directly on
// records from the backend.
std::string str(const Json& r, const char* k) {
    return r.is_object() && r.contains(k) && r[k].is_string() ? r[k].get<std::string>() : std::string();
}

// A push to a friend names the friend's account; the relay finds that account's devices.
void notifyFriend(const std::string& accountId, const std::string& text) {
    // A record without an account id sends no push at all.
    if (!accountId.empty()) shell::sendFriendPush({accountId}, text);
}

// The common row of all three tables' contents here: clear at rest and darkened by 0.3 black while
// pressed. The payload's "kind" later decides how the row is drawn and whether touching it does
// anything.
engine::widget::RowDef plainRow(double h, Json p) {
    engine::widget::RowDef row;
    row.rowHeight = h;
    row.rowColorDefault = engine::Color::rgb(0, 0, 0, 0);
    row.rowColorOver = engine::Color::rgb(0, 0, 0, 0.3);
    row.params = std::move(p);
    return row;
}

// Turns a list entry into the row payload, filling the gaps: rank 1, level 0, empty id and name.
// The two leading blanks are part of the stored name, and confirmRemoval relies on them for its
// sentence. The index is the position in the friends list counted from 1, not the table row.
Json friendJson(const FriendEntry& f, std::size_t index) {
    return Json{{"kind", "friend"},
                {"index", index},
                {"id", f.friendsObjectId.value_or("")},
                {"name", "  " + utf8Prefix(f.name.value_or(""), 40)},
                {"rank", f.rank.value_or(1)},
                {"xtreme", f.xtremeLevel.value_or(0)}};
}

const char* const kFriendsServerText =
    "A Connection to the Quorvex Racing Servers is Required to View, Search, and Manage your Friends.";

}  // namespace

// Opens only when online and not busy; offline the player gets the server notice instead. The
// popup shows the list already held in g_, without a request of its own. menuBusy is held while
// the parts are built and released before the tutorial may come up.
void MenuScene::openFriendsPopup() {
    if (menuBusy) return;
    if (!isOnline(g_)) {
        serverRequiredPopup(kFriendsServerText);
        return;
    }
    menuBusy = true;
    qv::ui::playTap();
    const auto& s = shell::shellState();
    // The cover, box, table and later the search panel are all children of this group, so removing
    // it clears them together.
    friendsPopup_ = engine::display::newGroup(&view());
    friendsPopup_->name = names::kFriendsPopup;
    qv::ui::newCover(friendsPopup_.get(), {.scale = 1.5});
    const double bw = 0.8 * s.W, bh = 0.96 * s.H;
    qv::ui::newBox(friendsPopup_.get(), {.x = s.W / 2, .y = s.H / 2, .width = bw, .height = bh});
    engine::widget::TableViewDef def;
    def.id = names::kFriendsList;
    def.x = s.W / 2;
    def.y = s.H / 2 + 0.02 * s.H;
    def.width = bw * 0.92;
    def.height = bh * 0.86;
    def.hideBackground = true;
    def.onRowRender = alive([this](const engine::widget::RowRenderEvent& e) { renderFriendsRow(e); });
    def.onRowTouch = alive([this](const engine::widget::RowTouchEvent& e) { friendsRowTouched(e); });
    friendsListView_ = engine::widget::newTableView(friendsPopup_.get(), def);
    // Needs friendsListView_ to be assigned already, since it returns at once without a table.
    showFriends();
    qv::ui::newCloseButton(friendsPopup_.get(), {.id = names::kCloseFriends,
                                                 .x = s.W / 2 + bw / 2 - 0.03 * s.W,
                                                 .y = s.H / 2 - bh / 2 + 0.05 * s.H,
                                                 .size = 0.1 * s.H,
                                                 .onRelease = alive([this] { closeFriendsPopup(); })});
    menuBusy = false;
    // An unset flag counts as not seen. It is set along with showing the text, so the tutorial
    // comes up on the first opening only.
    if (!g_.collectTable.firstTimeFriends.value_or(false)) {
        g_.collectTable.firstTimeFriends = true;
        showInfoPopup("Tutorial",
                      "Here you can create and manage a friends list.\n\nOnce you have some Quorvex Friends, "
                      "you'll be able to Challenge them to a race, view their Record Times, and compare "
                      "your progress.");
    }
}

// The focus is dropped first, in case the search field is still being edited. The search panel
// goes with the popup that contains it and just needs its handle cleared, but the confirmation
// hangs on the scene's view and is removed separately. With both table handles empty, later
// answers find nothing to draw into.
void MenuScene::closeFriendsPopup() {
    qv::ui::playTap();
    menuBusy = false;
    engine::native::setKeyboardFocus(nullptr);
    if (friendsPopup_) friendsPopup_->removeSelf();
    if (confirmGroup_) confirmGroup_->removeSelf();
    friendsPopup_.reset();
    searchPanel_.reset();
    confirmGroup_.reset();
    friendsListView_.reset();
    addFriendTableview_.reset();
}

// Rebuilds the table from g_.friendsList, after which no row is selected. It is called after a tap
// on the Friends tab as well as after a removal, so it plays no sound itself and does nothing if
// the popup was closed in between.
void MenuScene::showFriends() {
    if (!friendsListView_) return;
    friendsListView_->deleteAllRows();
    // Table rows count from 1, so 0 means that no row has its Remove button out. The buttons went
    // with the deleted rows.
    removeRow_ = 0;
    engine::widget::RowDef header =
        plainRow(0.12 * shell::shellState().H, Json{{"kind", "header"}, {"band", true}});
    header.isCategory = true;
    header.rowColorDefault = header.rowColorOver = engine::Color::rgb(0.02, 0.09, 0.13);
    friendsListView_->insertRow(header);
    if (g_.friendsList.empty()) {
        friendsListView_->insertRow(
            plainRow(50, Json{{"kind", "empty"}, {"text", " You don't have any friends yet..."}}));
        return;
    }
    for (std::size_t i = 0; i < g_.friendsList.size(); ++i) {
        // The header is table row 1, so the first friend carries index 1 in its payload but sits
        // in table row 2.
        Json p = friendJson(g_.friendsList[i], i + 1);
        // An entry without a usable saved moment shows a dash instead of a time span.
        auto at = friendSavedInstant(g_.friendsList[i]);
        p["span"] = at ? "   Last Race was " + friendSpanText(ui::nowSeconds() - *at) + " ago"
                       : std::string("   Last Race was -");
        friendsListView_->insertRow(plainRow(50, p));
    }
}

// Draws the tabs shared by the friends view and the requests view, along with the red count of
// received requests. The buttons are centred at 0.18, 0.5 and 0.82 of the width and are 0.28 wide,
// which leaves gaps of 0.04.
void MenuScene::friendsHeader(engine::Group& v, double w, double h) {
    qv::ui::newPictureButton(&v, {.id = names::kShowFriends,
                                  .label = "Friends",
                                  .art = "greenButton",
                                  .x = w * 0.18,
                                  .y = h / 2,
                                  .width = w * 0.28,
                                  .height = h * 0.7,
                                  .fontSize = 9,
                                  .onRelease = alive([this] {
                                      // The sound is played here because showFriends is silent;
                                      // the methods behind the other two tabs play it themselves.
                                      qv::ui::playTap();
                                      showFriends();
                                  })});
    qv::ui::newPictureButton(&v, {.id = names::kRequests,
                                  .label = "Requests",
                                  .art = "blueButton",
                                  .x = w * 0.5,
                                  .y = h / 2,
                                  .width = w * 0.28,
                                  .height = h * 0.7,
                                  .fontSize = 9,
                                  .onRelease = alive([this] { showFriendRequests(); })});
    qv::ui::newPictureButton(&v, {.id = names::kAddFriend,
                                  .label = "Add Friend",
                                  .art = "yellowButton",
                                  .x = w * 0.82,
                                  .y = h / 2,
                                  .width = w * 0.28,
                                  .height = h * 0.7,
                                  .fontSize = 9,
                                  .onRelease = alive([this] { openSearchPanel(); })});
    // Counts the received requests alone, as those wait for the player's answer. Anything but an
    // array counts as 0.
    const int n =
        g_.receivedFriendRequests.is_array() ? static_cast<int>(g_.receivedFriendRequests.size()) : 0;
    // The Requests button spans 0.36 to 0.64 of the width, so the badge sits on its left edge.
    auto c = engine::display::newCircle(&v, w * 0.36, h / 2, 11);
    c->setFillColor(1, 0.157, 0.365);
    c->name = names::kRedBadge2;
    auto t = ui::text(v, std::to_string(n), w * 0.36, h / 2, 10);
    t->name = names::kRedText2;
    // Circle and number are made even when the count is 0 and are merely hidden.
    // updateRequestBadges finds them by name and can then switch them on without redrawing the
    // header.
    c->isVisible = t->isVisible = n > 0;
}

// One renderer serves both views of the table. The kinds "friend", "received" and "sent" share the
// badge, because each payload uses the same "rank" and "xtreme" keys; the header and the empty
// notice return before that.
void MenuScene::renderFriendsRow(const engine::widget::RowRenderEvent& e) {
    const Json p = params(*e.row);
    engine::Group& v = *e.row->view();
    const double w = e.row->width(), h = e.row->height();
    const std::string kind = p.value("kind", "");
    if (kind == "header") {
        friendsHeader(v, w, h);
        return;
    }
    if (kind == "empty") {
        ui::text(v, p.value("text", ""), w / 2, h / 2, 10);
        return;
    }
    ui::rankBadge(v, shownRank(p.value("rank", Json())), shownCount(p.value("xtreme", Json())), 0.08 * w,
                  h / 2, 0.8 * h);
    if (kind == "friend") {
        ui::text(v, p.value("name", ""), 0.2 * w, 0.7 * h, 10, engine::TextAlign::Left)->name =
            "friendRow" + std::to_string(e.row->index());
        auto span = ui::text(v, p.value("span", ""), 0.2 * w, 0.3 * h, 7, engine::TextAlign::Left);
        span->setFillColor(0.5, 0.5, 0.5);
        return;
    }
    // Buttons capture a copy of the whole request, so they still act on the right one after the
    // lists in g_ have changed.
    const Json req = p.value("request", Json());
    // The row index is appended to the label names and button ids, which would otherwise be the
    // same in each row.
    const int row = e.row->index();
    ui::text(v, p.value("name", ""), 0.2 * w, h / 2, 10, engine::TextAlign::Left)->name =
        "requestRow" + std::to_string(row);
    // A received request can be accepted or declined, with the buttons centred at 0.94 and 0.84 of
    // the width. One the player sent can only be cancelled.
    if (kind == "received") {
        qv::ui::newPictureButton(&v, {.id = names::kAcceptRequest + std::to_string(row),
                                      .label = "✔",
                                      .art = "rndBtnGreen",
                                      .x = w - 0.06 * w,
                                      .y = h / 2,
                                      .width = 0.7 * h,
                                      .height = 0.7 * h,
                                      .fontSize = 10,
                                      .onRelease = alive([this, req] { answerFriendRequest(req, true); })});
        qv::ui::newPictureButton(&v, {.id = names::kDeclineRequest + std::to_string(row),
                                      .label = "X",
                                      .art = "rndBtnRed",
                                      .x = w - 0.16 * w,
                                      .y = h / 2,
                                      .width = 0.7 * h,
                                      .height = 0.7 * h,
                                      .fontSize = 10,
                                      .onRelease = alive([this, req] { answerFriendRequest(req, false); })});
    } else if (kind == "sent") {
        qv::ui::newPictureButton(&v, {.id = names::kCancelRequest + std::to_string(row),
                                      .label = "Cancel",
                                      .art = "redButton",
                                      .x = w - 0.1 * w,
                                      .y = h / 2,
                                      .width = 0.16 * w,
                                      .height = 0.6 * h,
                                      .fontSize = 8,
                                      .onRelease = alive([this, req] { cancelFriendRequest(req); })});
    }
}

// Touching a friend brings out a Remove button, and touching the same friend again puts it away.
// Other kinds of row are ignored. At most one button is out: the old one is removed before
// anything else is decided.
void MenuScene::friendsRowTouched(const engine::widget::RowTouchEvent& e) {
    if (e.phase != "release") return;
    const Json p = params(*e.row);
    if (p.value("kind", "") != "friend") return;
    qv::ui::playTap();
    // removeButton_ does not own the button. If the row has been deleted in the meantime, lock may
    // give nothing and there is nothing to remove.
    if (auto old = removeButton_.lock()) old->removeSelf();
    // With row 3 selected, a tap on row 3 sets removeRow_ back to 0 and stops here; a tap on row 5
    // carries on and makes 5 the selected row.
    if (removeRow_ == e.row->index()) {
        removeRow_ = 0;
        return;
    }
    removeRow_ = e.row->index();
    const double w = e.row->width(), h = e.row->height();
    auto btn =
        qv::ui::newPictureButton(&*e.row->view(), {.id = names::kRemove,
                                                   .label = "Remove",
                                                   .art = "redButton",
                                                   .x = 0.85 * w,
                                                   .y = h / 2,
                                                   .width = 0.16 * w,
                                                   .height = 0.6 * h,
                                                   .fontSize = 8,
                                                   .onRelease = alive([this, p] { confirmRemoval(p); })});
    // Kept so that removeFriend can change the label while the request runs and restore it after a
    // failure.
    removeButton_ = btn;
    // The button is made at 0.85 of the width and slides to 0.82 in 300 ms, after a pause of 30
    // ms.
    engine::TransitionDef slide;
    slide.props.x = 0.82 * w;
    slide.time = 300;
    slide.delay = 30;
    sceneTransitions_.push_back(engine::transition::to(btn, slide));
}

// Takes the payload of a friend row and asks before removing. An older confirmation is replaced,
// and removing_ is reset, so each new confirmation allows one request.
void MenuScene::confirmRemoval(const Json& row) {
    qv::ui::playTap();
    const auto& s = shell::shellState();
    if (confirmGroup_) confirmGroup_->removeSelf();
    removing_ = false;
    confirmGroup_ = engine::display::newGroup(&view());
    confirmGroup_->name = names::kRemoveConfirm;
    qv::ui::newCover(confirmGroup_.get(), {.scale = 1.5});
    const double bw = 0.7 * s.W, bh = 0.55 * s.H;
    qv::ui::newBox(confirmGroup_.get(), {.x = s.W / 2, .y = s.H / 2, .width = bw, .height = bh});
    ui::text(*confirmGroup_, "Remove Friend", s.W / 2, s.H / 2 - 0.38 * bh, 14);
    // No blank follows "remove" because the name in the payload begins with two. The handle to
    // this text lets a failed removal put its message in the same place.
    confirmText_ =
        ui::text(*confirmGroup_,
                 "Do you want to remove" + row.value("name", std::string()) + " from your Friends List?",
                 s.W / 2, s.H / 2 - 0.08 * bh, 10, engine::TextAlign::Center, 0.6 * s.W);
    // Shared by Nevermind and the close button. It takes down the question only; the friend row
    // keeps its Remove button.
    auto close = alive([this] {
        menuBusy = false;
        qv::ui::playTap();
        if (confirmGroup_) confirmGroup_->removeSelf();
        confirmGroup_.reset();
    });
    qv::ui::newPictureButton(confirmGroup_.get(), {.id = names::kYesRemove,
                                                   .label = "Yes",
                                                   .art = "redButton",
                                                   .x = s.W / 2 - 0.15 * s.W,
                                                   .y = s.H / 2 + 0.25 * bh,
                                                   .width = ui::menuButtonWidth(),
                                                   .height = ui::menuButtonHeight(),
                                                   .fontSize = 10,
                                                   .onRelease = alive([this, row] { removeFriend(row); })});
    qv::ui::newPictureButton(confirmGroup_.get(), {.id = names::kNevermind,
                                                   .label = "Nevermind",
                                                   .art = "greenButton",
                                                   .x = s.W / 2 + 0.15 * s.W,
                                                   .y = s.H / 2 + 0.25 * bh,
                                                   .width = ui::menuButtonWidth(),
                                                   .height = ui::menuButtonHeight(),
                                                   .fontSize = 10,
                                                   .onRelease = close});
    qv::ui::newCloseButton(confirmGroup_.get(), {.id = "closeConfirmBtn",
                                                 .x = s.W / 2 + bw / 2 - 0.03 * s.W,
                                                 .y = s.H / 2 - bh / 2 + 0.05 * s.H,
                                                 .size = 0.09 * s.H,
                                                 .onRelease = close});
}

// Sends a removal record and changes the local list once the backend has accepted it. The callback
// gets a copy of the id, since the row and the confirmation may be gone by then. removing_ stays
// set after the answer as well, and only a new confirmation clears it.
void MenuScene::removeFriend(const Json& row) {
    if (removing_) return;  // one removal per confirmation
    removing_ = true;
    menuBusy = false;
    qv::ui::playTap();
    // The row shows the removal under way; a refused removal gives the row its button back.
    if (auto btn = removeButton_.lock()) {
        btn->setLabel("Removed");
        btn->setEnabled(false);
    }
    const std::string friendId = row.value("id", std::string());
    // Removal uses the same collection as friend requests and is told apart by the status
    // "remove". A payload without rank or level falls back to 1 and 0.
    Json record = {{"requesterObjectId", g_.userId.value_or("")},
                   {"requesterName", g_.name},
                   {"newFriendObjectId", friendId},
                   {"newFriendName", row.value("name", std::string())},
                   {"status", "remove"},
                   {"rank", row.value("rank", Json(1))},
                   {"xtremeLevel", row.value("xtreme", Json(0))}};
    // The push id is optional; without one the key is left out rather than sent empty.
    if (g_.pushplayerId) record["requesterPushID"] = *g_.pushplayerId;
    // The removal record goes first: only once the other side can learn of it is the friend dropped here.
    nubix.createObject(
        "FriendRequests", record,
        alive([this, friendId](const NubixResponse& r, const engine::net::HttpEvent&) {
            menuBusy = false;
            // On failure the local list is not touched. The row's button is enabled again and the
            // question turns into an explanation.
            if (r.failed()) {
                if (auto btn = removeButton_.lock()) {
                    btn->setLabel("Remove");
                    btn->setEnabled(true);
                }
                if (auto t = confirmText_.lock())
                    t->setText(
                        "The friend could not be removed right now.\n\nYour friends list is unchanged; "
                        "please try again later.");
                // The Yes button is taken away because removing_ would ignore another tap. To try
                // again, the player closes this question and touches Remove once more.
                if (confirmGroup_)
                    if (auto* yes = confirmGroup_->find(names::kYesRemove)) yes->removeSelf();
                return;
            }
            auto& list = g_.friendsList;
            // Removes every entry with this id, so duplicates go too. An entry without an id never
            // equals the string and stays.
            std::erase_if(list, [&](const FriendEntry& f) { return f.friendsObjectId == friendId; });
            // The connection may have dropped since the request was sent. Then the change is
            // written to the local save and playedOffline is set, instead of pushing the progress
            // to the backend. The result of that local write is not looked at.
            if (isOnline(g_)) {
                progressSync().nubixPush();
            } else {
                g_.playedOffline = 1;
                (void)saveStore().dbPushSpecial();
            }
            // Comes after the entry has been erased, so that the list is built without the removed
            // friend; the table is redrawn last.
            socialSync().buildFriendsList();
            if (confirmGroup_) confirmGroup_->removeSelf();
            confirmGroup_.reset();
            showFriends();
        }));
}

// Slides a search panel in over the friends list. It needs the open popup as its parent. menuBusy
// remains set when this method returns, which blocks a second opening while the panel is up;
// closeSearchPanel releases it.
void MenuScene::openSearchPanel() {
    if (menuBusy || !friendsPopup_) return;
    qv::ui::playTap();
    menuBusy = true;
    const auto& s = shell::shellState();
    if (searchPanel_) searchPanel_->removeSelf();
    // Text and results of an earlier search are dropped, so the panel starts empty.
    searchText_.clear();
    candidates_.clear();
    searchPanel_ = engine::display::newGroup(friendsPopup_.get());
    searchPanel_->name = names::kSearchPanel;
    // Nearly transparent, as the popup beneath already has a cover that darkens the scene.
    qv::ui::newCover(searchPanel_.get(), {.alpha = 0.01, .scale = 1.5});
    const double bw = 0.76 * s.W, bh = 0.9 * s.H;
    qv::ui::newBox(searchPanel_.get(), {.x = s.W / 2, .y = s.H / 2, .width = bw, .height = bh});
    // The box image, the search button and the text field made after the slide all use this
    // height, so they line up.
    const double fieldY = s.H / 2 - 0.36 * bh;
    auto sb =
        engine::display::newImageRect(searchPanel_.get(), "images/searchBox.png", 0.5 * s.W, 0.09 * s.H);
    sb->x = s.W / 2 - 0.03 * s.W;
    sb->y = fieldY;
    qv::ui::newPictureButton(searchPanel_.get(), {.id = names::kSearchButton,
                                                  .label = "",
                                                  .art = "searchButton",
                                                  .x = s.W / 2 + 0.25 * s.W,
                                                  .y = fieldY,
                                                  .width = 0.07 * s.W,
                                                  .height = 0.07 * s.W,
                                                  .fontSize = 8,
                                                  .onRelease = alive([this] { runFriendSearch(); })});
    engine::widget::TableViewDef def;
    def.id = names::kSearchResults;
    def.x = s.W / 2;
    def.y = s.H / 2 + 0.08 * s.H;
    def.width = bw * 0.9;
    def.height = bh * 0.68;
    def.hideBackground = true;
    def.onRowRender = alive([this](const engine::widget::RowRenderEvent& e) { renderSearchRow(e); });
    def.onRowTouch = alive([this](const engine::widget::RowTouchEvent& e) { searchRowTouched(e); });
    addFriendTableview_ = engine::widget::newTableView(searchPanel_.get(), def);
    qv::ui::newCloseButton(searchPanel_.get(), {.id = names::kCloseSearch,
                                                .x = s.W / 2 + bw / 2 - 0.03 * s.W,
                                                .y = s.H / 2 - bh / 2 + 0.05 * s.H,
                                                .size = 0.09 * s.H,
                                                .onRelease = alive([this] { closeSearchPanel(); })});
    // The panel's own close button lies where the popup's would show through: one close button at a time.
    if (auto* under = friendsPopup_->find(names::kCloseFriends)) under->isVisible = false;
    // The parts are laid out in screen positions, so the panel's place is x 0. It starts one
    // screen width to the right and slides there in 200 ms.
    searchPanel_->x = s.W;
    engine::TransitionDef in;
    in.props.x = 0;
    in.time = 200;
    // The text field is created once the panel has come to rest. The panel may have been closed
    // during the slide, so this is checked first. The shell state is captured as a copy and does
    // not depend on the reference above.
    in.onComplete = alive([this, fieldY, s](engine::DisplayObject&) {
        if (!searchPanel_) return;
        engine::native::TextFieldDef f;
        f.id = names::kSearchField;
        f.placeholder = "username or email";
        f.x = s.W / 2 - 0.03 * s.W;
        f.y = fieldY;
        f.width = 0.44 * s.W;
        f.height = 0.07 * s.H;
        f.hasBackground = false;
        f.textColor = engine::Color::rgb(0.5, 0.5, 0.5);
        // Every change is stored as it is typed, so the text is known even if editing never
        // formally ends. Submitting also puts the keyboard away, but the search itself starts with
        // the button.
        f.listener = alive([this](const engine::native::UserInputEvent& e) {
            if (e.phase == "ended" || e.phase == "submitted") {
                searchText_ = e.text;
                if (e.phase == "submitted") engine::native::setKeyboardFocus(nullptr);
            } else if (e.phase == "editing") {
                searchText_ = e.text;
            }
        });
        auto field = engine::native::newTextField(searchPanel_.get(), f);
        // Lets runFriendSearch read the field directly.
        searchField_ = field;
        engine::native::setKeyboardFocus(field.get());
    });
    sceneTransitions_.push_back(engine::transition::to(searchPanel_, in));
}

// Undoes openSearchPanel: it releases menuBusy, puts the keyboard away and shows the popup's own
// close button again.
void MenuScene::closeSearchPanel() {
    qv::ui::playTap();
    menuBusy = false;
    engine::native::setKeyboardFocus(nullptr);
    if (searchPanel_) searchPanel_->removeSelf();
    searchPanel_.reset();
    if (friendsPopup_)
        if (auto* under = friendsPopup_->find(names::kCloseFriends)) under->isVisible = true;
    addFriendTableview_.reset();
    // Answers still on their way carry the old number and are ignored when they arrive.
    ++searchGeneration_;
}

// Looks a player up in one or two steps. Text with an "@" is first tried as an exact address and
// then, after that answer, as a name; other text goes straight to the name search. Both steps
// collect into candidates_, and the name step draws the rows.
void MenuScene::runFriendSearch() {
    qv::ui::playTap();
    candidates_.clear();
    if (!isOnline(g_)) return;
    // What the field holds now counts, whether or not its editing has ended.
    if (auto f = searchField_.lock())
        if (auto* field = dynamic_cast<engine::native::TextField*>(f.get())) searchText_ = field->text();
    const std::string text = clippedSearchText(searchText_);
    // Each search gets its own number, which its callbacks compare with the current one. If search
    // 8 starts while 7 is waiting, the answers to 7 are dropped instead of mixing with the new
    // results.
    const int generation = ++searchGeneration_;
    const std::string refused = appSettings().blockedUserId;
    // Adds the allowed users of an answer to candidates_, skipping ids already there, since the
    // address step and the name step can find the same player. With a limit of 20 per query, at
    // most 40 entries are compared, so a plain loop will do.
    auto take = [this, refused](const Json& answer) {
        if (!answer.is_array()) return;
        for (const auto& u : answer) {
            if (!searchCandidateAllowed(u, g_, refused)) continue;
            const std::string id = str(u, "myObjectId");
            bool seen = false;
            for (const auto& c : candidates_) seen = seen || str(c, "myObjectId") == id;
            if (!seen) candidates_.push_back(u);
        }
    };
    // A separate callable because it is started from two places: at once, or from the answer to
    // the address query.
    auto byName = alive([this, text, generation, take] {
        NubixQuery q;
        // The text is escaped before it goes into the pattern, so a dot or a star that was typed
        // matches itself. The option "i" makes the match ignore case.
        q.where = Json{{"name", Json{{"$regex", ModNubix::escapePattern(text)}, {"$options", "i"}}}};
        q.limit = 20;
        nubix.getObjects(
            "userData", q,
            alive([this, generation, take](const NubixResponse& r, const engine::net::HttpEvent&) {
                // Three reasons to drop the answer: a newer search or a closed panel has moved the
                // number on, the request failed, or there is no table to fill.
                if (generation != searchGeneration_ || r.failed() || !addFriendTableview_) return;
                take(r.result);
                // Sorts address and name hits together. The comparison is by bytes, so "Zed" comes
                // before "adam"; equal names keep the order in which they were found.
                std::stable_sort(candidates_.begin(), candidates_.end(), [](const Json& a, const Json& b) {
                    return str(a, "name") < str(b, "name");
                });
                // The deleted rows take their Send Request button with them, so no row counts as
                // selected any more.
                addFriendTableview_->deleteAllRows();
                rowSelected_ = 0;
                // Reported here and not after the address step, because only now have both steps
                // had their chance.
                if (candidates_.empty()) {
                    addFriendTableview_->insertRow(plainRow(50, Json{{"kind", "none"}}));
                    return;
                }
                for (std::size_t i = 0; i < candidates_.size(); ++i)
                    addFriendTableview_->insertRow(
                        plainRow(50, Json{{"kind", "candidate"}, {"user", candidates_[i]}}));
            }));
    });
    // A player is found by the exact address or by name; addresses are never searched by pattern.
    std::string email = text;
    // The address query is an exact match, so case has to be levelled first. The cast to unsigned
    // char is needed because tolower is undefined for negative char values, which bytes of
    // non-ASCII text can be.
    for (char& c : email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Without an "@" the text cannot be an address, so that request is saved.
    if (email.find('@') == std::string::npos) {
        if (addFriendTableview_) addFriendTableview_->deleteAllRows();
        byName();
        return;
    }
    NubixQuery q;
    q.where = Json{{"email", email}};
    q.limit = 20;
    nubix.getObjects(
        "userData", q,
        alive([this, generation, take, byName](const NubixResponse& r, const engine::net::HttpEvent&) {
            if (generation != searchGeneration_ || r.failed()) return;
            // Old rows go before the name query starts, so results of the previous search do not
            // stand there while it runs.
            if (addFriendTableview_) addFriendTableview_->deleteAllRows();
            take(r.result);
            byName();
        }));
}

// The payload holds the user record as the backend sent it, so the keys differ from those of the
// friends table: "xtremeLevel" here, "xtreme" there. Missing fields are passed on as null.
void MenuScene::renderSearchRow(const engine::widget::RowRenderEvent& e) {
    const Json p = params(*e.row);
    engine::Group& v = *e.row->view();
    const double w = e.row->width(), h = e.row->height();
    if (p.value("kind", "") == "none") {
        ui::text(v, "No users found", w / 2, h / 2, 10);
        return;
    }
    const Json u = p.value("user", Json());
    ui::rankBadge(v, shownRank(u.value("rank", Json())), shownCount(u.value("xtremeLevel", Json())), 0.08 * w,
                  h / 2, 0.8 * h);
    ui::text(v, shownText(u.value("name", Json())), 0.2 * w, h / 2, 10, engine::TextAlign::Left)->name =
        "searchRow" + std::to_string(e.row->index());
}

// Works like friendsRowTouched with a Send Request button: one row at a time is selected, and the
// notice that nothing was found does not react.
void MenuScene::searchRowTouched(const engine::widget::RowTouchEvent& e) {
    if (e.phase != "release") return;
    const Json p = params(*e.row);
    if (p.value("kind", "") != "candidate") return;
    qv::ui::playTap();
    const double w = e.row->width(), h = e.row->height();
    if (rowSelected_ == e.row->index()) {
        // The same row again: its button slides out to the right in 100 ms and goes.
        rowSelected_ = 0;
        // The handle is cleared before the slide starts, so a further tap does not find a button
        // that is already leaving. The button removes itself when the slide ends.
        if (auto old = sendButton_.lock()) {
            sendButton_.reset();
            engine::TransitionDef out;
            out.props.x = 1.2 * w;
            out.time = 100;
            out.onComplete = [](engine::DisplayObject& b) { b.removeSelf(); };
            sceneTransitions_.push_back(engine::transition::to(old, out));
        }
        return;
    }
    // When another row is chosen, the old button vanishes at once, without the slide.
    if (auto old = sendButton_.lock()) old->removeSelf();
    rowSelected_ = e.row->index();
    const Json user = p.value("user", Json());
    // The button sends once; its label then says what came of it.
    auto holder = std::make_shared<std::weak_ptr<engine::widget::Button>>();
    // The button's callback needs the button, which does not exist until this call returns. The
    // holder is filled just afterwards. It keeps a weak reference, because a strong one would make
    // the button own itself through its callback and never be freed.
    auto btn = qv::ui::newPictureButton(&*e.row->view(), {.id = names::kSendRequest,
                                                          .label = "Send Request",
                                                          .art = "blueButton",
                                                          .x = 0.85 * w,
                                                          .y = h / 2,
                                                          .width = 0.22 * w,
                                                          .height = 0.6 * h,
                                                          .fontSize = 8,
                                                          .onRelease = alive([this, user, holder] {
                                                              auto b = holder->lock();
                                                              // A disabled button means that a request is running
                                                              // or has been sent, so further taps do nothing.
                                                              if (!b || !b->isEnabled()) return;
                                                              b->setEnabled(false);
                                                              qv::ui::playTap();
                                                              // sendFriendRequest takes the button from this
                                                              // member, so it must be the one just pressed.
                                                              sendButton_ = b;
                                                              sendFriendRequest(user, 0);
                                                          })});
    *holder = btn;
    sendButton_ = btn;
    engine::TransitionDef slide;
    slide.props.x = 0.82 * w;
    slide.time = 300;
    slide.delay = 30;
    sceneTransitions_.push_back(engine::transition::to(btn, slide));
}

// Creates the request record, keeps a local copy for the Requests view and sends a push. All
// outcomes, including being offline, end in settle, which reports on the button and cleans up.
void MenuScene::sendFriendRequest(const Json& candidate, int) {
    menuBusy = false;
    const std::string id = str(candidate, "myObjectId");
    // Copied now, because the player may select another row before the answer comes and
    // sendButton_ would then name a different button.
    auto button = sendButton_;
    // A failure enables the button again, so the player can retry. A success leaves it disabled
    // and takes the row out shortly afterwards.
    auto settle = [this, id, button](bool sent) {
        menuBusy = false;
        if (auto b = button.lock()) b->setLabel(sent ? "Sent" : "Not sent");
        if (!sent) {
            if (auto b = button.lock()) b->setEnabled(true);
            return;
        }
        // The delay of 300 ms leaves "Sent" readable before the row goes. The row is looked up by
        // the user's id and not by its number, since the table may have changed by then.
        later(300, [this, id] {
            menuBusy = false;
            if (!addFriendTableview_) return;
            for (std::size_t i = 1; i <= addFriendTableview_->numRows(); ++i) {
                auto* row = addFriendTableview_->row(static_cast<int>(i));
                const Json p = row ? params(*row) : Json();
                if (str(p.value("user", Json()), "myObjectId") == id) {
                    // Deleting shifts the rows behind it, so the loop must stop here rather than
                    // go on with old numbers.
                    addFriendTableview_->deleteRow(static_cast<int>(i));
                    if (rowSelected_ == static_cast<int>(i)) rowSelected_ = 0;
                    break;
                }
            }
        });
    };
    if (!isOnline(g_)) {
        settle(false);
        return;
    }
    // Names, ranks and levels of both sides are stored in the record, so that either player's
    // Requests view can be drawn without looking up the other account. The status starts as "none"
    // and is changed by the answer.
    Json record = {{"requesterObjectId", g_.userId.value_or("")},
                   {"requesterName", g_.name},
                   {"newFriendObjectId", id},
                   {"newFriendName", shownText(candidate.value("name", Json()))},
                   {"requesterXtremeLevel", g_.collectTable.extremeLevel.value_or(0)},
                   {"newFriendXtremeLevel", shownCount(candidate.value("xtremeLevel", Json()))},
                   {"status", "none"},
                   {"requesterRank", g_.rank},
                   {"newFriendRank", shownRank(candidate.value("rank", Json()))}};
    if (g_.pushplayerId) record["requesterPushID"] = *g_.pushplayerId;
    nubix.createObject(
        "FriendRequests", record,
        alive([this, record, id, settle](const NubixResponse& r, const engine::net::HttpEvent&) {
            // An answer without an objectId counts as a failure: without that id the request could
            // not be cancelled later.
            if (r.failed() || !r.result.is_object() || !r.result.contains("objectId")) {
                settle(false);
                return;
            }
            // The local copy gets the new objectId, which cancelFriendRequest needs, and leaves
            // out the push id, which the Requests view does not use.
            Json kept = record;
            kept.erase("requesterPushID");
            kept["objectId"] = r.result["objectId"];
            if (!g_.sentFriendRequests.is_array()) g_.sentFriendRequests = Json::array();
            g_.sentFriendRequests.push_back(kept);
            // The push goes out after the record exists, so the friend is not told of a request
            // that failed.
            notifyFriend(id, " " + g_.name + " has sent you a friend request.");
            settle(true);
        }));
}

// Fills the same table as showFriends with the open requests, received ones first and sent ones
// below. It draws from g_ without asking the backend, and does nothing when the popup is closed.
void MenuScene::showFriendRequests() {
    if (!friendsListView_) return;
    qv::ui::playTap();
    friendsListView_->deleteAllRows();
    removeRow_ = 0;
    // Carries the same "header" kind as in the friends view, so renderFriendsRow draws the same
    // tabs and a current badge count.
    friendsListView_->insertRow(plainRow(0.12 * shell::shellState().H, Json{{"kind", "header"}}));
    // The two lists name the other player by different keys. This maps both to the common "name",
    // "rank" and "xtreme", and keeps the full record under "request" for the buttons.
    auto each = [&](const Json& list, const char* kind, const char* nameKey, const char* rankKey,
                    const char* xKey) {
        if (!list.is_array()) return;
        for (const auto& r : list)
            friendsListView_->insertRow(plainRow(50, Json{{"kind", kind},
                                                          {"name", shownText(r.value(nameKey, Json()))},
                                                          {"rank", r.value(rankKey, Json())},
                                                          {"xtreme", r.value(xKey, Json())},
                                                          {"request", r}}));
    };
    // In a received request the other player is the requester; in a sent one it is the new friend.
    each(g_.receivedFriendRequests, "received", "requesterName", "requesterRank", "requesterXtremeLevel");
    each(g_.sentFriendRequests, "sent", "newFriendName", "newFriendRank", "newFriendXtremeLevel");
    // The notice appears only if both lists are empty; a list that is no array counts as empty.
    const bool none = (!g_.receivedFriendRequests.is_array() || g_.receivedFriendRequests.empty()) &&
                      (!g_.sentFriendRequests.is_array() || g_.sentFriendRequests.empty());
    if (none)
        friendsListView_->insertRow(
            plainRow(50, Json{{"kind", "empty"}, {"text", " No friend requests..."}}));
}

// Updates the badges after the number of received requests has changed. Those in the popup's
// header are changed in place, which avoids rebuilding the table.
void MenuScene::updateRequestBadges() {
    updateRedBadges();
    if (!friendsListView_) return;
    const int n =
        g_.receivedFriendRequests.is_array() ? static_cast<int>(g_.receivedFriendRequests.size()) : 0;
    // The header may not be drawn at the moment, and then the lookup finds nothing. The cast holds
    // because friendsHeader gives this name to a text label.
    if (auto* t = friendsListView_->find(names::kRedText2)) {
        static_cast<engine::Text*>(t)->setText(std::to_string(n));
        t->isVisible = n > 0;
    }
    if (auto* c = friendsListView_->find(names::kRedBadge2)) c->isVisible = n > 0;
}

// The request leaves the local list and the screen at once, while the backend is told in the
// background. If accepted, the chain is: set the status, fetch the requester's account, add the
// friend, store the list, send the push. If the status cannot be set, nothing after it happens.
void MenuScene::answerFriendRequest(const Json& request, bool accept) {
    qv::ui::playTap();
    const std::string objectId = str(request, "objectId");
    const std::string requester = str(request, "requesterObjectId");
    if (g_.receivedFriendRequests.is_array()) {
        // Rebuilt without the answered request, matched by objectId; the badges are updated after
        // that because they count this list.
        Json rest = Json::array();
        for (const auto& r : g_.receivedFriendRequests)
            if (str(r, "objectId") != objectId) rest.push_back(r);
        g_.receivedFriendRequests = rest;
    }
    updateRequestBadges();
    // These callbacks are not bound to the scene and do not capture it, so an accepted request is
    // carried through even if the menu is left. They work on copies and reach the state through
    // globals().
    const std::string me = g_.name;
    // The status goes first: a request whose record is gone adds no friend and tells nobody.
    nubix.updateObject(
        "FriendRequests", objectId, {{"status", accept ? "accepted" : "declined"}},
        [accept, requester, me](const NubixResponse& r, const engine::net::HttpEvent&) {
            if (r.failed()) return;
            if (!accept) {
                notifyFriend(requester, me + " has declined your friend request.");
                return;
            }
            // The account is fetched so that the new entry has the requester's current name and
            // rank, not those from when the request was made.
            nubix.getUser(requester, [requester, me](const NubixResponse& u, const engine::net::HttpEvent&) {
                if (u.failed() || !u.result.is_object()) return;
                Globals& g = globals();
                FriendEntry f;
                // Falls back to the id from the request if the answer has none, so the entry can
                // be matched later.
                f.friendsObjectId = u.result.value("objectId", requester);
                // Each field is taken only if it has the expected type and otherwise stays unset.
                // friendJson then supplies defaults, such as rank 1.
                if (u.result.contains("name") && u.result["name"].is_string())
                    f.name = u.result["name"].get<std::string>();
                if (u.result.contains("rank") && u.result["rank"].is_number())
                    f.rank = u.result["rank"].get<double>();
                // A value that is no string does not fit the typed field, so it is kept under the
                // same key in extra instead of being lost.
                if (u.result.contains("updatedAt")) {
                    if (u.result["updatedAt"].is_string())
                        f.updatedAt = u.result["updatedAt"].get<std::string>();
                    else
                        f.extra["updatedAt"] = u.result["updatedAt"];
                }
                if (u.result.contains("fb_user_id") && u.result["fb_user_id"].is_string())
                    f.fb_user_id = u.result["fb_user_id"].get<std::string>();
                // Accepting two requests from the same player must not list them twice.
                const bool already =
                    std::any_of(g.friendsList.begin(), g.friendsList.end(),
                                [&](const FriendEntry& e) { return e.friendsObjectId == f.friendsObjectId; });
                if (!already) g.friendsList.push_back(f);
                // The list is sent even if the friend was already in it. It is built again only
                // after the backend has taken it.
                progressSync().sendFriendsList([](bool ok) {
                    if (ok) socialSync().buildFriendsList();
                });
                notifyFriend(requester, me + " has accepted your friend request.");
            });
        });
    // Runs right after the request is sent, without waiting for the answer, so the row disappears
    // immediately.
    showFriendRequests();
}

// Withdraws a request the player sent: out of the local list first, then deleted on the backend by
// objectId. No callback is passed, so the row stays gone whatever the backend answers, and the
// friend gets no push.
void MenuScene::cancelFriendRequest(const Json& request) {
    qv::ui::playTap();
    const std::string objectId = str(request, "objectId");
    if (g_.sentFriendRequests.is_array()) {
        Json rest = Json::array();
        for (const auto& r : g_.sentFriendRequests)
            if (str(r, "objectId") != objectId) rest.push_back(r);
        g_.sentFriendRequests = rest;
    }
    nubix.deleteObject("FriendRequests", objectId);
    showFriendRequests();
}

}  // namespace qv::menu
