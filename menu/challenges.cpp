// The Challenges popup: the three lists from the backend, their rows and the detail popup.
#include <cstdio>

#include "app/save/online.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "menu/menu.hpp"
#include "menu/menu_scene.hpp"
#include "menu/ui.hpp"

namespace qv::menu {
namespace {

// Indexed by list number, which is the same everywhere in this popup: 0 received, 1 sent, 2
// complete. The headers, row colours, wantList_ and shownList_ use the same order, so a new list
// must be added in all of these places.
const char* const kEmptyText[3] = {" No Received challenges. ", " No Sent challenges. ",
                                   " No Completed challenges. "};
// Red, yellow and green in list order, matching the art of the three tab buttons.
// showChallengeList adds the alpha: 0.4 for a resting row and 0.1 while it is pressed.
const double kRowColour[3][3] = {{0.8, 0, 0}, {0.8, 0.8, 0}, {0, 0.8, 0}};

// A missing key or a record that is no object reads as 0. The list filters take a time of 0 as
// "has not raced yet", so a record without friendTime counts as still open.
double num(const Json& r, const char* k) {
    return r.is_object() && r.contains(k) ? numberOr(r[k], 0) : 0;
}
// Yields an empty string for a missing key, a value of another type or a record that is no object,
// so callers can compare ids without checking the shape first.
std::string str(const Json& r, const char* k) {
    return r.is_object() && r.contains(k) && r[k].is_string() ? r[k].get<std::string>() : std::string();
}

// The result is an array even when the answer is not, so a malformed answer becomes an empty list.
// The predicate is handed objects only, and the order of the answer is preserved.
Json kept(const Json& answer, const std::function<bool(const Json&)>& keep) {
    Json out = Json::array();
    if (answer.is_array())
        for (const auto& r : answer)
            if (r.is_object() && keep(r)) out.push_back(r);
    return out;
}

// The pointer form of any_cast gives null on a type mismatch instead of throwing. The payload must
// therefore be stored as exactly Json; a row carrying another type comes back as a null Json.
Json params(const engine::widget::TableRow& row) {
    if (const Json* j = std::any_cast<Json>(&row.params())) return *j;
    return Json();
}

}  // namespace

// Asks the backend for one of four kinds. "received" and "complete1" match records where the
// player is the friend, "sent" and "complete2" those the player created. The Complete list needs
// both of the latter halves, since a finished challenge may have been started by either side.
// Offline or without an account id nothing is sent.
void MenuScene::fetchChallenges(const std::string& kind) {
    if (!isOnline(g_) || !g_.userId) return;
    const std::string me = *g_.userId;
    const bool friendSide = kind == "received" || kind == "complete1";
    NubixQuery q;
    q.where = Json{{friendSide ? "friendObjId" : "creatorObjId", me}};
    q.order = "createdAt";
    // "complete1" opens a new round and "complete2" joins the current one, so "complete1" must be
    // asked first. With the counter at 4, a tap gives both requests round 5; a second tap makes it
    // 6, and good answers still carrying 5 are dropped.
    const int round = kind == "complete1" ? ++completeRound_ : completeRound_;
    nubix.getObjects("Challenges", q,
                     alive([this, kind, me, round](const NubixResponse& r, const engine::net::HttpEvent&) {
                         // A null Json marks this half as answered without a list. That differs
                         // from an empty optional, which means still waiting, and lets
                         // applyComplete finish the pair while keeping the old list.
                         if (r.failed()) {
                             // The list stays as it was; a wait overlay of the popup must not stay up.
                             if (kind == "complete1")
                                 complete1_ = Json();
                             else if (kind == "complete2")
                                 complete2_ = Json();
                             // rfind with position 0 is a prefix test, so it catches both
                             // "complete1" and "complete2".
                             if (kind.rfind("complete", 0) == 0)
                                 applyComplete();
                             else if (challengesPopupOpen_)
                                 shell::loadingScreenSimple(0);
                             return;
                         }
                         if (kind == "received") {
                             // Two conditions make a challenge open for this player: somebody else
                             // created it, and friendTime is still 0. Once the friend has raced,
                             // the record drops out here and can turn up under Complete.
                             g_.receivedChallenges = kept(r.result, [&](const Json& c) {
                                 return str(c, "creatorObjId") != me && num(c, "friendTime") == 0;
                             });
                             sortChallenges(g_.receivedChallenges);
                             // Runs whether or not the popup is open, because the stored list has
                             // changed in either case.
                             updateBlueBadge();
                             // The answer is stored in any case but drawn only if the player still
                             // wants this list. Someone who has moved on to another tab is not
                             // thrown back by a late answer.
                             if (challengesPopupOpen_ && wantList_ == 0) showChallengeList(0);
                         } else if (kind == "sent") {
                             // A sent challenge shows up once its creator has a time of their own
                             // and the friend has none. One whose creator has not finished the
                             // race stays hidden.
                             g_.sentChallenges = kept(r.result, [&](const Json& c) {
                                 return str(c, "creatorObjId") == me && num(c, "creatorTime") != 0 &&
                                        num(c, "friendTime") == 0;
                             });
                             sortChallenges(g_.sentChallenges);
                             if (challengesPopupOpen_ && wantList_ == 1) showChallengeList(1);
                         } else {
                             if (round != completeRound_) return;  // a newer pair was asked for
                             // Complete means that both times are set. The same test serves both
                             // halves, as the query has already chosen the side.
                             auto both = kept(r.result, [](const Json& c) {
                                 return num(c, "creatorTime") != 0 && num(c, "friendTime") != 0;
                             });
                             if (kind == "complete1")
                                 complete1_ = both;
                             else
                                 complete2_ = both;
                             applyComplete();
                         }
                     }));
}

// The friend-side answer starts the Complete list and the creator-side one follows, whichever came first.
void MenuScene::applyComplete() {
    // Each half is an optional with three states: empty while the request runs, null after a
    // failure, an array after an answer. Whichever callback comes second finds both filled and
    // does the work.
    if (!complete1_ || !complete2_) return;
    // One failed half is enough to leave the stored list untouched, since half a list would look
    // as if challenges had vanished.
    if (complete1_->is_array() && complete2_->is_array()) {
        Json all = *complete1_;
        for (const auto& c : *complete2_) all.push_back(c);
        sortChallenges(all);
        g_.completeChallenges = all;
    }
    // Emptied after use, so that the next round waits for two new answers instead of pairing one
    // with a leftover.
    complete1_.reset();
    complete2_.reset();
    // Also reached after a failure. The redraw then shows the old list again and, through
    // showChallengeList, takes down the loading screen.
    if (challengesPopupOpen_ && wantList_ == 2) showChallengeList(2);
}

// menuBusy guards against double taps. A call that finds it set clears it and opens nothing, so
// the next call gets through. The offline case ends in the server notice and must release the flag
// itself.
void MenuScene::openChallengesPopup() {
    if (menuBusy) {
        menuBusy = false;
        return;
    }
    menuBusy = true;
    if (!isOnline(g_)) {
        serverRequiredPopup(
            "A Connection to the Quorvex Racing Servers is Required to Accept, View, and Issue Race "
            "Challenges with your Friends.");
        menuBusy = false;
        return;
    }
    // Cleared only once the popup is really going to open; both early returns above leave the
    // request standing.
    g_.goToChallenges = false;
    qv::ui::playTap();
    // Both are set before the list is drawn, because answers arriving later look at them to decide
    // whether and what to redraw.
    challengesPopupOpen_ = true;
    wantList_ = 0;
    const auto& s = shell::shellState();
    // The cover lives in its own group beside the popup, not inside it, so closeChallengesPopup
    // has to remove the two separately.
    popupCover_ = engine::display::newGroup(&view());
    qv::ui::newCover(popupCover_.get(), {.scale = 1.5});
    challengesPopup_ = engine::display::newGroup(&view());
    challengesPopup_->name = names::kChallengesPopup;
    // Box and frame share this size. On a 480 by 320 screen it comes to about 322.6 by 304.
    const double bw = 0.672 * s.W, bh = 0.95 * s.H;
    qv::ui::newBox(challengesPopup_.get(), {.x = s.W / 2, .y = s.H / 2, .width = bw, .height = bh});
    auto frame = engine::display::newImageRect(challengesPopup_.get(), "images/blankBoxFrame.png", bw, bh);
    frame->x = s.W / 2;
    frame->y = s.H / 2;
    ui::text(*challengesPopup_, "Challenges", s.W / 2, s.H / 2 - 0.44 * bh, 16);
    engine::widget::TableViewDef def;
    def.id = names::kChallengeList;
    def.x = s.W / 2;
    def.y = s.H / 2 + 0.04 * s.H;
    def.width = 0.635 * s.W;
    def.height = 0.805 * s.H;
    def.hideBackground = true;
    def.onRowRender = alive([this](const engine::widget::RowRenderEvent& e) { renderChallengeRow(e); });
    def.onRowTouch = alive([this](const engine::widget::RowTouchEvent& e) { challengeRowTouched(e); });
    challengeList_ = engine::widget::newTableView(challengesPopup_.get(), def);
    qv::ui::newCloseButton(challengesPopup_.get(), {.id = names::kCloseChallenges,
                                                    .x = s.W / 2 + bw / 2 - 0.03 * s.W,
                                                    .y = s.H / 2 - bh / 2 + 0.05 * s.H,
                                                    .size = 0.1 * s.H,
                                                    .onRelease = alive([this] { closeChallengesPopup(); })});
    // Draws what is already stored in g_ and sends no request; tapping a tab is what fetches. It
    // has to follow the creation of challengeList_, without which showChallengeList returns at
    // once.
    showChallengeList(0);
    // An unset flag counts as not shown yet. It is set as the tutorial comes up, so later openings
    // skip the text.
    if (!g_.collectTable.firstTimeChallenges.value_or(false)) {
        g_.collectTable.firstTimeChallenges = true;
        showInfoPopup(
            "Tutorial",
            "Here you can view Challenges you've issued to and received from your friends.\n\nWin or lose, "
            "there's some extra Rezur for racing challenges; but if you win, you get refunded for the Nitros "
            "you used.");
    }
    menuBusy = false;
}

// Takes everything down, including a detail popup left open, which hangs on the scene's view
// rather than in this popup. After this, challengesPopupOpen_ keeps late answers from drawing:
// they still update the lists in g_. A shownList_ of -1 means no list is on screen.
void MenuScene::closeChallengesPopup() {
    qv::ui::playTap();
    if (challengesPopup_) challengesPopup_->removeSelf();
    if (popupCover_) popupCover_->removeSelf();
    if (detailPopup_) detailPopup_->removeSelf();
    challengesPopup_.reset();
    popupCover_.reset();
    detailPopup_.reset();
    challengeList_.reset();
    menuBusy = false;
    shell::loadingScreenSimple(0);
    for (bool& h : headerShown_) h = false;
    challengesPopupOpen_ = false;
    shownList_ = -1;
}

// Rebuilds the table from the lists in g_, so those must be up to date before the call. The
// argument indexes headerShown_, kRowColour and kEmptyText and must be 0, 1 or 2. Without a table,
// as after closing, the call does nothing.
void MenuScene::showChallengeList(int which) {
    if (!challengeList_) return;
    challengeList_->deleteAllRows();
    for (bool& h : headerShown_) h = false;
    shownList_ = which;
    // deleteAllRows took the tabs away as well, so the header goes in again first on each rebuild.
    // Its "kind" tells renderChallengeRow to draw the three tab buttons.
    engine::widget::RowDef header;
    header.id = "challengeHeader";
    header.isCategory = true;
    header.rowHeight = 0.111 * shell::shellState().H;
    header.rowColorDefault = header.rowColorOver = engine::Color::rgb(0.02, 0.09, 0.13);
    header.params = Json{{"kind", "header"}};
    challengeList_->insertRow(header);
    headerShown_[which] = true;
    const Json& list = which == 0   ? g_.receivedChallenges
                       : which == 1 ? g_.sentChallenges
                                    : g_.completeChallenges;
    const auto& c = kRowColour[which];
    // A list that was never fetched may not be an array at all; it is shown the same way as an
    // empty one.
    if (list.is_array() && !list.empty()) {
        for (const auto& rec : list) {
            engine::widget::RowDef row;
            row.id = "challengeRow";
            row.rowHeight = 60;
            row.rowColorDefault = engine::Color::rgb(c[0], c[1], c[2], 0.4);
            row.rowColorOver = engine::Color::rgb(c[0], c[1], c[2], 0.1);
            // The row carries its own copy of the record, so its buttons and the detail popup keep
            // working on it even if an answer replaces the list in g_ meanwhile.
            row.params = Json{{"kind", "challenge"}, {"list", which}, {"record", rec}};
            challengeList_->insertRow(row);
        }
    } else {
        engine::widget::RowDef row;
        row.id = "noneReceived";
        row.rowHeight = 50;
        row.rowColorDefault = row.rowColorOver = engine::Color::rgb(0, 0, 0, 0);
        row.params = Json{{"kind", "empty"}, {"text", kEmptyText[which]}};
        challengeList_->insertRow(row);
    }
    // Fetches end here when their list is wanted, so this is where the wait overlay comes down and
    // the menu is released.
    menuBusy = false;
    shell::loadingScreenSimple(0);
}

// Tapping a tab does not redraw anything by itself. It notes which list is wanted and asks for it;
// the old rows stay until the answer calls showChallengeList.
void MenuScene::tabTapped(int which) {
    if (menuBusy) return;
    qv::ui::playTap();
    if (!isOnline(g_)) {
        // The list stays as it is; the player learns why nothing new comes.
        serverRequiredPopup(
            "A Connection to the Quorvex Racing Servers is Required to Accept, View, and Issue Race "
            "Challenges with your Friends.");
        return;
    }
    headerShown_[which] = false;
    // Set before the request, as the answer compares against it. After quick taps on Sent and then
    // Complete it is 2, so the sent answer is stored without being drawn.
    wantList_ = which;
    if (which == 0)
        fetchChallenges("received");
    else if (which == 1)
        fetchChallenges("sent");
    else {
        // A half left from an earlier pair would be joined with a new one. Both are emptied first,
        // and "complete1" goes ahead because it starts the round that "complete2" joins.
        complete1_.reset();
        complete2_.reset();
        fetchChallenges("complete1");
        fetchChallenges("complete2");
    }
}

// Draws one row by the "kind" that showChallengeList stored in it: the tabs, the empty notice or a
// challenge. Sizes are fractions of the row, except for a few fixed button measures.
void MenuScene::renderChallengeRow(const engine::widget::RowRenderEvent& e) {
    const Json p = params(*e.row);
    engine::Group& v = *e.row->view();
    const double w = e.row->width(), h = e.row->height();
    const std::string kind = p.value("kind", "");
    if (kind == "header") {
        const char* labels[3] = {"Received", "Sent", "Complete"};
        const char* arts[3] = {"redButton", "yellowButton", "greenButton"};
        const char* ids[3] = {names::kReceivedTab, names::kSentTab, names::kCompleteTab};
        // Centres lie at 0.2, 0.5 and 0.8 of the width. With buttons a quarter of the width wide,
        // that leaves a gap of 0.05 between neighbours. The index is captured by value, so each
        // button keeps its own list number.
        for (int i = 0; i < 3; ++i)
            qv::ui::newPictureButton(&v, {.id = ids[i],
                                          .label = labels[i],
                                          .art = arts[i],
                                          .x = w * (0.2 + 0.3 * i),
                                          .y = h / 2,
                                          .width = w / 4,
                                          .height = h * 0.7,
                                          .fontSize = 9,
                                          .onRelease = alive([this, i] { tabTapped(i); })});
        return;
    }
    if (kind == "empty") {
        ui::text(v, p.value("text", ""), w / 2, h / 2, 10);
        return;
    }
    menuBusy = false;
    const Json rec = p["record"];
    const int list = p.value("list", 0);
    const bool complete = list == 2;
    const std::string me = g_.userId.value_or("");
    auto line = [&](const std::string& s, double x, double y, double size, double r, double gg, double b) {
        auto t = ui::text(v, s, x, y, size, engine::TextAlign::Left);
        t->setFillColor(r, gg, b);
        return t;
    };
    // Finished challenges show a blank instead of an age. For open ones, a record whose creation
    // moment cannot be determined is shown as expired.
    std::string age = " ";
    if (!complete) {
        auto created = challengeCreatedInstant(rec);
        age = " This challenge " +
              (created ? challengeAgeText(ui::nowSeconds() - *created) : std::string("is expired"));
    }
    line(age, 0.02 * w, 0.15 * h, 7, 0.5, 0.5, 0.5);
    // Fields are read with a null default, so a record lacking one still draws. The label's name
    // carries the row index, which tells the rows apart.
    line(" Created  By" + shownText(rec.value("creatorName", Json())), 0.02 * w, 0.35 * h, 8, 0.8, 0.8, 0)
        ->name = "challengeRow" + std::to_string(e.row->index());
    line(complete ? std::string(" Challenge Complete")
                  : " Waiting  on" + shownText(rec.value("friendName", Json())),
         0.02 * w, 0.55 * h, 8, 0, 0.7, 0.7);
    line(shownText(rec.value("raceStyle", Json()), 12) + " Race", 0.55 * w, 0.15 * h, 8, 0.8, 0.8, 0);
    line("Level " + std::to_string(shownRank(rec.value("Level", Json()))), 0.55 * w, 0.35 * h, 8, 0.5, 0.5,
         0.5);
    // The amounts are fixed text and are not read from the record; only the tense depends on
    // whether the race is over.
    line(complete ? std::string("1st Place earned 500 Rezur.  2nd Place received 250 Rezur")
                  : std::string("1st Place gets 500 Rezur.  2nd Place gets 250 Rezur"),
         0.3 * w, 0.85 * h, 6, 0.8, 0.8, 0);
    // Decided by account id, since names need not be unique.
    const bool iCreated = str(rec, "creatorObjId") == me;
    const double bh = 0.3 * h;
    struct Side {
        Json rank, xtreme;
        bool raced;
    };
    // The creator counts as having raced without a look at creatorTime, while the friend needs a
    // nonzero friendTime.
    Side creator{rec.value("creatorRank", Json()), rec.value("creatorXtremeLevel", Json()), true};
    Side friendSide{rec.value("friendRank", Json()), rec.value("friendXtremeLevel", Json()),
                    num(rec, "friendTime") != 0};
    // The player's own badge comes first, on the left, whichever role they have in the record.
    const Side sides[2] = {iCreated ? creator : friendSide, iCreated ? friendSide : creator};
    for (int i = 0; i < 2; ++i) {
        // Badges stand 1.1 badge heights apart. In a row 300 wide and 60 high a badge is 18, so
        // they sit at x 15 and 34.8, and each check mark is shifted 6.3 right and up from its
        // badge.
        const double x = 0.05 * w + i * bh * 1.1, y = 0.8 * h;
        ui::rankBadge(v, shownRank(sides[i].rank), shownCount(sides[i].xtreme), x, y, bh);
        if (sides[i].raced) {
            auto c = engine::display::newCircle(&v, x + bh * 0.35, y - bh * 0.35, 4);
            c->setFillColor(0, 0.7, 0);
            ui::text(v, "✓", x + bh * 0.35, y - bh * 0.35, 6);
        }
    }
    // A finished challenge can be deleted by either side, and an open one cancelled by its
    // creator. A received open challenge gets no button here; it is accepted or declined in the
    // detail popup.
    if (complete || iCreated) {
        const bool isDelete = complete;
        qv::ui::newPictureButton(
            &v, {.id = names::kRowAction + std::to_string(e.row->index()),
                 .label = isDelete ? "Delete" : "Cancel",
                 .art = "redButton",
                 .x = w - 30,
                 .y = h / 2,
                 .width = 50,
                 .height = 0.4 * h,
                 .fontSize = 8,
                 .onRelease = alive([this, rec, isDelete] { removeChallenge(rec, isDelete); })});
    }
}

// Acts on the release phase alone and ignores the header and the empty notice. The id is stored in
// the scene and in challengeData before the detail opens, because the Accept and Decline buttons
// there pass no record along.
void MenuScene::challengeRowTouched(const engine::widget::RowTouchEvent& e) {
    if (e.phase != "release") return;
    const Json p = params(*e.row);
    if (p.value("kind", "") != "challenge") return;
    qv::ui::playTap();
    const Json rec = p["record"];
    sentChallenge_ = str(rec, "objectId");
    g_.challengeData.activeChallenge = sentChallenge_;
    openChallengeDetail(rec);
}

// Shows both racers of one challenge, replacing a detail popup that is already open. detailRow_
// must be set before the table is made, since its rows hold just a flag for the side and read
// everything else from there.
void MenuScene::openChallengeDetail(const Json& rec) {
    const auto& s = shell::shellState();
    if (detailPopup_) detailPopup_->removeSelf();
    detailRow_ = rec;
    detailPopup_ = engine::display::newGroup(&view());
    detailPopup_->name = names::kDetailPopup;
    qv::ui::newCover(detailPopup_.get(), {.scale = 1.5});
    const double bw = 0.547 * s.W, bh = 0.694 * s.H;
    qv::ui::newBox(detailPopup_.get(), {.x = s.W / 2, .y = s.H / 2, .width = bw, .height = bh});
    ui::text(*detailPopup_, shownText(rec.value("raceStyle", Json()), 12) + " Race", s.W / 2,
             s.H / 2 - 0.42 * bh, 14);
    // The level is drawn large and at alpha 0.1, before the table, so it serves as a faint
    // backdrop to the two racer rows.
    auto levelWord = ui::text(*detailPopup_, "Level", s.W / 2, s.H / 2 - 0.2 * bh, 14);
    levelWord->setFillColor(0.5, 0.5, 0.5);
    levelWord->alpha = 0.1;
    auto level = ui::text(*detailPopup_, std::to_string(shownRank(rec.value("Level", Json()))), s.W / 2,
                          s.H / 2 + 0.1 * bh, 90);
    level->setFillColor(0.5, 0.5, 0.5);
    level->alpha = 0.1;

    const std::string me = g_.userId.value_or("");
    const double fTime = num(rec, "friendTime"), cTime = num(rec, "creatorTime");
    const bool bothRaced = fTime != 0 && cTime != 0;
    engine::widget::TableViewDef def;
    def.id = names::kDetailList;
    def.x = s.W / 2;
    def.y = s.H / 2 + 0.05 * bh;
    def.width = bw * 0.92;
    // Room for the two rows of 60 with 10 to spare.
    def.height = 130;
    def.hideBackground = true;
    def.noLines = true;
    def.onRowRender = alive([this, me, bothRaced](const engine::widget::RowRenderEvent& e) {
        const Json p = params(*e.row);
        engine::Group& v = *e.row->view();
        const double w = e.row->width(), h = e.row->height();
        const bool friendRow = p.value("friendRow", false);
        const Json& r = detailRow_;
        // The prefix builds the key names, so one piece of code draws both sides: "friend" gives
        // friendTime, friendRank and friendName, "creator" the matching three.
        const char* prefix = friendRow ? "friend" : "creator";
        const std::string idKey = friendRow ? "friendObjId" : "creatorObjId";
        const double t = num(r, (std::string(prefix) + "Time").c_str());
        // The own row is told by the account id: two players may carry the same name.
        const bool own = str(r, idKey.c_str()) == me;
        // The opponent's time stays hidden until both have raced, so nobody knows the time to beat
        // beforehand. If the creator has a time and the friend none, the friend sees "-" in both
        // rows while the creator sees their own time.
        const std::string shown = t != 0 && (own || bothRaced) ? timeText(t) : "-";
        ui::rankBadge(v, shownRank(r.value(std::string(prefix) + "Rank", Json())),
                      shownCount(r.value(std::string(prefix) + "XtremeLevel", Json())), 0.08 * w, h / 2,
                      0.65 * h);
        ui::text(v, shownText(r.value(std::string(prefix) + "Name", Json())), 0.18 * w, h / 2, 10,
                 engine::TextAlign::Left);
        ui::text(v, "Time", 0.55 * w, 0.3 * h, 8);
        auto tt = ui::text(v, shown, 0.55 * w, 0.65 * h, 10);
        tt->name = friendRow ? "detailFriendTime" : "detailCreatorTime";
        // Shown in the friend's row when the viewer did not create the challenge and the friend
        // has no time yet. The centres at 0.9 and 0.7 of the width with a width of 0.18 leave 0.02
        // between the buttons.
        if (friendRow && str(r, "creatorObjId") != me && num(r, "friendTime") == 0) {
            qv::ui::newPictureButton(&v, {.id = names::kAccept,
                                          .label = "Accept",
                                          .art = "greenButton",
                                          .x = w - 0.1 * w,
                                          .y = h / 2,
                                          .width = 0.18 * w,
                                          .height = 0.6 * h,
                                          .fontSize = 8,
                                          .onRelease = alive([this] { acceptChallenge(); })});
            qv::ui::newPictureButton(&v, {.id = names::kDecline,
                                          .label = "Decline",
                                          .art = "redButton",
                                          .x = w - 0.3 * w,
                                          .y = h / 2,
                                          .width = 0.18 * w,
                                          .height = 0.6 * h,
                                          .fontSize = 8,
                                          .onRelease = alive([this] { declineChallenge(); })});
        }
    });
    auto list = engine::widget::newTableView(detailPopup_.get(), def);
    // The friend's row is on top and the creator's below it, whoever is looking.
    for (bool friendRow : {true, false}) {
        engine::widget::RowDef row;
        row.rowHeight = 60;
        row.rowColorDefault = row.rowColorOver = engine::Color::rgb(0, 0, 0, 0);
        row.params = Json{{"friendRow", friendRow}};
        list->insertRow(row);
    }
    qv::ui::newCloseButton(detailPopup_.get(), {.id = names::kCloseDetail,
                                                .x = s.W / 2 + bw / 2 - 0.03 * s.W,
                                                .y = s.H / 2 - bh / 2 + 0.05 * s.H,
                                                .size = 0.09 * s.H,
                                                .onRelease = alive([this] { closeChallengeDetail(); })});
}

// Closes the detail alone; the list popup beneath stays open with its rows as they were.
void MenuScene::closeChallengeDetail() {
    qv::ui::playTap();
    menuBusy = false;
    if (detailPopup_) detailPopup_->removeSelf();
    detailPopup_.reset();
}

}  // namespace qv::menu
