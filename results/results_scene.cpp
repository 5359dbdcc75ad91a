// The results scene: the frame, the verdict's pictures, the tally and stars, the button bar and the ways out.
#include "results/results_scene.hpp"

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/save/online.hpp"
#include "app/save/progress_sync.hpp"
#include "app/save/save_store.hpp"
#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/color_tween.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/display/display.hpp"
#include "engine/display/sprite/sprites.hpp"
#include "engine/fx/emitter.hpp"
#include "engine/fx/paints.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/transition.hpp"
#include "engine/widget/button.hpp"
#include "engine/widget/scroll_view.hpp"
#include "levels/level_facts.hpp"
#include "levels/level_library.hpp"
#include "results/challenges.hpp"
#include "results/outcome.hpp"

namespace qv::results {
namespace {

using engine::Color;
using engine::DisplayObject;
using engine::Group;

constexpr int kSlamChannel = 5, kAppearChannel = 8, kSilverArrowChannel = 24;

std::string twoDecimals(double t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", t);
    return buf;
}

std::string recordCell(double t) {
    return isTimePlaceholder(t) ? "-" : twoDecimals(t);
}

class ResultsScene : public engine::Scene {
  public:
    // The module load: every visit starts from these values.
    ResultsScene() : v_(moduleLoad(globals())), loaded_(true) {}

    void create(engine::SceneEvent&) override {
        Globals& g = globals();
        // A recycled scene object did not load the module again: its visit starts afresh here.
        if (!loaded_) v_ = moduleLoad(g);
        loaded_ = false;
        refilled_ = barBuilt_ = false;
        refill_ = challenge_ = nullptr;
        const auto& s = shell::shellState();
        W_ = s.W;
        H_ = s.H;

        g.slamSound = engine::audio::loadSound("sounds/slamSound.ogg");
        g.appearSound = engine::audio::loadSound("sounds/appear.ogg");
        const float fx = static_cast<float>(g.collectTable.FXVolume.value_or(1));
        for (int ch = 5; ch <= 10; ++ch) engine::audio::setVolume(ch, fx);
        runConnectionTest(ConnectionAlerts::Silent);

        openVisit(g, v_);
        buildFrame(g);
        judge(g, v_);
        if (v_.ghost) progressSync().setPendingGhost(*v_.ghost);
        buildVerdict(g);
        g.activateButtons = [this] { activateButtons(); };
    }

    void show(engine::SceneEvent& e) override {
        if (e.phase != engine::ScenePhase::Did) {
            buildStarPlate();
            return;
        }
        Globals& g = globals();
        if (g.collectedPrize)
            tileWordPopup(g);
        else if (g.tileFound)
            tilePopup(g);
        else
            rankStep();
        if (!g.collectTable.gotAllFirst.value_or(false) && firstPlaceCount(g) > 125) {
            g.collectTable.gotAllFirst = true;
            g.collectTable.choiceChecked = true;
            showInfoPopup(
                "The Choice Unlocked",
                "You have earned a first place ribbon on every level.\n\nYou will now have the choice to "
                "race most levels in Zero-G or Normal Gravity.");
        }
        if (!g.collectTable.firstTimeRaceFinished.value_or(false)) {
            g.collectTable.firstTimeRaceFinished = true;
            showInfoPopup(
                "Tutorial",
                "After each race, you'll be brought here to see the results.\n\nIf you have an internet "
                "connection, you can Challenge anyone on your Friends List to the race you just "
                "finished.\n\nThere's some extra Rezur in it for both you and your friend.");
        }
        engine::composer::removeHidden();
    }

    void hide(engine::SceneEvent& e) override {
        if (e.phase == engine::ScenePhase::Will) capSurgeTanks(globals());
    }

    void destroy(engine::SceneEvent&) override {
        Globals& g = globals();
        for (auto& t : timers_) engine::Timers::current().cancel(t);
        timers_.clear();
        for (auto& t : tweens_) engine::Transitions::current().cancel(t);
        tweens_.clear();
        g.activateButtons = nullptr;
        g.slamChannel = 0;
        engine::audio::dispose(g.slamSound);
        g.slamSound = {};
        engine::audio::dispose(g.appearSound);
        g.appearSound = {};
        g.appearChannel = 0;
        engine::audio::dispose(g.silverArrowSound);
        g.silverArrowSound = {};
        if (g.raceFinishedSound) engine::audio::dispose(g.raceFinishedSound);
        if (g.raceFinishedSoundLoss) engine::audio::dispose(g.raceFinishedSoundLoss);
        g.raceFinishedSound = {};
        g.raceFinishedSoundLoss = {};
        g.raceFinishedChannel = 0;
        if (g.bossDefeatedSound) {
            engine::audio::dispose(g.bossDefeatedSound);
            g.bossDefeatedSound = {};
            g.bossDefeatedChannel = 0;
        }
        if (v_.menuPressed == 1) {
            v_.menuPressed = 0;
            resetChallengeData(g);
        }
        closeFriendList();
        alive_ = std::make_shared<int>(0);
        currencyText_ = rankNumber_ = extremeText_ = surgeCount_ = nullptr;
        rankBadge_ = nullptr;
        rankBox_ = bar_ = nullptr;
        refill_ = challenge_ = nullptr;
    }

  private:
    // ---- small builders -------------------------------------------------------------------------------
    std::shared_ptr<engine::Text> text(Group& parent, const std::string& str, double size, double x, double y,
                                       const std::string& name = {}, Color color = Color::rgb(1, 1, 1),
                                       double width = 0) {
        engine::TextDef def;
        def.text = str;
        def.font = shell::kDisplayFont;
        def.fontSize = size;
        def.width = width;
        def.align = engine::TextAlign::Center;
        def.color = color;
        auto t = engine::display::newText(&parent, def, x, y);
        t->name = name;
        return t;
    }

    std::shared_ptr<engine::Image> image(Group& parent, const std::string& path, double w, double h, double x,
                                         double y, const std::string& name = {}) {
        auto img = engine::display::newImageRect(&parent, path, w, h);
        img->x = x;
        img->y = y;
        img->name = name;
        return img;
    }

    engine::TimerHandle timer(double ms, std::function<void()> fn) {
        auto t = performWithDelay(ms, [fn = std::move(fn)](const engine::TimerEvent&) { fn(); });
        timers_.push_back(t);
        return t;
    }

    engine::TransitionHandle tween(const std::shared_ptr<DisplayObject>& obj, engine::TransitionDef def) {
        auto h = engine::Transitions::current().to(obj, std::move(def));
        tweens_.push_back(h);
        return h;
    }

