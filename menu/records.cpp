// The Records popup: the player's and the friends' record times, level by level.
#include <cstdio>

#include "app/save/online.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "menu/hub_rules.hpp"
#include "menu/menu.hpp"
#include "menu/menu_scene.hpp"
#include "menu/ui.hpp"

namespace qv::menu {
namespace {

// Shows record times for one level at a time, with the player's own row beside those of the
// friends. openRecordsPopup fetches the friends' rows when it can, buildRecordsPopup joins them
// with a row made from the local state, and fillRecordsLevel sorts recordRows_ and fills the
// table. Table rows hold an index into recordRows_ and not the data, so a new sort must be
// followed by new table rows. A swipe changes recordsLevel_ and runs fillRecordsLevel again.
Json params(const engine::widget::TableRow& row) {
    if (const Json* j = std::any_cast<Json>(&row.params())) return *j;
    return Json();
}

// The cast drops the fraction, so 12.9 becomes "12", where std::to_string on the double would
// print six decimals.
std::string whole(double v) {
    return std::to_string(static_cast<long long>(v));
}

}  // namespace

// menuBusy stays set while the query runs, so a second tap is ignored until buildRecordsPopup
// clears it. Without a query the popup is built before this method returns.
void MenuScene::openRecordsPopup() {
    if (menuBusy) return;
    menuBusy = true;
    qv::ui::playTap();
    shell::loadingScreenSimple(1);
    Json ids = Json::array();
    // Local play empties the friends list, which leaves ids empty and so skips the query below.
    // Otherwise friends without an object id are left out of it.
    if (g_.localPlay)
        g_.friendsList.clear();
    else
        for (const auto& f : g_.friendsList)
            if (f.friendsObjectId) ids.push_back(*f.friendsObjectId);
    if (g_.internetAvailable == 1 && !ids.empty()) {
        NubixQuery q;
        q.where = Json{{"myObjectId", Json{{"$in", ids}}}};
        q.order = "-createdAt";
        nubix.getObjects("userData", q, alive([this](const NubixResponse& r, const engine::net::HttpEvent&) {
                             // A failed query builds from the friends of an earlier answer, so the overlay
                             // always comes down.
                             if (!r.failed() && r.result.is_array()) g_.friendsRecords = r.result;
                             buildRecordsPopup();
                             shell::loadingScreenSimple(0);
                         }));
        return;
    }
    buildRecordsPopup();
    shell::loadingScreenSimple(0);
}

void MenuScene::buildRecordsPopup() {
    menuBusy = false;
    const auto& s = shell::shellState();
    // A popup still standing from an earlier build is removed first, so two never overlap.
    if (recordsPopup_) recordsPopup_->removeSelf();
    recordsPopup_ = engine::display::newGroup(&view());
    recordsPopup_->name = names::kRecordsPopup;
    qv::ui::newCover(recordsPopup_.get(), {.scale = 1.5});
    const double bw = 0.95 * s.W, bh = 0.96 * s.H;
    qv::ui::newBox(recordsPopup_.get(), {.x = s.W / 2, .y = s.H / 2, .width = bw, .height = bh});

    recordRows_.clear();
    if (g_.friendsRecords.is_array())
        for (Json r : g_.friendsRecords) {
            if (!r.is_object()) continue;
            if (!r.contains("calcPercent")) r["calcPercent"] = 0;
            recordRows_.push_back(std::move(r));
        }
    // The own row uses the same keys as a friend's row, so sorting and drawing handle both alike.
    // Without an account the ids are empty strings.
    Json own = {{"name", g_.name},
                {"myObjectId", g_.userId.value_or("")},
                {"objectId", g_.userId.value_or("")},
                {"rank", g_.rank},
                {"xtremeLevel", g_.collectTable.extremeLevel.value_or(0)}};
    Json records = Json::array();
    for (const auto& b : g_.records)
        records.push_back({{"a", b.a.value_or(kNoTimeA)},
                           {"b", b.b.value_or(kNoTimeB)},
                           {"c", b.c.value_or(kNoTimeC)},
                           {"d", b.d.value_or(kNoTimeD)},
                           {"e", b.e.value_or(kNoTimeE)}});
    own["records"] = records;
    const auto& t = g_.collectTable;
    // The QB count is the seventh entry of g_.winLossRecord; a shorter list gives 0.
    const double qb = g_.winLossRecord.size() >= 7 ? g_.winLossRecord[6] : 0;
    // The order is fixed, since renderRecordRow reads by position: win, tie, loss, then the same
    // three for AI, then QB. The list is stored as JSON text, and winLossList turns it back into
    // numbers.
    own["winLossRecord"] =
        Json::array({t.winRecord.value_or(0), t.tieRecord.value_or(0), t.lossRecord.value_or(0),
                     t.AiWinRecord.value_or(0), t.AiTieRecord.value_or(0), t.AiLossRecord.value_or(0), qb})
            .dump();
    own["calcPercent"] = t.calcPercent.value_or("0");
    own["own"] = true;
    recordRows_.push_back(own);
    recordsLevel_ = 1;

    engine::widget::TableViewDef def;
    def.id = names::kRecordsList;
    def.x = 0.5 * s.W;
    def.y = 0.48 * s.H;
    def.width = bw;
    def.height = 0.95 * s.H;
    def.hideBackground = true;
    def.noLines = true;
    def.onRowRender = alive([this](const engine::widget::RowRenderEvent& e) { renderRecordRow(e); });
    def.onRowTouch = alive([this](const engine::widget::RowTouchEvent& e) { recordsTouched(e); });
    recordsList_ = engine::widget::newTableView(recordsPopup_.get(), def);
    // Must come after recordsList_ is assigned, because fillRecordsLevel returns at once without a
    // list.
    fillRecordsLevel();
    qv::ui::newCloseButton(recordsPopup_.get(), {.id = names::kCloseRecords,
                                                 .x = s.W / 2 + bw / 2 - 0.023 * s.W - 0.06 * s.H,
                                                 .y = s.H / 2 - bh / 2 + 0.042 * s.H + 0.06 * s.H,
                                                 .size = 0.12 * s.H,
                                                 .onRelease = alive([this] {
                                                     qv::ui::playTap();
                                                     menuBusy = false;
                                                     if (recordsPopup_) recordsPopup_->removeSelf();
                                                     recordsPopup_.reset();
                                                     // Once this is null, a swipe transition that ends
                                                     // after closing finds no list to fill or to slide
                                                     // back.
                                                     recordsList_.reset();
                                                 })});
    if (!g_.collectTable.firstTimeRecords.value_or(false)) {
        // An unset flag counts as not yet seen. It is set before the popup opens, so the tutorial
        // is shown on the first build and not again.
        g_.collectTable.firstTimeRecords = true;
        showInfoPopup("Tutorial",
                      "This is where you can see yours and your friends Record Times for the various race "
                      "modes on each level.\n\nSwipe left and right to select the level.");
    }
}

void MenuScene::fillRecordsLevel() {
    if (!recordsList_) return;
    const auto& s = shell::shellState();
    // Clearing first restarts the row numbers: the title is row 1, the header row 2, and the
    // records begin at row 3. recordsTouched relies on that.
    recordsList_->deleteAllRows();
    auto add = [&](double h, Json p) {
        engine::widget::RowDef row;
        row.rowHeight = h;
        row.rowColorDefault = engine::Color::rgb(0, 0, 0, 0);
        row.rowColorOver = engine::Color::rgb(0, 0, 0, 0.5);
        row.params = std::move(p);
        recordsList_->insertRow(row);
    };
    add(0.153 * s.H, Json{{"kind", "title"}});
    add(0.056 * s.H, Json{{"kind", "header"}});
    // Sort before inserting, as the index stored in each row below is the position in the sorted
    // list.
    sortRecordRows(recordRows_, recordsLevel_);
    const bool online = isOnline(g_);
    for (std::size_t i = 0; i < recordRows_.size(); ++i) {
        add(0.139 * s.H, Json{{"kind", "record"}, {"index", i}});
        if (online && g_.friendsList.empty())
            add(0.139 * s.H,
                Json{{"kind", "message"}, {"text", " Add some friends to see their track records."}});
        else if (!online)
            add(0.139 * s.H, Json{{"kind", "message"},
                                  {"text", "Network connection required to see friends track records."}});
    }
}

void MenuScene::renderRecordRow(const engine::widget::RowRenderEvent& e) {
    const Json p = params(*e.row);
    engine::Group& v = *e.row->view();
    const double w = e.row->width(), h = e.row->height();
    const std::string kind = p.value("kind", "");
    if (kind == "title") {
        ui::text(v, "Level " + std::to_string(recordsLevel_), w / 2, h / 2, 23);
        return;
    }
    if (kind == "header") {
        auto head = ui::text(v, "User", 0.17 * w, h / 2, 12, engine::TextAlign::Left);
        head->setFillColor(0.3);
        const char* heads[8] = {"Normal",  "Mirror", "Invert",   "Rotation",
                                "Hum W-L", "AI W-L", "Progress", "QB"};
        const double xs[8] = {0.4, 0.48, 0.56, 0.64, 0.72, 0.8, 0.88, 0.95};
        for (int i = 0; i < 8; ++i) ui::text(v, heads[i], xs[i] * w, h / 2, 7)->setFillColor(0.3);
        return;
    }
    if (kind == "message") {
        ui::text(v, p.value("text", ""), w / 2, 0.3 * h, 8);
        return;
    }
    const std::size_t index = p.value("index", 0);
    // A row whose index no longer fits recordRows_ is left blank instead of reading past the end.
    if (index >= recordRows_.size()) return;
    const Json& r = recordRows_[index];
    // The own row is told by the account id; a friend may carry the player's name.
    const std::string me = g_.userId.value_or("");
    // The account id is compared only when it is not empty; otherwise a row with an empty id would
    // count as the player's while signed out.
    const bool own = r.value("own", false) || (!me.empty() && r.contains("myObjectId") &&
                                               r["myObjectId"].is_string() && r["myObjectId"] == me);
    auto put = [&](const std::string& s, double x, engine::TextAlign align = engine::TextAlign::Center) {
        auto t = ui::text(v, s, x * w, h / 2, 8, align);
        if (own) t->setFillColor(0.8, 0, 0);
        return t;
    };
    // A name that fits its column shows 28 characters; a wider one the longest beginning of at most 27 that
    // fits.
    const std::string full = shownText(r.value("name", Json()), 28);
    auto nameText = put(full, 0.17, engine::TextAlign::Left);
    nameText->name = "recordName" + std::to_string(e.row->index());
    // On a screen 480 wide this leaves 84.75 for the name.
    const double room = 0.1765625 * shell::shellState().W;
    if (nameText->width() > room) {
        // Drops one character at a time and measures the drawn text again. If even one character
        // is too wide, that one stays.
        for (std::size_t n = std::min<std::size_t>(27, utf8Length(full)); n > 0; --n) {
            nameText->setText(utf8Prefix(full, n));
            if (nameText->width() <= room) break;
        }
    }
    const Json recs = r.value("records", Json());
    // Level 3 reads entry 2. If only two levels are saved, the result is null and all four times
    // below fall back to 0.
    const Json level =
        recs.is_array() && recordsLevel_ <= static_cast<int>(recs.size()) ? recs[recordsLevel_ - 1] : Json();
    const char* keys[4] = {"a", "b", "c", "d"};
    const double xs[4] = {0.4, 0.48, 0.56, 0.64};
    for (int i = 0; i < 4; ++i) {
        const double t = level.is_object() && level.contains(keys[i]) ? numberOr(level[keys[i]], 0) : 0;
        put(timeText(t), xs[i]);
    }
    const auto wl = winLossList(r.value("winLossRecord", Json()));
    // Ties, at positions 1 and 4, are not shown. A list of 5, 1, 3, 2, 0, 4, 7 reads "5-3" here,
    // "2-4" for AI and "7" for QB.
    put(whole(wl[0]) + "-" + whole(wl[2]), 0.72);
    put(whole(wl[3]) + "-" + whole(wl[5]), 0.8);
    put(percentText(percentOf(r.value("calcPercent", Json()))) + "%", 0.88);
    put(whole(wl[6]), 0.95);
    ui::rankBadge(v, shownRank(r.value("rank", Json())), shownCount(r.value("xtremeLevel", Json())), 0.1 * w,
                  h / 2, 0.85 * h);
}

// Changes level in two moves of 200 ms: the list slides out on the side of the swipe, is refilled
// out of sight, and slides in from the other side.
void MenuScene::recordsTouched(const engine::widget::RowTouchEvent& e) {
    menuBusy = false;
    // Row 2 is the column header, which does not react to swipes.
    if (e.row->index() == 2) return;
    const bool left = e.phase == "swipeLeft";
    if (!left && e.phase != "swipeRight") return;
    const auto& s = shell::shellState();
    auto list = recordsList_;
    if (!list) return;
    engine::TransitionDef out;
    out.props.x = left ? -s.W : 1.5 * s.W;
    out.time = 200;
    out.onComplete = alive([this, left, s](engine::DisplayObject& o) {
        recordsLevel_ =
            left ? (recordsLevel_ % kLevelCount) + 1 : (recordsLevel_ == 1 ? kLevelCount : recordsLevel_ - 1);
        fillRecordsLevel();
        // The jump happens while the list is off screen. After a swipe left it re-enters from the
        // right, after a swipe right from the left.
        o.x = left ? 1.5 * s.W : -1.5 * s.W;
        engine::TransitionDef back;
        back.props.x = 0.5 * s.W;
        back.time = 200;
        // The list may have been dropped by the close button during the first move, so it is
        // checked again before the way back.
        if (recordsList_) sceneTransitions_.push_back(engine::transition::to(recordsList_, back));
    });
    sceneTransitions_.push_back(engine::transition::to(list, out));
}

}  // namespace qv::menu