    // Endless scale pulse between `big` and `small`, restarted from its end so it lasts as long as the scene.
    void pulse(const std::shared_ptr<DisplayObject>& obj, double big, double bigMs, double small,
               double smallMs) {
        engine::TransitionDef up;
        up.props.xScale = up.props.yScale = big;
        up.time = bigMs;
        std::weak_ptr<DisplayObject> weak = obj;
        up.onComplete = [this, weak, big, bigMs, small, smallMs](DisplayObject&) {
            auto o = weak.lock();
            if (!o) return;
            engine::TransitionDef down;
            down.props.xScale = down.props.yScale = small;
            down.time = smallMs;
            down.onComplete = [this, weak, big, bigMs, small, smallMs](DisplayObject&) {
                if (auto o2 = weak.lock()) pulse(o2, big, bigMs, small, smallMs);
            };
            tween(o, down);
        };
        tween(obj, up);
    }

    // A dimmed cover that swallows every touch and tap, and a box on it.
    std::shared_ptr<Group> popup(const std::string& title, double boxW, double boxH) {
        auto group = engine::display::newGroup(&view());
        auto cover = engine::display::newRect(group.get(), W_ / 2, H_ / 2, W_, H_);
        cover->setFillColor(0, 0, 0, 1);
        cover->alpha = 0.6;
        cover->isHitTestable = true;
        cover->addTouchListener([](const engine::TouchEvent&) { return true; });
        cover->addTapListener([](const engine::TapEvent&) { return true; });
        image(*group, "images/blankBox.png", boxW, boxH, W_ / 2, H_ / 2);
        text(*group, title, 16, W_ / 2, H_ / 2 - boxH / 2 + 22);
        return group;
    }

    engine::widget::ButtonPtr button(Group& parent, const std::string& id, const std::string& label, double x,
                                     double y, double w, double h, Color face, bool live,
                                     std::function<void()> act, bool guarded = true) {
        engine::widget::ButtonDef def;
        def.id = id;
        def.label = label;
        def.x = x;
        def.y = y;
        def.width = w;
        def.height = h;
        def.font = shell::kDisplayFont;
        def.fontSize = 10;
        const Color grey = Color::rgb(0.45, 0.45, 0.45);
        def.fillDefault = live ? face : grey;
        def.fillOver = live ? Color::rgb(face.r * 0.7, face.g * 0.7, face.b * 0.7) : grey;
        def.isEnabled = live;
        if (live)
            def.onRelease = [this, act = std::move(act), guarded](const engine::widget::ButtonEvent&) {
                if (guarded && v_.tapBusy) return;
                if (guarded) v_.tapBusy = true;
                playTap();
                act();
            };
        return engine::widget::newButton(&parent, def);
    }

    void playTap() {
        Globals& g = globals();
        if (g.tapSound) engine::audio::play(g.tapSound, {.channel = shell::kTapChannel});
    }

    // ---- create -----------------------------------------------------------------------------------------
    void buildFrame(Globals& g) {
        Group& sv = view();
        image(sv, "images/newRaceComplete.png", W_, H_, W_ / 2, H_ / 2);
        panelW_ = 0.4375 * W_;
        panelH_ = 0.99 * H_;
        panelX_ = W_ - panelW_ / 2;
        panelY_ = H_ / 2;
        auto panel = image(sv, "images/challengeResults.png", panelW_, panelH_, panelX_, panelY_);
        panel->alpha = 0;
        text(sv, "Level " + std::to_string(g.currentLevel), 30, 0.25 * W_, 0.32 * H_);
        text(sv, v_.circuitTitle, 10, panelX_, 0.08 * H_);
        text(sv, v_.raceKindTitle, 20, panelX_, 0.15 * H_);
        if (!v_.trackLabel.empty()) text(sv, v_.trackLabel, 10, panelX_, 0.215 * H_);
        currencyText_ = text(sv, std::to_string(v_.shownCurrency), 14, 0.2 * W_, 0.78 * H_, kCurrencyText,
                             Color::rgb(1, 0.85, 0.2));

        const double bx = 0.5 * W_, by = 0.14 * H_;
        rankBox_ = engine::display::newGroup(&sv);
        image(*rankBox_, "images/blankBox.png", 0.16 * W_, 0.25 * H_, bx, by);
        text(*rankBox_, "Current Rank", 7, bx, by - 0.095 * H_, {}, Color::rgb(0.2, 0.2, 0.25));
        drawBadge(g, v_.startRank);
    }

    std::string badgePicture(const Globals& g, int rank) const {
        const auto& table = g.rankTable;
        const int entry = g.collectTable.extremeLevel.value_or(0) > 0 ? 20 : rank;
        if (entry >= 1 && entry <= static_cast<int>(table.size()))
            return table[static_cast<std::size_t>(entry - 1)];
        return makeRankTable()[static_cast<std::size_t>(std::clamp(entry, 1, kRankCount) - 1)];
    }

    void drawBadge(const Globals& g, int rank) {
        const double bx = 0.5 * W_, by = 0.15 * H_;
        rankBadge_ = image(*rankBox_, badgePicture(g, rank), 0.08 * W_, 0.12 * H_, bx, by);
        rankNumber_ = text(*rankBox_, std::to_string(rank), 9, bx + 0.045 * W_, by + 0.05 * H_);
        if (const int x = g.collectTable.extremeLevel.value_or(0); x > 0)
            extremeText_ = text(*rankBox_, std::to_string(x), 12, bx, by);
    }

    void buildVerdict(Globals& g) {
        Group& sv = view();
        const double tx = 0.25 * W_, ty = 0.45 * H_;
        text(sv, twoDecimals(v_.levelTime), 26, tx, ty, kTimeText);
        // The record table: Normal, Mirror, Invert, Rotation; the run's own style in red when it equals it.
        const double cells[4] = {v_.normalRecord, v_.mirrorRecord, v_.invertRecord, v_.rotationRecord};
        const char* badges[4] = {"images/rndBtnGreen.png", "images/rndBtnRed.png", "images/rndBtnBlue.png",
                                 "images/rndBtnWhite.png"};
        const char* labels[4] = {"Normal", "Mirror", "Invert", "Rotation"};
        const int own = g.mirrorLevel ? 1 : g.invertLevel ? 2 : g.rotationLevel ? 3 : 0;
        for (int k = 0; k < 4; ++k) {
            const double cx = 0.07 * W_ + k * 0.12 * W_, cy = 0.62 * H_;
            image(sv, badges[k], 0.07 * W_, 0.07 * W_, cx, cy - 0.07 * H_);
            auto label = text(sv, labels[k], 6, cx, cy - 0.07 * H_, {}, Color::rgb(0.1, 0.1, 0.1));
            if (k == 1) label->xScale = -1;
            if (k == 2) label->yScale = -1;
            const std::string cell = recordCell(cells[k]);
            Color c = Color::rgb(1, 1, 1);
            if (!g.bossBattleLost && k == own && cell != "-" && cells[k] == v_.levelTime)
                c = Color::rgb(0.8, 0, 0);
            text(sv, cell, 9, cx, cy, "resultsRecord" + std::to_string(k + 1), c);
        }
        if (v_.grandPrix) scoreboard(g);
        if (!v_.message.empty()) {
            const bool bossWin = g.bossLevel && !g.developerRace && isBossLevel(g.currentLevel);
            const double lift = g.bossBattleLost ? 0.05 : v_.grandPrix ? 0.14 : bossWin ? 0.125 : 0.175;
            const double my = panelY_ - lift * panelH_;
            text(sv, v_.message, 10, panelX_, my, kMessageText, Color::rgb(1, 1, 1), 220);
        }
        if (v_.ribbon) {
            auto ribbon =
                image(sv, "images/ribbon1.png", 0.0625 * W_, 0.075 * W_, 0.96 * W_, 0.15 * H_, kRibbon);
            pulse(ribbon, 1.2, 800, 0.8, 900);
        }
        if (g.holoRace && !g.bossBattleLost && !v_.unranked) holoBox(g);
        unlockPictures(g);
        if (v_.newRecordBadge() && !g.bossBattleLost) {
            // Above the four-racer box and the Grand Prix scoreboard (both reach up to 0.6 H), clear of them
            // and of the record row even at the pulse's 1.4 times, so it never hides the player's name.
            auto badge = image(sv, "images/newRecord.png", 70, 25, 0.58 * W_, 0.535 * H_, kNewRecordBadge);
            pulse(badge, 1.4, 900, 1.0, 900);
        }
    }

    // The four racers in order of time, the player's name cut to its column by whole characters.
    void holoBox(const Globals& g) {
        Group& sv = view();
        const double bw = 0.42 * W_, bh = 0.16 * H_, bx = W_ - bw / 2 - 0.02 * W_, by = 0.72 * H_;
        image(sv, "images/holoResultsBox.png", bw, bh, bx, by);
        struct Racer {
            std::string name;
            std::optional<double> time;
            Color color;
            bool used = false;
        };
        std::vector<Racer> rivals = {{"Brix", g.holo1Time, Color::rgb(205 / 255.0, 100 / 255.0, 0)},
                                     {"Tovo", g.holo2Time, Color::rgb(1, 1, 1 / 255.0)},
                                     {"Nilo", g.holo3Time, Color::rgb(57 / 255.0, 1, 20 / 255.0)}};
        bool playerShown = false;
        for (std::size_t k = 0; k < v_.placingTimes.size() && k < 4; ++k) {
            const double t = v_.placingTimes[k];
            std::string name;
            Color color = Color::rgb(1, 1, 1);
            if (!playerShown && t == v_.levelTime) {
                playerShown = true;
                name = fitName(g.name);
            } else {
                for (auto& r : rivals)
                    if (!r.used && r.time && *r.time == t) {
                        r.used = true;
                        name = r.name;
                        color = r.color;
                        break;
                    }
            }
            const double cx = bx - bw / 2 + bw / 8 + k * bw / 4;
            text(sv, name, 8, cx, by - 0.03 * H_, "resultsRacer" + std::to_string(k + 1), color);
            text(sv, twoDecimals(t), 8, cx, by + 0.03 * H_, {}, color);
        }
    }

    // The Grand Prix scoreboard: the player's row over the boss's, four tracks and the totals.
    void scoreboard(Globals& g) {
        Group& sv = view();
        const GrandPrixTimes& r = grandPrixRecord(g);
        const double fw = 0.44 * W_, fh = 0.24 * H_, fx = W_ - fw / 2 - 0.01 * W_, fy = 0.72 * H_;
        image(sv, "images/gpFinishBox.png", fw, fh, fx, fy);
        const double cell = fw / 7, left = fx - fw / 2 + cell * 0.5;
        const double rowY[2] = {fy - 0.02 * H_, fy + 0.06 * H_};
        const double mine[4] = {r.a.value_or(0), r.b.value_or(0), r.c.value_or(0), r.d.value_or(0)};
        const double boss[4] = {r.e.value_or(0), r.f.value_or(0), r.g.value_or(0), r.h.value_or(0)};
        const Color white = Color::rgb(1, 1, 1), red = Color::rgb(0.9, 0.1, 0.1);
        auto cellText = [](double t) { return t == 0 ? std::string("-") : twoDecimals(t); };
        for (int k = 0; k < 4; ++k)
            text(sv, "Track\n" + std::to_string(k + 1), 5, left + (k + 1) * cell, fy - 0.085 * H_);
        for (int row = 0; row < 2; ++row) {
            const double* times = row == 0 ? mine : boss;
            const Color c = row == 0 ? white : red;
            image(sv, "images/numBox.png", cell * 1.4, 0.06 * H_, left + 0.2 * cell, rowY[row]);
            text(sv, row == 0 ? fitScoreName(g.name) : "Boss", 5, left + 0.2 * cell, rowY[row],
                 row == 0 ? "resultsGpName" : "", c);
            double total = 0;
            for (int k = 0; k < 4; ++k) {
                total += times[k];
                const double cx = left + (k + 1.2) * cell;
                image(sv, "images/numBox.png", cell * 0.9, 0.06 * H_, cx, rowY[row]);
                text(sv, cellText(times[k]), 6, cx, rowY[row],
                     "resultsGp" + std::string(row == 0 ? "Player" : "Boss") + std::to_string(k + 1), c);
                const bool wonTrack = row == 0 ? mine[k] < boss[k] : boss[k] < mine[k];
                if (wonTrack)
                    image(sv, "images/colorSample.png", 6, 6, cx + cell * 0.4, rowY[row] - 0.025 * H_);
            }
            const double tx = left + 5.5 * cell;
            image(sv, "images/numBox.png", cell * 1.2, 0.06 * H_, tx, rowY[row]);
            text(sv, cellText(total), 6, tx, rowY[row],
                 row == 0 ? "resultsGpPlayerTotal" : "resultsGpBossTotal", c);
        }
        const auto [player, ghost] = tracksWon(r);
        const double wx = left + 5.5 * cell;
        image(sv, "images/colorSample.png", 6, 6, wx - 12, rowY[0] - 0.045 * H_);
        text(sv, "= " + std::to_string(player), 6, wx + 2, rowY[0] - 0.045 * H_, "resultsGpPlayerWon");
        image(sv, "images/colorSample.png", 6, 6, wx - 12, rowY[1] + 0.045 * H_);
        text(sv, "= " + std::to_string(ghost), 6, wx + 2, rowY[1] + 0.045 * H_, "resultsGpBossWon", red);
    }

    // The scoreboard's name box: at most 28 characters, fewer until it fits 13 % of the width.
    std::string fitScoreName(const std::string& name) {
        int count = 28;
        std::string shown = name;
        while (count > 0 && measure(shown) > 0.13 * W_) shown = utf8Prefix(name, --count);
        return utf8Prefix(shown, 28);
    }

    double measure(const std::string& s) const {
        engine::TextDef def;
        def.text = s;
        def.font = shell::kDisplayFont;
        def.fontSize = 8;
        return engine::Text::create(def)->width();
    }

    // Wheels 8, 14 and 20 burn: a looping flame sprite over the wheel's picture.
    void flameOver(Group& parent, int wheel, double frame, double x, double y) {
        const char* sheets[] = {"images/flameSkullSprite2.png", "images/flameSkullSprite3.png",
                                "images/flameSkullSprite4.png"};
        const int k = wheel == 8 ? 0 : wheel == 14 ? 1 : wheel == 20 ? 2 : -1;
        if (k < 0) return;
        engine::SheetLayout layout;
        layout.width = layout.height = frame;
        layout.numFrames = 25;
        layout.sheetContentWidth = layout.sheetContentHeight = frame * 5;
        engine::SpriteSequence fire;
        fire.name = "fireBall";
        fire.start = 1;
        fire.count = 25;
        fire.time = 1500;
        auto sprite =
            engine::display::newSprite(&parent, engine::display::newImageSheet(sheets[k], layout), {fire});
        sprite->x = x;
        sprite->y = y;
        sprite->name = "resultsFlameWheel";
        sprite->setSequence("fireBall");
        sprite->play();
    }

    // What this race unlocked, in the results column.
    void unlockPictures(Globals& g) {
        Group& sv = view();
        const auto& t = g.collectTable;
        const double cx = panelX_, cy = panelY_ + 0.1 * panelH_, low = panelY_ + 0.3 * panelH_;
        const bool car = v_.vuzerUnlocked || v_.quorPodUnlocked || v_.silhouetteUnlocked;
        auto caption = [&](Group& parent, const std::string& what, double x, double y) {
            text(parent, what, 8, x, y, "resultsUnlock" + what);
        };
        double wheelX = cx, wheelY = cy;
        if (v_.wheelUnlocked) {
            if (car || isBossLevel(g.currentLevel)) {
                wheelX = cx - 0.3 * panelW_;
                wheelY = low;
            }
            // On level 18 the wider Silhouette picture pushes the wheel further left.
            if (g.currentLevel == 18 && v_.silhouetteUnlocked) wheelX = cx - 0.38 * panelW_;
            const int wheel = t.wheelsUnlocked.value_or(1);
            const auto& wheels = g.wheelTable;
            const std::string pic = wheel >= 1 && wheel <= static_cast<int>(wheels.size())
                                        ? wheels[static_cast<std::size_t>(wheel - 1)]
                                        : makeWheelTable().front();
            image(sv, pic, 44, 44, wheelX, wheelY, kWheelUnlocked);
            flameOver(sv, wheel, 44, wheelX, wheelY);
            caption(sv, "Wheel Unlocked", wheelX, wheelY - 30);
        }
        if (v_.surgeTankUnlocked) {
            double sx = cx, sy = low;
            if (v_.wheelUnlocked && g.currentLevel == 9) sx = wheelX + 0.3 * panelW_;
            if (v_.wheelUnlocked && g.currentLevel == 18) sy = wheelY - 0.2 * panelH_;
            image(sv, "images/nitroTank2.png", 24, 36, sx, sy);
            caption(sv, "Surge Tank Unlocked", sx, sy - 28);
        }
        if (v_.decalUnlocked) {
            const int decal = t.decalsUnlocked.value_or(1);
            auto sample = image(sv, "images/decalSample.png", 60, 30, cx, cy, kDecalSample);
            const auto& decals = g.decalTable;
            // Decal 19 is the pixelated look; any other paints the sample with its picture in vivid light.
            if (decal == 19)
                engine::fx::setFilter(*sample, engine::fx::Filter::pixelate(20));
            else if (decal >= 1 && decal <= static_cast<int>(decals.size()))
                engine::fx::setComposite(*sample, "images/decalSample.png",
                                         decals[static_cast<std::size_t>(decal - 1)], 1);
            caption(sv, "Decal Unlocked", cx, cy - 26);
        }
        if (v_.colorUnlocked)
            colourSwatch(g, cx, low, v_.wheelUnlocked && g.currentLevel == 18 ? wheelY - 0.2 * panelH_ : cy);
        if (car) carPicture(g, cx + 0.25 * panelW_, low);
    }

    void colourSwatch(Globals& g, double cx, double low, double placeY) {
        Group& sv = view();
        const int n = std::clamp(v_.nextColor, 1, kColorCount);
        const std::string name = colorNames()[static_cast<std::size_t>(n - 1)];
        double x = cx, y = placeY;
        if (n >= 21) {
            y = low;
            if (n == 21) x = v_.silhouetteUnlocked ? cx : cx + 0.25 * panelW_;
        }
        auto swatch = image(sv, n == 20 ? "images/colorSampleGold.png" : "images/colorSample.png", 60, 30, x,
                            y, "resultsColorSwatch");
        if (n <= 19 && n <= static_cast<int>(g.colorTable.size())) {
            const Rgb& c = g.colorTable[static_cast<std::size_t>(n - 1)];
            swatch->setFillColor(c.r, c.g, c.b);
        } else if (n == 21) {
            swatch->setFillColor(1, 0, 0);
        } else if (n == 22) {
            swatch->setFillColor(0, 0, 0.9);
        }
        text(sv, name, 7, x, y, "resultsColorName", Color::rgb(0.5, 0.5, 0.5));
        if (n <= 20) text(sv, "Color Unlocked", 8, x, y - 26, "resultsUnlockColor Unlocked");
        const char* pex[] = {"Fire1.pex", "Fire2.pex", "Fire3.pex"};
        if (n >= 21 && n <= 23) {
            if (n == 21 && g.collectTable.permColors.value_or(0) < 21) g.collectTable.permColors = 21;
            engine::fx::newEmitter(&sv, pex[n - 21], {}, x, y)->alpha = n == 23 ? 0.4 : 0.5;
        } else if (n == 25) {
            engine::fx::newEmitter(&sv, "emitters/jellyfish.pex", "emitters/jellyfish.png", x, y)->alpha =
                0.5;
        } else if (n == 24) {
            chameleon(swatch, g.colorTable.empty() ? Rgb{} : g.colorTable.front());
        }
    }

    // Colour 24: every second the swatch fades to another colour of the table, for as long as it is shown.
    void chameleon(const std::shared_ptr<engine::Image>& swatch, Rgb from) {
        std::weak_ptr<engine::Image> weak = swatch;
        timer(1000, [this, weak, from] {
            auto s = weak.lock();
            const auto& colors = globals().colorTable;
            if (!s || colors.empty()) return;
            const Rgb to =
                colors[static_cast<std::size_t>(shell::randomInt(1, static_cast<int>(colors.size())) - 1)];
            tweens_.push_back(fromtocolor(s, {.from = from, .to = to, .time = 1000}));
            chameleon(s, to);
        });
    }

    void carPicture(Globals& g, double x, double y) {
        struct Look {
            const char *body1, *body2;
            double w, h, wheel, right, left, dy;
            const char* caption;
        };
        const Look look =
            v_.vuzerUnlocked ? Look{"images/cars/vuzerBody1.png",
                                    "images/cars/vuzerBody2.png",
                                    65,
                                    28,
                                    35,
                                    44,
                                    45,
                                    2,
                                    "Vuzer Unlocked"}
            : v_.quorPodUnlocked
                ? Look{"images/cars/quorPod.png", "images/cars/quorPod2.png", 119, 49, 50, 35, 35, -1,
                       "Quor Pod Unlocked"}
                : Look{"images/cars/silhouetteBody.png",
                       "images/cars/silhouetteBody2.png",
                       65,
                       23,
                       36,
                       42,
                       43,
                       -4,
                       "Silhouette Unlocked"};
        auto group = engine::display::newGroup(&view());
        group->name = kUnlockCarGroup;
        const int wheel = std::clamp(g.carWheel, 1, kWheelCount);
        const std::string wheelPic = wheel <= static_cast<int>(g.wheelTable.size())
                                         ? g.wheelTable[static_cast<std::size_t>(wheel - 1)]
                                         : makeWheelTable().front();
        image(*group, look.body1, look.w, look.h, x, y);
        image(*group, look.body2, look.w, look.h, x, y);
        const double flame = v_.vuzerUnlocked ? 45 : v_.quorPodUnlocked ? 64 : 46;
        for (double wx : {x + look.right, x - look.left}) {
            image(*group, wheelPic, look.wheel, look.wheel, wx, y + look.dy);
            flameOver(*group, wheel, flame, wx, y + look.dy);
        }
        text(*group, look.caption, 8, x, y - look.h / 2 - 14, "resultsUnlockCar");
    }

    std::string fitName(const std::string& name) {
        const double limit = 0.155 * W_;
        if (measure(name) <= limit) return utf8Prefix(name, 28);
        std::string cut = utf8Prefix(name, 27);
        while (!cut.empty() && measure(cut) > limit) cut = utf8Prefix(cut, utf8Chars(cut) - 1);
        return cut;
    }

    // ---- show -------------------------------------------------------------------------------------------
    void buildStarPlate() {
        Group& sv = view();
        const double px = 0.16 * W_, py = 0.1 * H_;
        image(sv, "images/raceTrackBackGround.png", 0.3 * W_, 0.16 * H_, px, py);
        for (int k = 0; k < 3; ++k) {
            auto shadow = image(sv, "images/zShadow.png", 35, 40, px + (k - 1) * 0.09 * W_, py);
            shadow->alpha = 0.1;
        }
    }

    // The word's tiles in one row of small black squares; `shown` letters from the left, the last of them
    // blinking when `blink` (all letters when `shown` is negative).
    void tileRow(Group& parent, const Globals& g, bool second, int shown, bool blink, double y) {
        const auto& table = second ? g.letterTable2 : g.letterTable;
        if (table.empty()) return;
        const auto& word = table.front();
        const double size = 22, gap = 4, width = word.size() * (size + gap) - gap;
        for (std::size_t k = 0; k < word.size(); ++k) {
            const double x = W_ / 2 - width / 2 + size / 2 + k * (size + gap);
            auto tile = engine::display::newRect(&parent, x, y, size, size);
            tile->setFillColor(0, 0, 0);
            tile->strokeWidth = 1;
            tile->setStrokeColor(0.8, 0.8, 0.8);
            const int pos = static_cast<int>(k) + 1;
            if (shown >= 0 && pos > shown) continue;
            auto letter = text(parent, word[k], 12, x, y, "resultsTile" + std::to_string(pos));
            if (blink && pos == shown) {
                tweens_.push_back(engine::Transitions::current().blink(tile, 2000));
                tweens_.push_back(engine::Transitions::current().blink(letter, 2000));
            }
        }
    }

    void tileWordPopup(Globals& g) {
        g.collectedPrize = false;
        std::string message;
        const bool second = g.collectTable.gotQuorBall.value_or(false);
        if (second) {
            g.CURRENCY += 5000;
            message = "You collected all 9 tiles and earned 5000 Bonus Rezur!";
        } else {
            g.collectTable.quorBallFound = true;
            g.collectTable.quorBallUnlocked = true;
            message = "You collected all 8 tiles and unlocked Quor Ball\n\nYou'll see it in the Main Menu!";
        }
        auto group = popup("Tile Group Collected", 0.65 * W_, 0.65 * H_);
        tileRow(*group, g, second, -1, false, H_ / 2 - 0.1 * H_);
        if (!second) g.collectTable.gotQuorBall = true;
        text(*group, message, 9, W_ / 2, H_ / 2 + 0.08 * H_, {}, Color::rgb(1, 1, 1), 0.55 * W_);
        if (second) {
            // "+5000 Rezur" grows, flies onto the balance and is counted in, also once the popup is closed.
            auto bonus = text(view(), "+5000 Rezur", 12, W_ / 2, H_ / 2 - 0.03 * H_, "resultsTileBonus",
                              Color::rgb(0.2, 0.9, 0.2));
            engine::TransitionDef grow;
            grow.props.xScale = grow.props.yScale = 2.5;
            grow.delay = 1000;
            grow.time = 1000;
            grow.onComplete = [this](DisplayObject& self) {
                engine::TransitionDef fly;
                fly.props.x = currencyText_->x;
                fly.props.y = currencyText_->y;
                fly.time = 200;
                fly.onComplete = [this](DisplayObject& o) {
                    o.removeSelf();
                    countIn(5000);
                };
                tween(self.self(), fly);
            };
            tween(bonus, grow);
        } else {
            engine::SheetLayout layout;
            layout.width = layout.height = 31;
            layout.numFrames = 23;
            layout.sheetContentWidth = layout.sheetContentHeight = 155;
            engine::SpriteSequence roll;
            roll.name = "roll";
            roll.start = 1;
            roll.count = 20;
            roll.time = 400;
            auto ball = engine::display::newSprite(
                group.get(), engine::display::newImageSheet("images/quorBallSprite.png", layout), {roll});
            ball->x = W_ / 2;
            ball->y = H_ / 2 - 0.03 * H_;
            ball->name = "resultsQuorBall";
            ball->setSequence("roll");
            ball->play();
            auto tapBall = engine::display::newCircle(group.get(), ball->x, ball->y, 16);
            tapBall->alpha = 0;
            tapBall->isHitTestable = true;
            tapBall->addTouchListener([this](const engine::TouchEvent& e) {
                if (e.phase == engine::TouchPhase::Ended) playTap();
                return true;
            });
        }
        std::weak_ptr<Group> weak = group;
        button(*group, kTileButton, "Sweet!", W_ / 2, H_ / 2 + 0.22 * H_, 100, 30, Color::rgb(0.1, 0.6, 0.2),
               true, [this, weak] {
                   if (auto gr = weak.lock()) gr->removeSelf();
                   Globals& gl = globals();
                   if (isOnline(gl))
                       progressSync().nubixPush();
                   else {
                       gl.playedOffline = 1;
                       saveStore().dbPushSpecial();
                   }
                   v_.tapBusy = false;
                   rankStep();
               });
    }

    void tilePopup(Globals& g) {
        g.tileFound = false;
        auto group = popup("Tile Found", 0.65 * W_, 0.65 * H_);
        const bool second = g.collectTable.gotQuorBall.value_or(false);
        const int p = (second ? g.collectTable.collect2 : g.collectTable.collect).value_or(1) - 1;
        tileRow(*group, g, second, std::max(p, 0), true, H_ / 2 - 0.1 * H_);
        text(*group, "You found a tile!", 10, W_ / 2, H_ / 2 + 0.02 * H_);
        std::weak_ptr<Group> weak = group;
        button(*group, kTileButton, "Nice", W_ / 2, H_ / 2 + 0.22 * H_, 100, 30, Color::rgb(0.1, 0.6, 0.2),
               true, [this, weak] {
                   if (auto gr = weak.lock()) gr->removeSelf();
                   v_.tapBusy = false;
                   rankStep();
               });
    }

    void showInfoPopup(const std::string& title, const std::string& body) {
        auto group = popup(title, 0.7 * W_, 0.7 * H_);
        text(*group, body, 9, W_ / 2, H_ / 2 - 0.02 * H_, {}, Color::rgb(1, 1, 1), 0.6 * W_);
        std::weak_ptr<Group> weak = group;
        button(*group, kGotItButton, "Got It", W_ / 2, H_ / 2 + 0.26 * H_, 100, 30, Color::rgb(0.1, 0.6, 0.2),
               true, [this, weak] {
                   if (auto gr = weak.lock()) gr->removeSelf();
                   progressSync().saveProgress();
                   v_.tapBusy = false;
               });
    }

    void rankStep() {
        Globals& g = globals();
        const int rank = computedRank(g);
        v_.rankRaised = g.rank < rank;
        if (v_.rankRaised) g.rank = rank;
        // Set before the save, so a rank of 19 is never stored without it.
        if (v_.rankRaised && g.rank >= 19) g.collectTable.extremePermanent = true;
        g.CURRENCY += g.coinsCollected + v_.recordBonus + v_.bonusRezur;
        timer(500, [this] { dropAmount(1); });
        progressSync().saveProgress();
    }

    // The tally: each amount drops in, lands with a slam and later flies onto the balance.
    void dropAmount(int index) {
        Globals& g = globals();
        if (index > 3) return;
        const long long amounts[3] = {v_.recordBonus, g.coinsCollected, v_.bonusRezur};
        const char* words[3] = {" Rezur Level Bonus", " Rezur Collected!", " Rezur Challenge Bonus"};
        const double lands[3] = {0.15, 0.225, 0.3};
        const long long amount = amounts[index - 1];
        if (amount == 0) {
            if (index < 3)
                dropAmount(index + 1);
            else {
                if (v_.rankRaised) rankUp();
                starStep();
            }
            return;
        }
        auto t = text(view(), "+" + std::to_string(amount) + words[index - 1], 100, W_ / 2, 0.6 * H_,
                      kTallyText + std::to_string(index), Color::rgb(0.2, 0.9, 0.2));
        t->alpha = 0;
        engine::TransitionDef drop;
        drop.props.y = lands[index - 1] * H_;
        drop.props.alpha = 1;
        drop.props.xScale = drop.props.yScale = 0.15;
        drop.time = 300;
        std::weak_ptr<DisplayObject> weak = t;
        drop.onComplete = [this, index, amount, weak](DisplayObject&) {
            Globals& gl = globals();
            if (gl.slamSound)
                gl.slamChannel = engine::audio::play(gl.slamSound, {.channel = kSlamChannel + index - 1});
            if (index < 3)
                dropAmount(index + 1);
            else
                starStep();
            timer(1000, [this, index, amount, weak] {
                auto o = weak.lock();
                if (!o) return;
                engine::TransitionDef fly;
                fly.props.x = currencyText_->x;
                fly.props.y = currencyText_->y;
                fly.props.xScale = fly.props.yScale = 0.01;
                fly.time = 300;
                fly.onComplete = [this, index, amount](DisplayObject& self) {
                    self.removeSelf();
                    if (index == 3 && v_.rankRaised) rankUp();
                    countIn(amount);
                };
                tween(o, fly);
            });
        };
        tween(t, drop);
    }

    void countIn(long long amount) {
        if (amount <= 0) return;
        const long long before = v_.shownCurrency;
        v_.shownCurrency += amount;
        timer(1, [this, before, amount] {
            currencyText_->setText(std::to_string(before + amount));
            playTap();
            timer(1, [this] { currencyText_->setText(std::to_string(v_.shownCurrency)); });
        });
    }

    void rankUp() {
        Globals& g = globals();
        engine::TransitionDef up;
        up.props.y = rankBadge_->y - 200;
        up.time = 500;
        if (rankNumber_) rankNumber_->isVisible = false;
        if (extremeText_) extremeText_->isVisible = false;
        up.onComplete = [this](DisplayObject& self) {
            Globals& gl = globals();
            self.removeSelf();
            if (rankNumber_) rankNumber_->removeSelf();
            if (extremeText_) extremeText_->removeSelf();
            if (gl.silverArrowSound)
                engine::audio::play(gl.silverArrowSound, {.channel = kSilverArrowChannel});
            drawBadge(gl, gl.rank);
            text(*rankBox_, "Rank Up!", 10, 0.5 * W_, 0.02 * H_ + 6, kRankUpText, Color::rgb(1, 0.85, 0.2));
        };
        (void)g;
        tween(rankBadge_, up);
    }

    void starStep() {
        Globals& g = globals();
        const auto th = starThresholds(g);
        const double px = 0.16 * W_, py = 0.1 * H_;
        bool earned[3] = {false, false, false};
        for (int k = 0; k < 3 && k < static_cast<int>(th.size()); ++k) {
            earned[k] = v_.levelTime < th[static_cast<std::size_t>(k)];
            if (!earned[k]) continue;
            // Under each star its sunbeams: the logo at 35 by 40 filled with rays (seeds 0, 50, 100 left to
            // right).
            auto beam = image(view(), "images/goldLogo.png", 35, 40, px + (k - 1) * 0.09 * W_, py,
                              kStarBeam + std::to_string(k + 1));
            engine::fx::setSunbeams(*beam, {0.5, 0.5, 35.0 / 40.0, 50.0 * k});
            beam->isVisible = false;
            beam->alpha = 0;
            beams_[k] = beam;
            auto star = image(view(), "images/goldLogo.png", 21, 24, px + (k - 1) * 0.09 * W_, py,
                              kStar + std::to_string(k + 1));
            star->isVisible = false;
            star->xScale = star->yScale = 3;
            star->alpha = 0;
            stars_[k] = star;
        }
        timer(310, [this, earned] {
            const double wait = earned[0] ? 1100 : earned[1] ? 1400 : earned[2] ? 1700 : 0;
            if (wait == 0)
                activate();
            else
                timer(wait, [this] { activate(); });
        });
        for (int k = 0; k < 3; ++k) {
            if (!earned[k]) continue;
            timer(1110 + 300 * k, [this, k] {
                auto star = stars_[k].lock();
                if (!star) return;
                star->isVisible = true;
                if (auto beam = beams_[k].lock()) {
                    beam->isVisible = true;
                    engine::TransitionDef shine;
                    shine.props.alpha = 1;
                    shine.time = 300;
                    tween(beam, shine);
                }
                engine::TransitionDef in;
                in.props.xScale = in.props.yScale = 1;
                in.props.alpha = 1;
                in.time = 300;
                tween(star, in);
            });
            timer(1410 + 300 * k, [k] {
                Globals& gl = globals();
                if (gl.appearSound)
                    gl.appearChannel = engine::audio::play(gl.appearSound, {.channel = kAppearChannel + k});
            });
        }
    }

    void activate() {
        if (auto f = globals().activateButtons) f();
    }

    // ---- the button bar ---------------------------------------------------------------------------------
    void activateButtons() {
        if (barBuilt_) return;
        barBuilt_ = true;
        Globals& g = globals();
        bar_ = engine::display::newGroup(&view());
        const double bw = W_ / 6, y = H_ - 20;
        auto x = [&](int k) { return bw / 2 + k * bw; };
        const bool wonFinal = g.currentLevel == 18 && g.bossBattle && !g.bossBattleLost;
        button(*bar_, kGarageButton, "Garage", x(0), y, bw - 4, 34, Color::rgb(0.15, 0.35, 0.8), !wonFinal,
               [this] {
                   v_.garagePressed = 1;
                   leaveResults();
               });
        auto menu = button(*bar_, kMenuButton, v_.creditsNext ? "Continue" : "Menu", x(1), y, bw - 4, 34,
                           Color::rgb(0.75, 0.12, 0.12), true, [this] {
                               v_.menuPressed = 1;
                               leaveResults();
                           });
        button(*bar_, kTryAgainButton, "Try Again", x(2), y, bw - 4, 34, Color::rgb(0.8, 0.7, 0.1),
               v_.tryAgainState == 1 && !v_.creditsNext, [this] {
                   v_.tryAgainPressed = 1;
                   leaveResults();
               });
        buildRefill();
        button(*bar_, kNextRaceButton, "Next Race", x(4), y, bw - 4, 34, Color::rgb(0.8, 0.7, 0.1),
               v_.nextRaceState == 2, [this] {
                   v_.nextRacePressed = 1;
                   leaveResults();
               });
        buildChallengeButton();
        // The surge counter above the bar's left end.
        const CarStats& car = g.carTable(std::clamp(g.CAR_SELECTION, 1, 5));
        image(*bar_, "images/blankBox.png", 50, 22, 30, H_ - 52);
        image(*bar_, "images/nitroTank2.png", 10, 16, 18, H_ - 52);
        surgeCount_ = text(*bar_, "x" + std::to_string(car.NITRO_FILL.value_or(0)), 9, 38, H_ - 52,
                           kSurgeCount, Color::rgb(0.2, 0.2, 0.25));
    }

    void buildRefill() {
        if (refill_) refill_->removeSelf();
        const auto offer = refillOffer(globals(), refilled_);
        const double bw = W_ / 6;
        refill_ = button(*bar_, kRefillButton, offer.label, bw / 2 + 3 * bw, H_ - 20, bw - 4, 34,
                         Color::rgb(0.1, 0.6, 0.2), offer.live, [this] {
                             Globals& g = globals();
                             const auto o = refillOffer(g, refilled_);
                             g.CURRENCY -= o.cost;
                             v_.shownCurrency = g.CURRENCY;
                             currencyText_->setText(std::to_string(g.CURRENCY));
                             refilled_ = true;
                             g.carTable(std::clamp(g.CAR_SELECTION, 1, 5)).NITRO_FILL = o.fillAfter;
                             if (surgeCount_) surgeCount_->setText("x" + std::to_string(o.fillAfter));
                             // Paid Rezur and the fill are kept at once, not only with a later save.
                             progressSync().saveProgress();
                             v_.tapBusy = false;
                             timer(1, [this] { buildRefill(); });
                         });
    }

    void buildChallengeButton() {
        Globals& g = globals();
        if (challenge_) challenge_->removeSelf();
        const double bw = W_ / 6;
        // A hard offline switch after a failed test counts too, so the button follows isOnline.
        const bool live = !g.bossBattle && isOnline(g);
        challenge_ = button(*bar_, kChallengeButton, "Challenge\n   Friend", bw / 2 + 5 * bw, H_ - 20, bw - 4,
                            34, Color::rgb(0.15, 0.35, 0.8), live, [this] { openChallengePopup(); });
    }

    // ---- friend challenges --------------------------------------------------------------------------------
    void openChallengePopup() {
        Globals& g = globals();
        friends_ = challengeableFriends(g);
        selected_.reset();
        rows_.clear();
        friendPopup_ = popup("", 0.7 * W_, 0.8 * H_);
        const double top = H_ / 2 - 0.8 * H_ / 2;
        button(
            *friendPopup_, "resultsFriendClose", "X", W_ / 2 + 0.35 * W_ - 14, top + 14, 24, 24,
            Color::rgb(0.6, 0.1, 0.1), true,
            [this] {
                playTap();
                closeFriendList();
            },
            false);
        if (friends_.empty()) {
            text(*friendPopup_, " You don't have any friends yet...", 10, W_ / 2, top + 50,
                 "resultsNoFriends");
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
        const double rowH = 0.09 * H_, rowW = 0.6 * W_, cx = list.width / 2;
        for (std::size_t k = 0; k < friends_.size(); ++k) {
            const FriendEntry& f = friends_[k];
            const double y = rowH / 2 + 4 + k * rowH;
            auto rowGroup = engine::display::newGroup(&scroll->content());
            rows_.push_back(button(
                *rowGroup, "resultsFriendRow" + std::to_string(k + 1), "  " + f.name.value_or(""), cx, y,
                rowW, rowH - 4, kRowFace, true, [this, k] { pickFriend(k); }, false));
            const int xl = static_cast<int>(f.xtremeLevel.value_or(0));
            image(*rowGroup, badgePictureFor(g, static_cast<int>(f.rank.value_or(1)), xl), 18, 18,
                  cx - 0.26 * W_, y);
            text(*rowGroup, std::to_string(static_cast<int>(f.rank.value_or(1))), 5, cx - 0.26 * W_ + 8,
                 y + 7);
            if (xl > 0)
                text(*rowGroup, std::to_string(xl), 7, cx - 0.26 * W_, y + 1, {}, Color::rgb(1, 0.85, 0.2));
            if (auto age = friendAge(f, now))
                text(*rowGroup, "   Last Race was " + *age + " ago", 6, cx + 0.15 * W_, y + 0.025 * H_,
                     "resultsFriendAge" + std::to_string(k + 1), Color::rgb(0.6, 0.6, 0.6));
        }
        v_.tapBusy = false;
    }

    std::string badgePictureFor(const Globals& g, int rank, int xtreme) const {
        const int entry = xtreme > 0 ? 20 : std::clamp(rank, 1, 19);
        if (entry <= static_cast<int>(g.rankTable.size()))
            return g.rankTable[static_cast<std::size_t>(entry - 1)];
        return makeRankTable()[static_cast<std::size_t>(entry - 1)];
    }

    void pickFriend(std::size_t k) {
        if (selected_ && *selected_ == k) {
            if (k < rows_.size()) rows_[k]->setFillColor(kRowFace, kRowFace);
            selected_.reset();
            if (sendButton_) sendButton_->removeSelf();
            sendButton_ = nullptr;
            return;
        }
        if (selected_) return;  // one friend at a time
        selected_ = k;
        if (k < rows_.size()) rows_[k]->setFillColor(kRowPicked, kRowPicked);
        if (!sendButton_)
            sendButton_ = button(view(), "resultsSendButton", "Send", W_ / 2, H_ - 30, 100, 30,
                                 Color::rgb(0.1, 0.6, 0.2), true, [this] { sendChallenge(); });
        v_.tapBusy = false;
    }

    void closeFriendList() {
        if (friendPopup_) friendPopup_->removeSelf();
        if (sendButton_) sendButton_->removeSelf();
        friendPopup_ = nullptr;
        sendButton_ = nullptr;
        selected_.reset();
        rows_.clear();
        v_.tapBusy = false;
    }

    void sendChallenge() {
        Globals& g = globals();
        if (sendButton_) sendButton_->removeSelf();
        sendButton_ = nullptr;
        if (!selected_ || *selected_ >= friends_.size()) {
            v_.tapBusy = false;
            return;
        }
        if (g.numChallenges >= 20) {
            resultPopup(
                "Challenges Maxed Out",
                "Sorry.\n\nYou have the maximum number of allowed Challenges.\n\nPlease delete some Complete "
                "Challenges, cancel some Issued Challenges, or race some Received Challenges in the Main "
                "Menu.");
            v_.tapBusy = false;
            return;
        }
        shell::loadingScreenSimple(1);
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
    void resultPopup(const std::string& title, const std::string& body) {
        auto group = popup(title, 0.6 * W_, 0.55 * H_);
        if (!body.empty())
            text(*group, body, 8, W_ / 2, H_ / 2, "resultsChallengeText", Color::rgb(1, 1, 1), 0.5 * W_);
        std::weak_ptr<Group> weak = group;
        button(*group, "resultsChallengeOk", "OK", W_ / 2, H_ / 2 + 0.2 * H_, 90, 28,
               Color::rgb(0.1, 0.6, 0.2), true, [this, weak] {
                   if (auto gr = weak.lock()) gr->removeSelf();
                   closeFriendList();
                   buildChallengeButton();
               });
    }

    // ---- leaving ----------------------------------------------------------------------------------------
    void leaveResults() {
        Globals& g = globals();
        if (v_.nextRacePressed == 1) {
            if (auto error = setUpNextRace(g)) {
                // The screen stays as it was, every button usable.
                v_.nextRacePressed = 0;
                v_.tapBusy = false;
                engine::native::showAlert(error->title, error->text, {"OK"});
                return;
            }
        }
        timer(100, [] { engine::audio::stop(); });
        v_.tapBusy = false;
        if (v_.garagePressed == 1) {
            shell::loadingScreenReg(1);
            timer(800, [] { shell::loopMenuMusic(); });
            timer(1000, [] { shell::gotoFade("garage", 500); });
        } else if (v_.nextRacePressed == 1 || v_.tryAgainPressed == 1) {
            if (choiceApplies(g, g.currentLevel))
                theChoice();
            else {
                shell::loadingScreen(1);
                toRace();
            }
        } else {
            shell::loadingScreenReg(1);
            if (v_.creditsNext) {
                timer(1000, [] { shell::gotoFade("endCredits", 500); });
            } else {
                timer(500, [] { shell::loopMenuMusic(); });
                timer(1000, [] { shell::gotoFade("menu", 500); });
            }
        }
    }

    void toRace() {
        if (v_.tryAgainPressed == 1 && v_.nextRacePressed != 1) globals().justRestarted = true;
        timer(1000, [] { shell::gotoFade("restart", 500); });
    }

    void theChoice() {
        auto group = popup("The Choice", 0.75 * W_, 0.65 * H_);
        text(*group, "Choose your preferred control scheme.", 10, W_ / 2, H_ / 2 - 0.05 * H_);
        std::weak_ptr<Group> weak = group;
        auto pick = [this, weak](const std::string& gravity) {
            const int level = globals().currentLevel;
            globals().playingOpp = LevelLibrary::shared({shell::shellState().W, shell::shellState().H})
                                       .chooseGravity(level, gravity);
            shell::loadingScreen(1, gravity);
            toRace();
            v_.tapBusy = false;
        };
        button(*group, kChoiceNormalButton, "Normal", W_ / 2 - 0.15 * W_, H_ / 2 + 0.15 * H_, 100, 30,
               Color::rgb(0.1, 0.6, 0.2), true, [pick] { pick("norm"); });
        button(*group, kChoiceZeroButton, "Zero", W_ / 2 + 0.15 * W_, H_ / 2 + 0.15 * H_, 100, 30,
               Color::rgb(0.75, 0.12, 0.12), true, [pick] { pick("zero"); });
    }

    Visit v_;
    bool loaded_ = false;
    bool refilled_ = false;
    bool barBuilt_ = false;
    double W_ = 480, H_ = 320;
    double panelW_ = 0, panelH_ = 0, panelX_ = 0, panelY_ = 0;
    std::vector<engine::TimerHandle> timers_;
    std::vector<engine::TransitionHandle> tweens_;
    std::shared_ptr<engine::Text> currencyText_, rankNumber_, extremeText_, surgeCount_;
    std::shared_ptr<engine::Image> rankBadge_;
    std::shared_ptr<Group> rankBox_, bar_;
    engine::widget::ButtonPtr refill_, challenge_;
    std::weak_ptr<DisplayObject> stars_[3], beams_[3];
    const Color kRowFace = Color::rgb(0.2, 0.2, 0.25), kRowPicked = Color::rgb(0.62, 0.62, 0.66);
    std::vector<FriendEntry> friends_;
    std::vector<engine::widget::ButtonPtr> rows_;
    std::optional<std::size_t> selected_;
    std::shared_ptr<Group> friendPopup_;
    engine::widget::ButtonPtr sendButton_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // answers after the scene went are dropped
};

}  // namespace

void registerResultsScene() {
    installSettleSender();
    engine::SceneManager::current().registerScene("raceFinished",
                                                  [] { return std::make_unique<ResultsScene>(); });
}

}  // namespace qv::results
